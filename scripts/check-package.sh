#!/usr/bin/env bash
# Tries a built package out the way a user's machine would see it, without
# installing anything here: unpacks it into a scratch root (dpkg -x), checks
# its control data and desktop entries, and runs the unpacked programs from
# there, away from the build tree: --version, --help (whose last line names
# the help pages the program found beside itself), and zettory /T filing a
# small stand-in world.
#
#   scripts/check-package.sh build/release/zettory_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "${1:?Aufruf: scripts/check-package.sh <Paket.deb>}")
cd "$(dirname "$0")/.."
demo=$PWD/demo
source scripts/demo-settings.sh
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

echo "== The package's control data"
version=$(dpkg-deb --field "$deb" Version)
depends=$(dpkg-deb --field "$deb" Depends)
[ "$(dpkg-deb --field "$deb" Package)" = zettory ] || fail "package name"
[ -n "$(dpkg-deb --field "$deb" Maintainer)" ] || fail "no maintainer"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libgmime-3.0 libsqlite3 libjpeg62-turbo; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
echo "zettory $version"

echo "== Unpacked into a scratch root"
dpkg -x "$deb" "$root"
usr=$root/usr
for f in bin/zettory bin/zettorycfg bin/ztend bin/ztstandin \
         share/applications/zettory.desktop share/applications/zettorycfg.desktop \
         share/zettory/autostart/zettory.desktop share/zettory/hilfe/index.html \
         share/icons/hicolor/scalable/apps/zettory.svg share/icons/hicolor/16x16/apps/zettory.png \
         share/icons/hicolor/256x256/apps/zettory.png; do
  [ -e "$usr/$f" ] || fail "missing /usr/$f"
done
echo "$root"

echo "== Desktop entries"
# The validator passes warnings and hints with exit code 0: any output fails.
out=$(desktop-file-validate "$usr"/share/applications/*.desktop "$usr"/share/zettory/autostart/*.desktop 2>&1) \
  || fail "$out"
[ -z "$out" ] || fail "$out"
echo "valid"

echo "== The unpacked programs"
# Run from the scratch root, so nothing is found through the working folder.
cd "$root"
export QT_QPA_PLATFORM=offscreen
for p in zettory zettorycfg; do
  [ "$("$usr/bin/$p" --version | head -n 1)" = "$p $version" ] || fail "$p --version"
  hilfe=$("$usr/bin/$p" --help | tail -n 1)
  [ "$hilfe" = "Hilfe: file://$usr/share/zettory/hilfe/index.html" ] \
    || fail "$p --help does not name the unpacked help pages: $hilfe"
done
echo "--version and --help answer; the help pages are found beside the programs"

echo "== zettory /T on a small stand-in world"
export ZETTORY_HOME=$root/home
tool() { "$usr/bin/ztstandin" "$@" >/dev/null; }
exchange=$demo_austausch
tool server-archiv 100 Austausch
tool server-mail "$exchange" "$demo/lieferung.eml"
tool server-text sms "$exchange" '+49 170 1234567' Benutzer 'Rückruf' 'Bitte um Rückruf.'
demo_archivclient "$usr/bin/ztstandin" >/dev/null
demo_einstellungen "$ZETTORY_HOME/registry/user.reg" "$demo_ordner"
"$usr/bin/zettory" /T 2>/dev/null || fail "zettory /T ended with $?"
archive=$("$usr/bin/ztstandin" elo-zeige)
entries=$("$usr/bin/ztstandin" server-eintraege "$exchange")
for subject in 'Ihre Lieferung ist unterwegs' 'Rückruf'; do
  grep -qF "$subject" <<<"$archive" || fail "not filed: $subject"$'\n'"$archive"
done
[ "$(grep -c 'Marke=16' <<<"$entries")" = 2 ] || fail "not both marked archived:"$'\n'"$entries"
echo "both messages filed into the archive and marked archived on the server"
echo "== The package is good"

#!/usr/bin/env bash
# Tries a built package out the way a user's machine would see it, without
# installing anything here: lintian must find neither error nor warning;
# then it unpacks the package into a scratch root (dpkg -x), checks its
# control data, changelog, desktop entries and the programs' hardening, and
# runs the unpacked programs from there, away from the build tree:
# --version, --help (whose last line names the help pages the program found
# beside itself), and zettory /T filing a small stand-in world.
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

echo "== lintian"
# No tag is overridden. lintian warns when it runs as root; that says
# nothing about the package.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2) || fail "lintian"
echo "no error, no warning"

echo "== The package's control data"
version=$(dpkg-deb --field "$deb" Version)
depends=$(dpkg-deb --field "$deb" Depends)
recommends=$(dpkg-deb --field "$deb" Recommends)
[ "$(dpkg-deb --field "$deb" Package)" = zettory ] || fail "package name"
[ -n "$(dpkg-deb --field "$deb" Maintainer)" ] || fail "no maintainer"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libgmime-3.0 libsqlite3 libjpeg62-turbo; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# Without Qt's German texts only Qt's own buttons speak English.
[[ "$depends" != *qt6-translations-l10n* && "$recommends" == *qt6-translations-l10n* ]] \
  || fail "Qt's German texts are not a Recommends: Depends: $depends; Recommends: $recommends"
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
changelog=$root/changelog
zcat "$usr/share/doc/zettory/changelog.gz" > "$changelog"
[ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] \
  || fail "the changelog's latest entry is not $version"

echo "== Desktop entries"
# The validator passes warnings and hints with exit code 0: any output fails.
out=$(desktop-file-validate "$usr"/share/applications/*.desktop "$usr"/share/zettory/autostart/*.desktop 2>&1) \
  || fail "$out"
[ -z "$out" ] || fail "$out"
# A copy of an entry that outlives the package (an autostart entry after a
# purge) is passed over rather than failing at every login.
for entry in "$usr"/share/applications/*.desktop "$usr"/share/zettory/autostart/*.desktop; do
  tryexec=$(sed -n 's/^TryExec=//p' "$entry")
  [ -n "$tryexec" ] && [ -x "$usr/bin/$tryexec" ] || fail "$entry: TryExec names no program of the package"
done
echo "valid"

echo "== Hardening"
# Built as Debian builds its packages (dpkg-buildflags): position-independent,
# full RELRO with immediate binding, stack protector and FORTIFY_SOURCE.
for p in zettory zettorycfg ztend ztstandin; do
  elf=$usr/bin/$p
  headers=$(readelf --file-header --program-headers --dynamic --wide "$elf")
  imports=$(readelf --dyn-syms --wide "$elf")
  grep -q 'Type: *DYN' <<<"$headers" || fail "$p is not position-independent"
  grep -q 'GNU_RELRO' <<<"$headers" || fail "$p has no RELRO"
  grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$headers" || fail "$p does not bind immediately"
  grep -q '__stack_chk_fail' <<<"$imports" || fail "$p has no stack protector"
  grep -qE '__[a-z0-9_]+_chk\b' <<<"$imports" || fail "$p has no FORTIFY_SOURCE"
done
echo "PIE, RELRO, BIND_NOW, stack protector, FORTIFY_SOURCE"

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

#!/usr/bin/env bash
# Tries a built package out the way a user's machine would see it, without
# installing anything here: lintian must find neither error nor warning;
# then it unpacks the package into a scratch root (dpkg -x), checks its
# control data, changelog, desktop entries and the programs' hardening, and
# runs the unpacked programs from there, away from the build tree:
# --version, --help (whose last line names the help pages the program found
# beside itself), and zettory /T filing a small stand-in world. The package
# must be reproducible: its dates, owners and order fixed, and a second
# pack of the release build (scripts/package.sh, under another umask) the
# same bytes; so the package checked is the one packed from build/release.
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

echo "== Reproducible"
# Every date is the changelog's (or the one the packer was given), every
# member root's, the files in the order of their names (the control
# members come in CPack's own fixed order); the md5sums match the files.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$changelog" -S Timestamp)}
date=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
[ "$(TZ=UTC LC_ALL=C ar tv "$deb" | awk '{ print $2, $4, $5, $6, $7 }' | sort -u)" \
  = "0/0 $(TZ=UTC LC_ALL=C date -u -d "@$epoch" '+%b %e %H:%M %Y' | tr -s ' ')" ] \
  || fail "the archive's members are not dated $date or not root's:"$'\n'"$(ar tv "$deb")"
for part in --ctrl-tarfile --fsys-tarfile; do
  listing=$(dpkg-deb "$part" "$deb" | TZ=UTC tar -tv --full-time --numeric-owner)
  odd=$(awk -v date="$date" '$2 != "0/0" || $4 " " $5 != date' <<<"$listing")
  [ -z "$odd" ] || fail "dated otherwise than $date or not root's:"$'\n'"$odd"
done
awk '{ print $6 }' <<<"$listing" | LC_ALL=C sort -c || fail "the files are not in the order of their names"
mkdir "$root/control"
dpkg-deb --control "$deb" "$root/control"
(cd "$root" && md5sum --check --quiet control/md5sums) || fail "the md5sums do not match the files"
for p in zettory zettorycfg ztend ztstandin; do
  ! readelf --section-headers --wide "$usr/bin/$p" | grep -qF ' .comment ' || fail "$p keeps its .comment section"
done
# The same build packed once more, another moment and under another umask.
mkdir "$root/again"
(umask 077 && scripts/package.sh --no-build --into "$root/again" >/dev/null 2>&1) || fail "packing again failed"
cmp --quiet "$deb" "$root"/again/zettory_*.deb \
  || fail "a second pack of build/release gives other bytes (diffoscope $deb $root/again/*.deb shows where)"
echo "dated $date, root's, in order, no .comment; packed again: the same bytes"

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

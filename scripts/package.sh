#!/usr/bin/env bash
# Builds the Debian package from the release build (installing what is
# missing and building first, as scripts/build.sh does):
# build/release/zettory_<version>_<arch>.deb. The package's dependencies on
# the Qt 6, GMime, SQLite and libjpeg-turbo runtime packages come from
# dpkg-shlibdeps. scripts/check-package.sh tries the package out.
#
# The same build gives the same package, byte for byte, whenever and by
# whomever it is packed: every date in it is SOURCE_DATE_EPOCH, which is
# the date of the changelog's latest entry unless the caller sets it; the
# files belong to root and follow each other in the order of their names
# (CPack's own); the modes do not depend on the caller's umask; and the
# programs carry no .comment section (scripts/package-strip-comment.cmake).
#
#   scripts/package.sh [--no-build] [--into FOLDER]
#
# --no-build packs the release build as it stands, for a caller that has
# just built it (scripts/test.sh). --into puts the package into FOLDER
# instead of build/release (scripts/check-package.sh packs a second time
# there to compare).
set -euo pipefail
cd "$(dirname "$0")/.."
build=yes
into=$PWD/build/release
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=no ;;
    --into) into=$(realpath "${2:?--into braucht einen Ordner}"); shift ;;
    *) echo "Aufruf: scripts/package.sh [--no-build] [--into Ordner]" >&2; exit 2 ;;
  esac
  shift
done
if [ "$build" = yes ]; then
  scripts/build.sh
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l data/doc/changelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH
umask 022
strip_comment=$PWD/scripts/package-strip-comment.cmake
rm -f "$into"/zettory_*.deb
(cd build/release && cpack -G DEB -B "$into" -D CPACK_PRE_BUILD_SCRIPTS="$strip_comment" >/dev/null)
ls "$into"/zettory_*.deb

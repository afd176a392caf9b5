#!/usr/bin/env bash
# Builds the Debian package from the release build (installing what is
# missing and building first, as scripts/build.sh does):
# build/release/zettory_<version>_<arch>.deb. The package's dependencies on
# the Qt 6, GMime, SQLite and libjpeg-turbo runtime packages come from
# dpkg-shlibdeps. scripts/check-package.sh tries the package out.
#
#   scripts/package.sh [--no-build]
#
# --no-build packs the release build as it stands, for a caller that has
# just built it (scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != --no-build ]; then
  scripts/build.sh
fi
rm -f build/release/zettory_*.deb
(cd build/release && cpack -G DEB >/dev/null)
ls build/release/zettory_*.deb

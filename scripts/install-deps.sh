#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need.
set -euo pipefail
# qt6-translations-l10n: Qt's own texts in German; dpkg-dev, file,
# desktop-file-utils and lintian: the Debian package and its checks;
# clang and its sanitizer runtime: the sanitizer build; clang-tidy: the
# checks over the sources.
packages=(g++ cmake ninja-build pkg-config qt6-base-dev libgmime-3.0-dev libsqlite3-dev
          libgtest-dev libgmock-dev libjpeg-dev qt6-translations-l10n dpkg-dev file desktop-file-utils lintian
          clang libclang-rt-14-dev clang-tidy)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what is missing and builds the programs into build/release/bin,
# with the distribution's hardening flags, as the package has them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZETTORY_HARDENING=ON >/dev/null
cmake --build build/release -j "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test twice:
# in the normal build (g++) and under AddressSanitizer +
# UndefinedBehaviorSanitizer (clang), so both compilers keep the code clean.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
for variant in release sanitize; do
  dir=build/$variant
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZETTORY_WERROR=ON)
  [ "$variant" = sanitize ] &&
    flags=(-DCMAKE_BUILD_TYPE=Debug -DZETTORY_SANITIZE=ON -DZETTORY_WERROR=ON -DCMAKE_CXX_COMPILER=clang++)
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($variant)"
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
done

#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test twice:
# in the normal build (g++) and under AddressSanitizer +
# UndefinedBehaviorSanitizer (clang), so both compilers keep the code clean.
# Between the two it builds the Debian package from the normal build and
# tries the unpacked package out (scripts/package.sh, scripts/check-package.sh);
# after the clang build it runs clang-tidy over the sources (scripts/tidy.sh).
# Each step ends with its wall-clock and CPU seconds, so that a CI log shows
# where the minutes go.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
TIMEFORMAT='   (%R s wall, %U s user, %S s system)'
for variant in release sanitize; do
  dir=build/$variant
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZETTORY_WERROR=ON -DZETTORY_HARDENING=ON)
  [ "$variant" = sanitize ] &&
    flags=(-DCMAKE_BUILD_TYPE=Debug -DZETTORY_SANITIZE=ON -DZETTORY_WERROR=ON -DCMAKE_CXX_COMPILER=clang++)
  echo "== build ($variant)"
  time {
    cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
    cmake --build "$dir" -j "$jobs"
  }
  echo "== tests ($variant)"
  time ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
  if [ "$variant" = release ]; then
    # The package comes from the release build just tested; the check runs
    # the unpacked programs from a scratch root, away from the build tree.
    echo "== package"
    time {
      scripts/package.sh --no-build
      scripts/check-package.sh build/release/zettory_*.deb
    }
  fi
  if [ "$variant" = sanitize ]; then
    # clang-tidy reads the clang build's compile commands.
    echo "== clang-tidy"
    time scripts/tidy.sh "$dir"
  fi
done

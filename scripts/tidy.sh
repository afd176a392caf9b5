#!/usr/bin/env bash
# Runs clang-tidy with the project's checks (.clang-tidy) over every source
# of src, apps, tests and bench, once per translation unit of the build: the
# test programs' files through their unity sources, which include them (Qt's
# generated sources are not checked). Any finding fails. Takes the compile
# commands of a clang build that has been built (generated Qt sources
# included), by default the sanitizer build of scripts/test.sh.
#
#   scripts/tidy.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/sanitize}
[ -f "$dir/compile_commands.json" ] || { echo "tidy: $dir/compile_commands.json fehlt; erst bauen" >&2; exit 2; }
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
"$tidy" -p "$dir" -j "$(nproc)" -quiet "^$PWD/(src|apps|tests|bench)/" '/Unity/unity_[0-9]+_cxx\.cxx$' \
  > "$dir/clang-tidy.log" 2>&1 || {
  grep -E '(warning|error):' "$dir/clang-tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u
  echo "tidy: Befunde, siehe $dir/clang-tidy.log" >&2
  exit 1
}
echo "tidy: clean"

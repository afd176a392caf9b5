#!/usr/bin/env bash
# Builds the programs and runs the flat-cost benchmark (bench/bench.sh) for
# each N given, e.g. scripts/bench.sh 1000 10000. Not a test: it measures.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  echo "Aufruf: scripts/bench.sh [--syncs] N [N...]" >&2
  exit 2
fi
scripts/build.sh >/dev/null
exec bench/bench.sh "$@"

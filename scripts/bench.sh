#!/usr/bin/env bash
# Builds the programs and runs a benchmark. Not a test: it measures.
#   scripts/bench.sh [--syncs] N [N...]       the flat-cost run (bench/bench.sh) for each N, e.g. 1000 10000
#   scripts/bench.sh --teile [--gross MB] [--text MB] N [N...]
#                                             one message of N attachments and one of N inline pictures for
#                                             each N, and one large attachment (bench/parts.sh), e.g. 300 3000
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  echo "Aufruf: scripts/bench.sh [--syncs] N [N...] | scripts/bench.sh --teile [--gross MB] [--text MB] N [N...]" >&2
  exit 2
fi
scripts/build.sh >/dev/null
if [ "$1" = "--teile" ]; then
  shift
  exec bench/parts.sh "$@"
fi
exec bench/bench.sh "$@"

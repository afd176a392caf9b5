#!/usr/bin/env bash
# The flat-cost benchmark: for each N given, makes a stand-in world of N
# generated messages (HTML e-mail with an inline picture and two
# attachments, e-mail with an attachment, SMS, fax, in turn), files them with
# one timer-mode run of zettory, lets the floor program (ztboden) do the
# unavoidable work on the same messages, and prints messages per second, the
# ratio to the floor, the peak memory and the calls per message of both
# stand-ins. With --syncs it also counts the syncs of both (through strace).
#
#   bench/bench.sh [--syncs] N [N...]
#
# Uses the programs in build/release/bin (or $ZETTORY_BIN). Each world lives
# in a folder of its own below $BENCH_DIR (default: build/bench) and is kept
# for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${BENCH_DIR:-$PWD/build/bench}
# shellcheck source=bench/common.sh
. bench/common.sh

syncs=0
if [ "${1:-}" = "--syncs" ]; then
  syncs=1
  shift
fi
if [ $# -eq 0 ]; then
  echo "Aufruf: bench/bench.sh [--syncs] N [N...]" >&2
  exit 2
fi
need_programs zettory ztstandin ztboden
if [ $syncs = 1 ] && ! command -v strace >/dev/null; then
  echo "--syncs braucht strace" >&2
  exit 1
fi

# "fdatasync+fsync" from an strace summary.
count_syncs() {
  awk '$NF=="fsync"||$NF=="fdatasync"||$NF=="syncfs"{n+=$4} END{print n+0}' "$1"
}

# The words in front of a command that count its syncs into a summary file.
tracer() {
  [ $syncs = 1 ] && echo "strace -f --seccomp-bpf -c -e trace=fsync,fdatasync,syncfs -o $1"
  true
}

printf '%8s %10s %10s %10s %10s %7s %10s %10s %9s %9s%s\n' N "run s" "msg/s" "floor s" "floor/s" ratio \
  "run KB" "floor KB" "srv/msg" "elo/msg" "$([ $syncs = 1 ] && echo '  syncs/msg run floor')"
for n in "$@"; do
  world=$base/$n
  rm -rf "$world"
  mkdir -p "$world"
  export ZETTORY_HOME=$world/home
  bench_world '"CcID"=dword:00000003'
  tool server-erzeuge "$exchange" "$n"
  sync

  # The floor first, on the untouched world.
  # shellcheck disable=SC2046
  measure "$world/floor.time" $(tracer "$world/floor.strace") "$bin/ztboden" "$exchange" "$world/floor" \
    > "$world/floor.out"
  read -r floor_s floor_rss < "$world/floor.time"

  tool aufrufe server an
  tool aufrufe elo an
  sync
  # shellcheck disable=SC2046
  measure "$world/run.time" $(tracer "$world/run.strace") "$bin/zettory" /T 2>/dev/null
  read -r run_s run_rss < "$world/run.time"

  filed=$("$bin/ztstandin" server-eintraege "$exchange" | grep -c 'Marke=16' || true)
  if [ "$filed" != "$n" ]; then
    echo "Nur $filed von $n Nachrichten abgelegt (Welt in $world)" >&2
    exit 1
  fi
  srv=$("$bin/ztstandin" aufrufe server zeigen)
  elo=$("$bin/ztstandin" aufrufe elo zeigen)
  extra=""
  if [ $syncs = 1 ]; then
    extra=$(printf '  %9.1f %5.1f' "$(calc "$(count_syncs "$world/run.strace") / $n")" \
      "$(calc "$(count_syncs "$world/floor.strace") / $n")")
  fi
  printf '%8d %10.1f %10.1f %10.1f %10.1f %7.2f %10d %10d %9.1f %9.1f%s\n' "$n" "$run_s" \
    "$(calc "$n / $run_s")" "$floor_s" "$(calc "$n / $floor_s")" "$(calc "$run_s / $floor_s")" \
    "$run_rss" "$floor_rss" "$(calc "$srv / $n")" "$(calc "$elo / $n")" "$extra"
done

# What the benchmarks share: the programs, the stand-in world they file
# from, and the measuring of a run. Sourced from the project's root.
# shellcheck shell=bash
bin=${ZETTORY_BIN:-$PWD/build/release/bin}
# shellcheck source=scripts/demo-settings.sh
. scripts/demo-settings.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The exchange archive the messages are filed from.
# shellcheck disable=SC2034
exchange=$demo_austausch

# Ends the script unless /usr/bin/time and the programs named are there.
need_programs() {
  [ -x /usr/bin/time ] || { echo "/usr/bin/time fehlt (Paket time): es misst den Speicher" >&2; exit 1; }
  local prog
  for prog in "$@"; do
    [ -x "$bin/$prog" ] || { echo "$bin/$prog fehlt: erst bauen" >&2; exit 1; }
  done
}

calc() { awk "BEGIN { print $1 }"; }

# Runs a command, writes "seconds peak-KB" of it to the file named first.
measure() {
  local out=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$out.rss" "$@"
  end=$(date +%s.%N)
  echo "$(calc "$end - $start") $(tail -1 "$out.rss")" > "$out"
}

tool() { "$bin/ztstandin" "$@" >/dev/null; }

# In $ZETTORY_HOME: the exchange archive (empty), an archive client with its
# index fields, and e-mail settings that file with index fields, web page
# and stamp note, attachments in mode 0; the words given are further
# settings lines (a "stdMethod" line among them replaces the mode).
bench_world() {
  local modus='"stdMethod"=dword:00000000' zeile weitere=()
  for zeile in "$@"; do
    case $zeile in
      '"stdMethod"='*) modus=$zeile ;;
      *) weitere+=("$zeile") ;;
    esac
  done
  tool server-archiv 100 Austausch
  demo_archivclient "$bin/ztstandin" Typ Absender Empfänger Cc Bcc Zeit Marker >/dev/null
  demo_einstellungen "$ZETTORY_HOME/registry/user.reg" "$demo_ordner" \
    '"Mask"=dword:00000001' '"TypeID"=dword:00000000' '"FromID"=dword:00000001' '"ToID"=dword:00000002' \
    '"TimeID"=dword:00000005' "$modus" '"HTML"="1"' '"withStamp"="1"' ${weitere[@]+"${weitere[@]}"}
}

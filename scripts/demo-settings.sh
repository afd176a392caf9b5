# The settings of the demo world, as zettorycfg would write them: phase A
# on, the exchange archive filed into the given ELO folder, e-mails with
# mask 1 and sender and recipient in its first two fields; no timer, so
# zettory /T makes one run and ends. Lines given after the folder replace
# the values of the e-mail key. Sourced by demo.sh, check-package.sh and
# the benchmark.
#
#   demo_einstellungen <user.reg> <ELO folder id> [e-mail line...]
demo_einstellungen() {
  local registry=$1 folder
  folder=$(printf '%08x' "$2")
  shift 2
  [ $# -gt 0 ] || set -- '"Mask"=dword:00000001' '"FromID"=dword:00000000' '"ToID"=dword:00000001'
  mkdir -p "$(dirname "$registry")"
  {
  cat <<REG

[Software\\\\Kelvorn\\\\zettory]
"useExchangeFolder"="1"
"useOutbox"="0"
"useWv"="0"
"TimerInt"=dword:00000000

[Software\\\\Kelvorn\\\\zettory\\\\exchange]
"Source"="C:\\\\Brisel\\\\ARCHIVE\\\\BENUTZER\\\\Austausch"
"stdDest"=dword:$folder
"Status"=dword:00000001
"MoveToTrash"="0"

[Software\\\\Kelvorn\\\\zettory\\\\email]
REG
  printf '%s\n' "$@"
  } >> "$registry"
}

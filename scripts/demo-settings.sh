# shellcheck shell=bash
# The demo world's archive client and settings. Sourced by demo.sh,
# check-package.sh and the benchmark.

# The exchange archive below the user's inbox that the demo world files
# (made with: ztstandin server-archiv 100 Austausch).
demo_austausch='C:\Brisel\ARCHIVE\BENUTZER\Austausch'

# The archive client, made with the stand-in tool given: the professional
# client, mask 1 "E-Mail" with the fields given (default: Absender
# Empfänger Betreff), a folder "Posteingang" and the user Anna logged on.
# The tool's messages go to stdout; the folder's id is left in demo_ordner
# (a variable, so that a caller can show the messages or drop them).
#
#   demo_archivclient <ztstandin> [mask field...]
demo_archivclient() {
  local standin=$1
  shift
  [ $# -gt 0 ] || set -- Absender Empfänger Betreff
  "$standin" elo-client professional
  "$standin" elo-maske 1 E-Mail 0 "$@"
  # shellcheck disable=SC2034  # the caller reads it
  demo_ordner=$("$standin" elo-ordner 1 Posteingang | sed -n 's/^Ordner \([0-9]*\):.*/\1/p')
  "$standin" elo-anmelden Anna
}

# The settings, as zettorycfg would write them: phase A on, the exchange
# archive filed into the given ELO folder, e-mails with mask 1 and sender
# and recipient in its first two fields; no timer, so zettory /T makes one
# run and ends. Lines given after the folder replace the values of the
# e-mail key.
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
"Source"="${demo_austausch//\\/\\\\}"
"stdDest"=dword:$folder
"Status"=dword:00000001
"MoveToTrash"="0"

[Software\\\\Kelvorn\\\\zettory\\\\email]
REG
  printf '%s\n' "$@"
  } >> "$registry"
}

#!/usr/bin/env bash
# The main job: builds the programs, makes a small stand-in world (a
# communication server whose exchange archive holds two e-mails, an SMS and
# a fax; an archive client with a logged-on user, a mask and a folder),
# writes the settings, lets zettory file the messages in one run of its
# timer mode, and shows what arrived in the archive and how the server's
# entries are marked.
#
# The world lives in $ZETTORY_HOME (default: build/demo-home, made anew on
# every run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
bin=$PWD/build/release/bin
if [ -z "${ZETTORY_HOME:-}" ]; then
  export ZETTORY_HOME=$PWD/build/demo-home
  rm -rf "$ZETTORY_HOME"
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
tool() { "$bin/ztstandin" "$@"; }
source scripts/demo-settings.sh

echo "== The stand-in world"
exchange=$demo_austausch
tool server-archiv 100 Austausch
tool server-mail "$exchange" demo/angebot.eml
tool server-mail "$exchange" demo/lieferung.eml
tool server-text sms "$exchange" '+49 170 1234567' Benutzer 'Rückruf' 'Bitte um Rückruf wegen des Angebots.'
fax=$(mktemp)
printf 'II*\0demo fax' > "$fax"
tool server-medien fax "$exchange" '+49 89 1234' "$fax" 'Bestellung per Fax'
rm -f "$fax"
demo_archivclient "$bin/ztstandin"

echo "== The settings (what zettorycfg would write)"
registry=$ZETTORY_HOME/registry/user.reg
demo_einstellungen "$registry" "$demo_ordner"
echo "$registry"

echo "== zettory /T"
"$bin/zettory" /T 2>/dev/null

echo "== The archive"
tool elo-zeige
echo "== The server's exchange archive"
tool server-eintraege "$exchange"

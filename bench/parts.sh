#!/usr/bin/env bash
# The cost of one message with many parts: for each N given, one world with a
# single e-mail of N attachments and one with a single HTML e-mail of N
# inline pictures, each filed by one timer-mode run of zettory; then single
# large parts, each beside the same e-mail with a small one filed in the same
# mode, for the peak memory above it: a large attachment (filed as a document,
# and exported with the e-mail as .eml), a large inline picture in the web
# archive, and a large text body as .txt, in the web archive and in the .eml.
# Prints seconds, peak memory and the server calls of each run, and for the
# parts the time per part against the first N.
#
#   bench/parts.sh [--gross MB] [--text MB] N [N...]      (e.g. bench/parts.sh 300 3000)
#
# --gross sets the size of the large attachment and picture (default 50 MB),
# --text that of the large text body (default 20 MB).
#
# Uses the programs in build/release/bin (or $ZETTORY_BIN). Each world lives
# in a folder of its own below $BENCH_DIR (default: build/bench-parts) and is
# kept for a look afterwards. The times include the durable writes of both
# stand-ins, so they are measured best on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${BENCH_DIR:-$PWD/build/bench-parts}
# shellcheck source=bench/common.sh
. bench/common.sh

gross=50
text=20
while [ $# -gt 0 ]; do
  case $1 in
    --gross) gross=${2:?"--gross braucht die Größe in MB"}; shift 2 ;;
    --text) text=${2:?"--text braucht die Größe in MB"}; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "Aufruf: bench/parts.sh [--gross MB] [--text MB] N [N...]" >&2
  exit 2
fi
need_programs zettory ztstandin

# An 8x8 grey JPEG: small, and a picture for the decoder that names it.
bild_base64='/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAAIAAgBAREA/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/9oACAEBAAA/APOvByf6uv/Z'

kopf() {
  printf 'From: Erika Mustermann <erika@example.org>\r\nTo: benutzer@example.org\r\n'
  printf 'Subject: %s\r\nDate: Wed, 14 Jan 2026 08:00:00 +0000\r\nMIME-Version: 1.0\r\n' "$1"
  printf 'Content-Type: multipart/%s; boundary="grenze"\r\n\r\n' "$2"
}

# An e-mail with n attachments of 2 KB each.
mail_anhaenge() {
  local n=$1 i inhalt
  inhalt=$(head -c 2048 /dev/urandom | base64 -w 76)
  kopf "$n Anlagen" mixed
  printf -- '--grenze\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nAnbei %d Anlagen.\r\n' "$n"
  for ((i = 1; i <= n; i++)); do
    printf -- '--grenze\r\nContent-Type: application/pdf; name="Anlage-%05d.pdf"\r\n' "$i"
    printf 'Content-Disposition: attachment; filename="Anlage-%05d.pdf"\r\n' "$i"
    printf 'Content-Transfer-Encoding: base64\r\n\r\n%s\r\n' "$inhalt"
  done
  printf -- '--grenze--\r\n'
}

# An HTML e-mail that shows n inline pictures.
mail_bilder() {
  local n=$1 i
  kopf "$n Bilder" related
  printf -- '--grenze\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body>\r\n'
  for ((i = 1; i <= n; i++)); do printf '<img src="cid:bild%05d@example.org">\r\n' "$i"; done
  printf '</body></html>\r\n'
  for ((i = 1; i <= n; i++)); do
    printf -- '--grenze\r\nContent-Type: image/jpeg; name="bild%05d.jpg"\r\n' "$i"
    printf 'Content-Disposition: inline; filename="bild%05d.jpg"\r\n' "$i"
    printf 'Content-ID: <bild%05d@example.org>\r\nContent-Transfer-Encoding: base64\r\n\r\n%s\r\n' "$i" "$bild_base64"
  done
  printf -- '--grenze--\r\n'
}

# An e-mail with one attachment of the given size in KB.
mail_gross() {
  kopf "Eine Anlage von $1 KB" mixed
  printf -- '--grenze\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nAnbei eine Anlage.\r\n'
  printf -- '--grenze\r\nContent-Type: application/octet-stream; name="Anlage.bin"\r\n'
  printf 'Content-Disposition: attachment; filename="Anlage.bin"\r\nContent-Transfer-Encoding: base64\r\n\r\n'
  head -c "$(($1 * 1024))" /dev/urandom | base64 -w 76
  printf -- '--grenze--\r\n'
}

# An HTML e-mail that shows one inline picture of the given size in KB.
mail_bild() {
  kopf "Ein Bild von $1 KB" related
  printf -- '--grenze\r\nContent-Type: text/html; charset=utf-8\r\n\r\n'
  printf '<html><body><img src="cid:bild@example.org"></body></html>\r\n'
  printf -- '--grenze\r\nContent-Type: image/jpeg; name="bild.jpg"\r\n'
  printf 'Content-Disposition: inline; filename="bild.jpg"\r\n'
  printf 'Content-ID: <bild@example.org>\r\nContent-Transfer-Encoding: base64\r\n\r\n'
  head -c "$(($1 * 1024))" /dev/urandom | base64 -w 76
  printf -- '--grenze--\r\n'
}

# An e-mail whose text is about the given size in KB, in lines with umlauts;
# with "html" the text has a small HTML twin, so that it is filed in the web
# archive.
mail_text() {
  local zeile='Grüße aus Köln: eine Zeile eines langen Nachrichtentextes, mit Umlauten äöü und ß.'
  if [ "${2:-}" = html ]; then
    kopf "Ein Text von $1 KB" alternative
    printf -- '--grenze\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Ein langer Text.</p>\r\n'
  else
    kopf "Ein Text von $1 KB" mixed
  fi
  printf -- '--grenze\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n'
  awk -v n="$(($1 * 1024 / ${#zeile}))" -v z="$zeile" 'BEGIN { for (i = 0; i < n; i++) printf "%s\r\n", z }'
  printf -- '--grenze--\r\n'
}

# Settings lines of the next worlds (bench_world), such as the mode.
einstellungen=()

# Makes the world named first with the e-mail that the rest of the words
# write, files it with zettory /T and leaves "seconds peak-KB server-calls"
# in the variable ergebnis.
lauf() {
  local world=$base/$1
  shift
  rm -rf "$world"
  mkdir -p "$world"
  export ZETTORY_HOME=$world/home
  "$@" > "$world/nachricht.eml"
  bench_world ${einstellungen[@]+"${einstellungen[@]}"}
  tool server-mail "$exchange" "$world/nachricht.eml"
  tool aufrufe server an
  sync
  measure "$world/run.time" "$bin/zettory" /T 2>/dev/null
  if ! "$bin/ztstandin" server-eintraege "$exchange" | grep -q 'Marke=16'; then
    echo "Die Nachricht wurde nicht abgelegt (Welt in $world)" >&2
    exit 1
  fi
  ergebnis="$(cat "$world/run.time") $("$bin/ztstandin" aufrufe server zeigen)"
}

printf '%-10s %8s %9s %10s %10s %12s\n' Art N "Lauf s" "ms/Teil" "Spitze KB" Serveraufrufe
for art in anhaenge bilder; do
  erstes=""
  for n in "$@"; do
    lauf "$art-$n" "mail_$art" "$n"
    read -r s kb aufrufe <<< "$ergebnis"
    [ -n "$erstes" ] || erstes=$s
    printf '%-10s %8d %9.2f %10.3f %10d %12d   (x%.1f die Zeit für x%g die Teile von N=%d)\n' "$art" "$n" "$s" \
      "$(calc "$s * 1000 / $n")" "$kb" "$aufrufe" "$(calc "$s / $erstes")" "$(calc "$n / $1")" "$1"
  done
done

# One large part beside the same e-mail with a small one, in the attachment
# mode given: the peak above the small one, and that against the part's size.
gross_teil() {
  local welt=$1 art=$2 modus=$3 kb=$4 mail=$5
  shift 5
  einstellungen=("\"stdMethod\"=dword:0000000$modus")
  lauf "$welt-klein" "$mail" 4 "$@"
  read -r _ kb_klein _ <<< "$ergebnis"
  lauf "$welt-gross" "$mail" "$kb" "$@"
  read -r s kb_gross _ <<< "$ergebnis"
  printf '%-22s %5d %9d %9.2f %10d %10d   (x%.2f die Größe)\n' "$art" "$modus" "$kb" "$s" "$kb_gross" \
    "$((kb_gross - kb_klein))" "$(calc "($kb_gross - $kb_klein) / $kb")"
  einstellungen=()
}

echo
printf '%-22s %5s %9s %9s %10s %10s\n' "Großer Teil" Modus "Größe KB" "Lauf s" "Spitze KB" "über klein"
gross_teil anhang "Anhang" 0 $((gross * 1024)) mail_gross
gross_teil anhang-eml "Anhang (.eml)" 5 $((gross * 1024)) mail_gross
gross_teil bild "Inline-Bild (.mht)" 0 $((gross * 1024)) mail_bild
gross_teil text "Text (.txt)" 0 $((text * 1024)) mail_text
gross_teil text-mht "Text (.mht)" 0 $((text * 1024)) mail_text html
gross_teil text-eml "Text (.eml)" 5 $((text * 1024)) mail_text

#!/usr/bin/env bash
# The whole chain on Linux, as Explorer would run it: Steward registers the integration from the bin
# folder; "Datei splitten" through parcella-explorer starts Cleaver on a file whose folder and name
# hold blanks, quotes and shell characters, and Cleaver splits it (driven in tmux); opening the start
# part through parcella-explorer starts Mender, which joins it byte for byte. A name with a double
# quote reaches Cleaver intact as one argument; Cleaver removes quotes from its command line, so it
# cannot open that file and says so. No shell ever reads a name.
source "$(dirname "${BASH_SOURCE[0]}")/lib_tmux.sh" "$1"

# --- Steward registers the integration with its folder when its dialog opens.
start_folder=$bin start steward "$bin/Steward"
wait_for steward "Parcella Konfiguration"
keys steward Escape
wait_end steward

mkdir "$work/canary"
SOURCE_DIR="$work/in dir; \$(touch pwned) & more"
OUT_DIR="$work/out \`id\` dir"
mkdir "$SOURCE_DIR" "$OUT_DIR"
NAME="it's \$(touch pwned) ; rm -rf canary & more.bin"
SOURCE="$SOURCE_DIR/$NAME"
make_source "$SOURCE" 5000 7

expect_output "verbs of a file" "  Datei_splitten	Datei splitten" explorer --verbs "$SOURCE"
expect_output "verbs of a start part" "* &Teildateien_zusammenfügen	&Teildateien zusammenfügen
  Datei_splitten	Datei splitten" explorer --verbs "$SOURCE.pz00000"
expect_output "icon of a start part" "file: $bin/Steward
index: 1" explorer --icon "$SOURCE.pz00000"

# --- "Datei splitten" on the file: Cleaver asks for the part size (Down on the bytes field wraps
# to 1023) and splits 5000 bytes into five parts.
start split "$bin/parcella-explorer" --verb Datei_splitten "$SOURCE"
wait_for split "$PART_SIZE_DIALOG"
keys split Down
wait_for split "[1023"
keys split Enter
wait_for split "Die Quelldatei von 5000 Bytes Größe wurde erfolgreich aufgeteilt in:"
wait_for split "5 Teildateien à 1023 Bytes"
keys split Enter
wait_end split
for index in 00000 00001 00002 00003 00004; do
    [ -f "$SOURCE.pz$index" ] || fail "part $index is missing"
done
[ ! -e "$SOURCE.pz00005" ] || fail "a sixth part was written"

# --- Opening the start part (its default verb) in another folder: Mender joins it byte for byte.
mv "$SOURCE".pz0000? "$OUT_DIR/"
start join "$bin/parcella-explorer" "$OUT_DIR/$NAME.pz00000"
wait_for join "Die 5 Teildateien wurden zusammengefügt in eine 5000 Bytes große Datei."
keys join Enter
wait_end join
cmp "$SOURCE" "$OUT_DIR/$NAME" || fail "the joined file differs from the source"

# --- A name with double quotes: passed whole, Cleaver removes the quotes and cannot open it.
QUOTED='a"; rm -rf canary; ".bin'
printf 'some data' >"$work/$QUOTED"
start quoted "$bin/parcella-explorer" --verb Datei_splitten "$QUOTED"
wait_for quoted "Fehler beim Öffnen der Quelldatei aufgetreten."
keys quoted Enter
wait_end quoted
[ -z "$(find "$work" -name '*.pz0*' -newer "$work/$QUOTED")" ] || fail "parts were written"

[ -d "$work/canary" ] || fail "the folder canary was removed"
[ -z "$(find "$work" -name pwned)" ] || fail "a command in a file name ran"

finish

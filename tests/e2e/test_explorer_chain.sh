#!/usr/bin/env bash
# The whole chain on Linux, as Explorer would run it: Steward registers the integration from the bin
# folder; "Datei splitten" through parcella-explorer starts Cleaver on a file whose folder and name
# hold blanks, quotes and shell characters, and Cleaver splits it (driven in tmux); opening the start
# part through parcella-explorer starts Mender, which joins it byte for byte. A name with a double
# quote reaches Cleaver intact as one argument; Cleaver removes quotes from its command line, so it
# cannot open that file and says so. No shell ever reads a name.
# Usage: bash test_explorer_chain.sh BIN_DIR
set -uo pipefail

BIN=$(cd "$1" && pwd -P)
WORK=$(mktemp -d)
cd "$WORK" && WORK=$(pwd -P)
export LANG=C.UTF-8
export PARCELLA_REGISTRY=$WORK/registry.db
# The desktop files that the layer exports from the integration keys stay in the work folder.
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share XDG_CONFIG_HOME=$WORK/home/.config
SOCKET=parcella-chain-$$

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
shells=()
cleanup() {
    local shell
    for shell in "${shells[@]}"; do
        pkill -KILL -P "$shell" 2>/dev/null
    done
    tm kill-server 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
tm new-session -d -s keep -x 120 -y 40
tm set-option -g remain-on-exit on

session=
fail() {
    echo "FAIL: $*" >&2
    if [ -n "$session" ]; then
        echo "--- terminal of $session:" >&2
        tm capture-pane -p -t "$session" >&2
    fi
    exit 1
}

# run_in_terminal FOLDER PROGRAM ARGUMENT...: a terminal of its own; a small shell around the
# program notes its exit code in a file. The arguments reach the program as they are.
runs=0
run_in_terminal() {
    local folder=$1
    shift
    runs=$((runs + 1))
    session=run$runs
    tm new-session -d -s "$session" -x 120 -y 40 -c "$folder" -- sh -c '"$@"; echo $? >"$0.tmp"; mv "$0.tmp" "$0"' \
        "$WORK/$session.status" env LANG=C.UTF-8 PARCELLA_REGISTRY="$PARCELLA_REGISTRY" "$@"
    shells+=("$(tm display -p -t "$session" '#{pane_pid}')")
}
screen() { tm capture-pane -p -t "$session"; }
keys() { tm send-keys -t "$session" "$@"; }
wait_screen() {
    local i
    for ((i = 0; i < 200; i++)); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    fail "not shown: $1"
}
expect_end() {
    local i file=$WORK/$session.status
    for ((i = 0; i < 200; i++)); do
        if [ -f "$file" ]; then
            [ "$(cat "$file")" = 0 ] || fail "ended with exit code $(cat "$file")"
            return 0
        fi
        sleep 0.05
    done
    fail "did not end"
}

explorer() { "$BIN/parcella-explorer" "$@"; }
expect_output() {
    local actual
    actual=$("$@") || fail "$* failed"
    [ "$actual" = "$EXPECTED" ] || fail "$*: \"$actual\", expected \"$EXPECTED\""
}

# --- Steward registers the integration with its folder when its dialog opens.
run_in_terminal "$BIN" "$BIN/Steward"
wait_screen "Parcella Konfiguration"
keys Escape
expect_end

mkdir "$WORK/canary"
SOURCE_DIR="$WORK/in dir; \$(touch pwned) & more"
OUT_DIR="$WORK/out \`id\` dir"
mkdir "$SOURCE_DIR" "$OUT_DIR"
NAME="it's \$(touch pwned) ; rm -rf canary & more.bin"
SOURCE="$SOURCE_DIR/$NAME"
python3 -c "import random, sys; random.seed(7); sys.stdout.buffer.write(random.randbytes(5000))" >"$SOURCE"

EXPECTED="  Datei_splitten	Datei splitten"
expect_output explorer --verbs "$SOURCE"
EXPECTED="* &Teildateien_zusammenfügen	&Teildateien zusammenfügen
  Datei_splitten	Datei splitten"
expect_output explorer --verbs "$SOURCE.pz00000"
EXPECTED="file: $BIN/Steward
index: 1"
expect_output explorer --icon "$SOURCE.pz00000"

# --- "Datei splitten" on the file: Cleaver asks for the part size (Down on the bytes field wraps
# to 1023) and splits 5000 bytes into five parts.
run_in_terminal "$WORK" "$BIN/parcella-explorer" --verb Datei_splitten "$SOURCE"
wait_screen "Parcella - Aufteilungseinstellungen"
keys Down
wait_screen "[1023"
keys Enter
wait_screen "Die Quelldatei von 5000 Bytes Größe wurde erfolgreich aufgeteilt in:"
wait_screen "5 Teildateien à 1023 Bytes"
keys Enter
expect_end
for index in 00000 00001 00002 00003 00004; do
    [ -f "$SOURCE.pz$index" ] || fail "part $index is missing"
done
[ ! -e "$SOURCE.pz00005" ] || fail "a sixth part was written"

# --- Opening the start part (its default verb) in another folder: Mender joins it byte for byte.
mv "$SOURCE".pz0000? "$OUT_DIR/"
run_in_terminal "$WORK" "$BIN/parcella-explorer" "$OUT_DIR/$NAME.pz00000"
wait_screen "Die 5 Teildateien wurden zusammengefügt in eine 5000 Bytes große Datei."
keys Enter
expect_end
cmp "$SOURCE" "$OUT_DIR/$NAME" || fail "the joined file differs from the source"

# --- A name with double quotes: passed whole, Cleaver removes the quotes and cannot open it.
QUOTED='a"; rm -rf canary; ".bin'
printf 'some data' >"$WORK/$QUOTED"
run_in_terminal "$WORK" "$BIN/parcella-explorer" --verb Datei_splitten "$QUOTED"
wait_screen "Fehler beim Öffnen der Quelldatei aufgetreten."
keys Enter
expect_end
[ -z "$(find "$WORK" -name '*.pz0*' -newer "$WORK/$QUOTED")" ] || fail "parts were written"

[ -d "$WORK/canary" ] || fail "the folder canary was removed"
[ -z "$(find "$WORK" -name pwned)" ] || fail "a command in a file name ran"

session=
echo "Explorer chain: all passed"

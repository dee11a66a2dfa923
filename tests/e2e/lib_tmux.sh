# Shared helpers of the Linux end-to-end tests, sourced by tests/e2e/test_*.sh with the programs'
# folder as $1: a private tmux server and work folder, programs started in terminals of their own,
# keys as a person presses them, and the screen read back (boxes through lib_screen.py).
set -euo pipefail

e2e_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
series=$e2e_here/lib_series.py
screen_reader=$e2e_here/lib_screen.py

work=$(mktemp -d /tmp/parcella-e2e-XXXXXX)
socket=parcella-e2e-$$
export LANG=C.UTF-8
export PARCELLA_REGISTRY=$work/registry.db

cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    chmod -R u+rwx "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

T() { tmux -L "$socket" "$@"; }

# start NAME PROGRAM ARGUMENT...: runs the program in a 120 x 40 terminal of its own, in the folder
# $start_folder (the work folder unless set); its exit status goes to NAME.status when it ends, and
# the terminal stays for reading.
start() {
    local name=$1
    shift
    printf '%q ' "$@" >"$work/$name.command"
    cat >"$work/$name.sh" <<EOF
cd $(printf '%q' "${start_folder:-$work}")
$(cat "$work/$name.command")
echo \$? >"$work/$name.status"
exec sleep 600
EOF
    rm -f "$work/$name.status"
    T new-session -d -x 120 -y 40 -s "$name" "bash $work/$name.sh"
}

screen() { T capture-pane -p -t "$1"; }

# keys NAME KEY [COUNT]: a tmux key name (Up, Enter, Tab, BTab, Escape), COUNT times.
keys() {
    T send-keys -t "$1" -N "${3:-1}" "$2"
}

# wait_for NAME TEXT [SECONDS]: until the screen shows the text.
wait_for() {
    local i
    for i in $(seq $((${3:-10} * 10))); do
        screen "$1" | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    screen "$1" >&2
    fail "$1: the screen never showed \"$2\""
}

# wait_field NAME TEXT: until a field of the dialog shows exactly TEXT ("[117   ]"), so that keys
# sent before have all been handled.
wait_field() {
    wait_for "$1" "[$2 "
}

# wait_end NAME [SECONDS]: the program ends by itself (so no box is left open) with exit code 0.
wait_end() {
    local i
    for i in $(seq $((${2:-10} * 10))); do
        if [ -f "$work/$1.status" ]; then
            [ "$(cat "$work/$1.status")" = 0 ] || fail "$1 ended with exit code $(cat "$work/$1.status")"
            return 0
        fi
        sleep 0.1
    done
    screen "$1" >&2
    fail "$1 is still running"
}

# The box with this caption as lib_screen.py reads it; waits up to SECONDS for it to appear.
read_box() {
    local i shown
    for i in $(seq $((${3:-10} * 10))); do
        if shown=$(screen "$1" | python3 "$screen_reader" box "$2"); then
            printf '%s' "$shown"
            return 0
        fi
        sleep 0.1
    done
    screen "$1" >&2
    fail "$1: no box \"$2\""
}

# close_box NAME CAPTION: Enter closes the box; waits until it is gone (or the program has ended), so
# that the next keys reach the window under it and not the box.
close_box() {
    local i
    keys "$1" Enter
    for i in $(seq 100); do
        [ -f "$work/$1.status" ] && return 0
        screen "$1" | python3 "$screen_reader" box "$2" >/dev/null || return 0
        sleep 0.1
    done
    fail "$1: the box \"$2\" did not close"
}

# expect_box NAME CAPTION TEXT [SECONDS]: the box shows exactly this text; Enter closes it.
expect_box() {
    local shown
    shown=$(read_box "$1" "$2" "${4:-10}")
    [ "$shown" = "$2"$'\n'"$3" ] || fail "$1: the box shows \"$shown\", expected \"$2\" / \"$3\""
    close_box "$1" "$2"
}

# expect_box_matching NAME CAPTION REGEX [SECONDS]: as expect_box, the whole text matched against
# REGEX.
expect_box_matching() {
    local shown
    shown=$(read_box "$1" "$2" "${4:-10}")
    [[ "$shown" =~ ^"$2"$'\n'$3$ ]] || fail "$1: the box shows \"$shown\", expected \"$2\" / /$3/"
    close_box "$1" "$2"
}

# Source bytes that differ in every slice: a fixed pseudo-random sequence of the given length.
make_source() {
    python3 -c "import random, sys; random.seed(int(sys.argv[2])); sys.stdout.buffer.write(random.randbytes(int(sys.argv[1])))" "$2" "${3:-1}" >"$1"
}

# A path as Explorer hands it over: in double quotes, as one argument.
quoted() {
    printf '"%s"' "$1"
}

PART_SIZE_DIALOG="Parcella - Aufteilungseinstellungen"

# set_part_size NAME BYTES [GIGABYTES]: from a fresh dialog, Up presses in the bytes field and, for
# the gigabytes, in the fourth field (three tabs on); the focus ends in the bytes field again.
set_part_size() {
    local name=$1 bytes=$2 gigabytes=${3:-0}
    if [ "$gigabytes" -gt 0 ]; then
        keys "$name" Tab 3
        keys "$name" Up "$gigabytes"
        keys "$name" BTab 3
    fi
    if [ "$bytes" -gt 0 ]; then
        keys "$name" Up "$bytes"
        wait_field "$name" "$bytes"
    fi
}

# split_with_cleaver NAME SOURCE BYTES: a whole split by Cleaver in the terminal, up to its summary.
split_with_cleaver() {
    local name=$1 source=$2 bytes=$3 size
    size=$(stat -c %s "$source")
    start "$name" "$bin/Cleaver" "$(quoted "$source")"
    wait_for "$name" "$PART_SIZE_DIALOG"
    set_part_size "$name" "$bytes"
    keys "$name" Enter
    expect_box_matching "$name" "Zusammenfassung" "Die Quelldatei von $size Bytes Größe wurde erfolgreich aufgeteilt in:

[0-9]+ Teildateien à $bytes Bytes

Dauer der Aufteilung: 0 Minuten und [0-5][0-9] Sekunden"
    wait_end "$name"
}

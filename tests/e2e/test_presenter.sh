#!/usr/bin/env bash
# The terminal presenter in a real terminal (tmux): the progress window while a worker reports, with
# its bar, its status line in UTF-8 and its window text as the terminal's title; Enter, Esc and Ctrl+C
# leave it running; Cleaver's part size dialog with its caption, fields, buttons, focus and a warning
# box over it; the terminal given back as it was after a normal end, exit(), crash signals and signals
# from outside; and 100000 reports cost about the same with and without a terminal.
# Usage: bash test_presenter.sh BIN_DIR
set -uo pipefail

BIN=$(cd "$1" && pwd -P)
SHOW=$BIN/../tests/show_progress
WORK=$(mktemp -d)
SOCKET=parcella-presenter-$$
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
export LANG=C.UTF-8
export PARCELLA_REGISTRY=$WORK/registry.db
# Under AddressSanitizer the crash case ends by its signal too, not by the sanitizer's report.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

T() { tmux -L "$SOCKET" "$@"; }

# start NAME COMMAND...: runs the command in a 100 x 30 terminal of its own. Its process id goes to
# NAME.pid, its exit status to NAME.status; the terminal modes before and after to NAME.before and
# NAME.after.
start() {
    local name=$1
    shift
    printf '%q ' "$@" >"$WORK/$name.command"
    cat >"$WORK/$name.sh" <<EOF
stty -g >"$WORK/$name.before"
bash -c 'echo \$\$ >"$WORK/$name.pid"; exec $(cat "$WORK/$name.command")'
echo \$? >"$WORK/$name.status"
stty -g >"$WORK/$name.after"
exec sleep 600
EOF
    T new-session -d -x 100 -y 30 -s "$name" "bash $WORK/$name.sh"
}

screen() { T capture-pane -p -t "$1"; }
title() { T display -p -t "$1" '#{pane_title}'; }

# wait_for NAME TEXT: until the screen shows the text (10 s at most).
wait_for() {
    local i
    for i in $(seq 100); do
        screen "$1" | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    fail "$1: the screen never showed \"$2\":"
    screen "$1" >&2
    return 1
}

wait_for_file() {
    local i
    for i in $(seq 200); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# ended NAME STATUS: the program ended with STATUS and left the terminal as it found it.
ended() {
    local name=$1 expected=$2
    if ! wait_for_file "$WORK/$name.status"; then
        fail "$name: the program did not end"
        return
    fi
    wait_for_file "$WORK/$name.after"
    local status
    status=$(cat "$WORK/$name.status")
    [ "$status" = "$expected" ] || fail "$name: exit status $status, expected $expected"
    cmp -s "$WORK/$name.before" "$WORK/$name.after" ||
        fail "$name: terminal modes not restored: $(cat "$WORK/$name.before") -> $(cat "$WORK/$name.after")"
    local flags
    flags=$(T display -p -t "$name" '#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{keypad_cursor_flag}')
    [ "$flags" = "0 1 0 0" ] ||
        fail "$name: alternate screen, cursor, mouse, keypad are \"$flags\", expected \"0 1 0 0\""
    if screen "$name" | grep -q '[┌│█]'; then
        fail "$name: drawing left on the screen:"
        screen "$name" >&2
    fi
}

# wait_for_fields NAME N: until N fields show 0 with their arrows.
wait_for_fields() {
    local i
    for i in $(seq 100); do
        [ "$(screen "$1" | grep -c '\[0 *\]▲▼')" = "$2" ] && return 0
        sleep 0.1
    done
    fail "$1: not $2 fields at 0:"
    screen "$1" >&2
    return 1
}

# centred NAME COLUMNS ROWS: the outermost frame on the screen sits in the middle (one cell of
# rounding either way).
centred() {
    local shown top bottom frame leading left right above below
    shown=$(screen "$1")
    top=$(printf '%s\n' "$shown" | grep -n -m1 '┌')
    bottom=$(printf '%s\n' "$shown" | grep -n '┘' | tail -1)
    frame=${top#*:}
    leading=${frame%%┌*}
    left=${#leading}
    frame=${frame%"${frame##*┐}"}
    right=$(($2 - ${#frame}))
    above=$((${top%%:*} - 1))
    below=$(($3 - ${bottom%%:*}))
    [ $((left - right)) -ge -1 ] && [ $((left - right)) -le 1 ] &&
        [ $((above - below)) -ge -1 ] && [ $((above - below)) -le 1 ] ||
        fail "$1: not centred on $2 x $3: $left columns left, $right right, $above rows above, $below below"
}

# click NAME TEXT OFFSET [press]: the left mouse button pressed and released on TEXT's first cell
# plus OFFSET (only pressed with "press"), encoded as the terminal would report it.
click() {
    local line row column before
    line=$(screen "$1" | grep -n -m1 -F -- "$2") || {
        fail "$1: nothing to click: \"$2\""
        return 1
    }
    row=${line%%:*}
    before=${line#*:}
    before=${before%%"$2"*}
    column=$((${#before} + ${3:-0} + 1))
    if [ "$(T display -p -t "$1" '#{mouse_sgr_flag}')" = 1 ]; then
        T send-keys -t "$1" -l $'\e[<0;'"$column;$row"'M'
        [ "${4:-}" = press ] || T send-keys -t "$1" -l $'\e[<0;'"$column;$row"'m'
    else
        T send-keys -t "$1" -l $'\e[M '"$(byte $((32 + column)))$(byte $((32 + row)))"
        [ "${4:-}" = press ] || T send-keys -t "$1" -l $'\e[M#'"$(byte $((32 + column)))$(byte $((32 + row)))"
    fi
}
byte() { printf "\\$(printf %o "$1")"; }

# count CHAR TEXT: how often the character occurs.
count() { printf '%s' "$2" | grep -o -- "$1" | wc -l; }

# --- The progress window at 3 of 10, for the split's texts and for the check's texts with umlauts.
while IFS='|' read -r phase status_line window_title; do
    name=progress-$phase
    start "$name" "$SHOW" --phase "$phase" --total 10 --hold 3 --until "$WORK/$name.go" \
        --box-after "$WORK/$name.box"
    wait_for "$name" "$status_line" || continue
    shown=$(screen "$name")
    printf '%s' "$shown" | iconv -f UTF-8 -t UTF-8 >/dev/null || fail "$name: the screen is not UTF-8"
    [ "$(title "$name")" = "$window_title" ] ||
        fail "$name: terminal title \"$(title "$name")\", expected \"$window_title\""
    # The bar: 200 dialog units are 50 cells, 30% of them filled.
    bar=$(printf '%s\n' "$shown" | grep -m1 '█')
    [ "$(count '█' "$bar")" = 15 ] && [ "$(count '░' "$bar")" = 35 ] ||
        fail "$name: bar line \"$bar\", expected 15 filled and 35 empty cells"
    # No caption bar: the frame's top line is a plain line.
    top=$(printf '%s\n' "$shown" | grep -m1 '┌')
    [[ "$top" =~ ^\ *┌─+┐\ *$ ]] || fail "$name: the frame's top line is not plain: \"$top\""
    centred "$name" 100 30
    # A smaller terminal: the window moves to its middle.
    T resize-window -t "$name" -x 80 -y 24
    sleep 0.5
    centred "$name" 80 24
    # The window ignores Enter, Esc and the close request; the worker goes on when told.
    T send-keys -t "$name" Enter Escape C-c
    sleep 0.5
    screen "$name" | grep -qF -- "$status_line" || fail "$name: the window did not stay after Enter, Esc, Ctrl+C"
    [ ! -e "$WORK/$name.status" ] || fail "$name: the program ended on Enter, Esc or Ctrl+C"
    touch "$WORK/$name.go"
    ended "$name" 0
    # Once the presenter has stopped, a message box finds no terminal: it answers 0.
    [ "$(cat "$WORK/$name.box" 2>/dev/null)" = 0 ] ||
        fail "$name: a message box after the presenter stopped answered \"$(cat "$WORK/$name.box" 2>/dev/null)\""
done <<'EOF'
split|3 von 10 Teildateien erstellt (30%)|Parcella - Aufteilung (30%)
check|3 von 10 Teildateien geprüft (30%)|Parcella - Überprüfung (30%)
EOF

# --- Every way out gives the terminal back: the program's own end, exit() from the worker, crash
# signals from the worker, and signals from outside while it waits.
while read -r name expected options; do
    # shellcheck disable=SC2086
    start "$name" "$SHOW" --total 10 $options --until "$WORK/never"
    case $name in
    term | hup)
        wait_for "$name" "Teildateien erstellt" || continue
        wait_for_file "$WORK/$name.pid"
        kill "-${name^^}" "$(cat "$WORK/$name.pid")"
        ;;
    esac
    ended "$name" "$expected"
done <<'EOF'
normal 0
exit 3 --exit-at 2
segv 139 --crash-at 2
abort 134 --abort-at 2
term 143 --hold 2
hup 129 --hold 2
EOF

# --- Cleaver's part size dialog: caption bar, fields with their spinners, labels, group box, the
# default button; Up steps the focused field, Tab moves the focus, Down wraps; Enter on a zero size
# puts the warning over the dialog, Esc closes it; the mouse steps a spinner and clicks Abbrechen.
head -c 950 /dev/zero >"$WORK/source.bin"
start cleaver "$BIN/Cleaver" "$WORK/source.bin"
if wait_for cleaver "Parcella - Aufteilungseinstellungen"; then
    shown=$(screen cleaver)
    [ "$(title cleaver)" = "Parcella - Aufteilungseinstellungen" ] || fail "cleaver: title \"$(title cleaver)\""
    for text in "Größe der Teildateien" "Bytes" "Kilobytes" "Megabytes" "Gigabytes" "< OK >" "[ Abbrechen ]"; do
        printf '%s' "$shown" | grep -qF -- "$text" || fail "cleaver: \"$text\" not shown"
    done
    wait_for_fields cleaver 4
    T send-keys -t cleaver Up Up Up
    wait_for cleaver "[3 " && T send-keys -t cleaver Tab Down
    wait_for cleaver "[1023"
    # The focus shows in reverse video: on the kilobytes field now, no longer on the bytes field.
    styled=$(T capture-pane -p -e -t cleaver)
    printf '%s\n' "$styled" | grep 'Kilobytes' | grep -q $'\e\\[7m1023' || fail "cleaver: the focused field is not shown"
    printf '%s\n' "$styled" | grep 'Bytes ' | grep -q $'\e\\[7m' && fail "cleaver: the bytes field still looks focused"
    # Back to zero: 1 Up wraps 1023 to 0, and 3 Down on the bytes field give 0 again.
    T send-keys -t cleaver Up BTab Down Down Down
    wait_for_fields cleaver 4
    T send-keys -t cleaver Enter
    if wait_for cleaver "Die eingestellte Größe ist zu gering."; then
        [ "$(title cleaver)" = "Warnung" ] || fail "cleaver: title \"$(title cleaver)\" over the warning"
        # The dialog stays in sight under the box, dimmed while the box is modal over it.
        T capture-pane -p -e -t cleaver | grep 'Bytes ' | grep -q $'\e\\[2m' ||
            fail "cleaver: the dialog under the warning is not shown dimmed"
        # Esc closes a box that has only OK.
        T send-keys -t cleaver Escape
        sleep 0.3
        screen cleaver | grep -qF "zu gering" && fail "cleaver: the warning did not close on Esc"
        # Clicks count only once the dialog takes input again: it is drawn undimmed then.
        for i in $(seq 100); do
            T capture-pane -p -e -t cleaver | grep 'Bytes ' | grep -q $'\e\\[2m' || break
            sleep 0.1
        done
    fi
    # The mouse: two clicks on the bytes field's upper arrow, one on the lower, then Abbrechen.
    click cleaver "▲▼  Bytes" 0 && wait_for cleaver "[1 "
    click cleaver "▲▼  Bytes" 0 && wait_for cleaver "[2 "
    click cleaver "▲▼  Bytes" 1 && wait_for cleaver "[1 "
    click cleaver "Abbrechen" 0 press
    ended cleaver 0
fi

# --- 100000 reports, the split's number of parts for a source of 100000 bytes in 18-byte parts:
# drawing is coalesced, so the worker is not slower with a terminal than without one.
"$SHOW" --automation --total 100000 --timing "$WORK/alone.seconds" </dev/null ||
    fail "benchmark: the run without a terminal failed"
start bench "$SHOW" --total 100000 --timing "$WORK/drawn.seconds"
ended bench 0
if [ -s "$WORK/alone.seconds" ] && [ -s "$WORK/drawn.seconds" ]; then
    alone=$(cat "$WORK/alone.seconds")
    drawn=$(cat "$WORK/drawn.seconds")
    echo "100000 reports: ${alone} s without a terminal, ${drawn} s drawn in a terminal"
    awk -v a="$alone" -v d="$drawn" 'BEGIN { exit !(d <= 2 * a + 1) }' ||
        fail "benchmark: ${drawn} s with the terminal against ${alone} s without"
fi

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "presenter: all checks passed"

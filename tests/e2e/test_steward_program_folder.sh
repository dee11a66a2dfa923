#!/usr/bin/env bash
# Steward's program folder on Linux: its current directory when its dialog opens. A folder that
# Windows cannot name (its path holds a double quote or a control character) makes the registration
# fail as a failed registration does: the box "Ein Fehler ist aufgetreten.", no entry of the
# integration, no desktop file, and the terminal's lines on standard error hold no raw control
# character. Each row starts Steward in its folder (which holds links to the three programs unless
# the row says otherwise) and reads what it wrote to standard error.
source "$(dirname "${BASH_SOURCE[0]}")/lib_tmux.sh" "$1"
source "$e2e_here/lib_integration.sh"

reg() { "$bin/parcella-reg" "$@"; }
exported() { grep -rlF X-Parcella-Export "$XDG_DATA_HOME" 2>/dev/null || true; }

# folder_row ROW NAME PROGRAMS EXPECTED_STDERR: Steward started in $work/NAME, which holds links to
# PROGRAMS, in the terminal steward-ROW, fails to register and writes exactly EXPECTED_STDERR.
folder_row() {
    local terminal=steward-$1 folder=$work/$2 programs=$3 expected=$4 program
    mkdir "$folder"
    for program in $programs; do
        ln -s "$bin/$program" "$folder/$program"
    done
    start "$terminal" sh -c 'cd "$1" && exec "$2" 2>"$3"' sh "$folder" "$bin/Steward" "$work/$terminal.err"
    wait_for "$terminal" "Ein Fehler ist aufgetreten."
    keys "$terminal" Enter
    wait_end "$terminal"
    expect_equal "$(integration_listing reg)" "" "the integration"
    expect_equal "$(exported)" "" "the exported files"
    expect_equal "$(cat "$work/$terminal.err")" "$expected" "the lines on standard error"
}

FAILED="Fehler: Ein Fehler ist aufgetreten."
row=0
while IFS='|' read -r name programs expected; do
    # A row that failed may have left its Steward, and with it the single instance, running.
    [ $row = 0 ] || end_terminal steward-$row
    row=$((row + 1))
    check folder_row $row "$(printf '%b' "$name")" "$programs" "$(printf '%b' "$expected")"
done <<TABLE
quote " in it|Cleaver Mender Steward|$FAILED
escape \\033]0;title\\007|Cleaver Mender Steward|$FAILED
bell \\007 in it|Cleaver Mender Steward|$FAILED
new\\nline|Cleaver Mender Steward|$FAILED
TABLE

finish

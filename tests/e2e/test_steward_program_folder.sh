#!/usr/bin/env bash
# Steward's program folder on Linux: its current directory when its dialog opens. A folder that
# Windows cannot name (its path holds a double quote or a control character), and one that does not
# hold both Cleaver and Mender (Steward started from the home folder, found on PATH), make the
# registration fail as a failed registration does: the box "Ein Fehler ist aufgetreten.", no entry
# of the integration, no desktop file. Where the programs are missing, one line on standard error
# says which and names the folder to start Steward in, its own when the programs are there. Each row
# starts a Steward in its folder, which holds links to some programs and copies of others, and reads
# what it wrote to standard error.
source "$(dirname "${BASH_SOURCE[0]}")/lib_tmux.sh" "$1"
source "$e2e_here/lib_integration.sh"

reg() { "$bin/parcella-reg" "$@"; }
exported() { grep -rlF X-Parcella-Export "$XDG_DATA_HOME" 2>/dev/null || true; }

# folder_row ROW NAME LINKS COPIES STEWARD EXPECTED_STDERR: the Steward in STEWARD's folder (bin or
# here) started in $work/NAME, which holds links to the programs LINKS and copies of COPIES (a copy
# of "Cleaver-data" is a file named Cleaver that is no program), in the terminal steward-ROW, fails
# to register and writes exactly EXPECTED_STDERR.
folder_row() {
    local terminal=steward-$1 folder=$work/$2 links=$3 copies=$4 steward=$bin/Steward expected=$6 program
    mkdir "$folder"
    for program in $links; do
        ln -s "$bin/$program" "$folder/$program"
    done
    for program in $copies; do
        case $program in
        *-data) echo data >"$folder/${program%-data}" ;;
        *) cp "$bin/$program" "$folder/$program" ;;
        esac
    done
    [ "$5" = bin ] || steward=$folder/Steward
    start "$terminal" sh -c 'cd "$1" && exec "$2" 2>"$3"' sh "$folder" "$steward" "$work/$terminal.err"
    wait_for "$terminal" "Ein Fehler ist aufgetreten."
    keys "$terminal" Enter
    wait_end "$terminal"
    expect_equal "$(integration_listing reg)" "" "the integration"
    expect_equal "$(exported)" "" "the exported files"
    expect_equal "$(cat "$work/$terminal.err")" "$expected" "the lines on standard error"
}

FAILED="Fehler: Ein Fehler ist aufgetreten."
START_HERE="Steward im Ordner der Programme starten"
row=0
while IFS='|' read -r name links copies steward expected; do
    # A row that failed may have left its Steward, and with it the single instance, running.
    [ $row = 0 ] || end_terminal steward-$row
    row=$((row + 1))
    check folder_row $row "$(printf '%b' "$name")" "$links" "$copies" "$steward" "$(printf '%b' "$expected")"
done <<TABLE
quote " in it|Cleaver Mender Steward||bin|$FAILED
escape \\033]0;title\\007|Cleaver Mender Steward||bin|$FAILED
bell \\007 in it|Cleaver Mender Steward||bin|$FAILED
new\\nline|Cleaver Mender Steward||bin|$FAILED
anna|||bin|Steward: Im Ordner $work/anna fehlen Cleaver und Mender; $START_HERE: cd $bin && ./Steward.\n$FAILED
only Cleaver|Cleaver||bin|Steward: Im Ordner $work/only Cleaver fehlt Mender; $START_HERE: cd $bin && ./Steward.\n$FAILED
data=Cleaver|Mender|Cleaver-data|bin|Steward: Im Ordner $work/data=Cleaver fehlt Cleaver; $START_HERE: cd $bin && ./Steward.\n$FAILED
alone||Steward|here|Steward: Im Ordner $work/alone fehlen Cleaver und Mender; $START_HERE.\n$FAILED
TABLE

finish

#!/usr/bin/env bash
# Steward on Linux as a user meets it: the real program from the bin folder in a tmux terminal, its
# store a file of this test, read back with parcella-reg. Opening writes the setting back and
# registers the ten entries with the bin folder; the spinner stops at 1 and 2048; OK stores, Esc
# keeps what opening wrote; a text setting is replaced by the number 16; a second instance ends at
# once, also after the first was killed outright; a store that may not be written shows the error;
# "Deinstallieren" answered with No changes nothing, with Ja removes every entry but another
# product's key.
# Usage: bash test_steward.sh BIN_DIR
set -uo pipefail

BIN=$(cd "$1" && pwd -P)
WORK=$(mktemp -d)
cd "$WORK" && WORK=$(pwd -P)
export LANG=C.UTF-8
export PARCELLA_REGISTRY=$WORK/registry.db
# The desktop files that the layer exports from the integration keys stay in the work folder.
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share XDG_CONFIG_HOME=$WORK/home/.config
SOCKET=parcella-steward-$$
CAPTION="Parcella Konfiguration"
COMPANY='HKLM\Software\KORVENHALL Software'

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
shells=()
cleanup() {
    # The programs this test started, also one that would outlive its terminal.
    local shell
    for shell in "${shells[@]}"; do
        pkill -KILL -P "$shell" 2>/dev/null
    done
    tm kill-server 2>/dev/null
    chmod -R u+w "$WORK"
    rm -rf "$WORK"
}
trap cleanup EXIT
# A session that holds the server, so that every program's pane stays readable after it ended.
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

# Steward in a terminal of its own, started from the bin folder as the user would. A small shell
# around it notes its exit code in a file (tmux cannot always tell the code of a pane).
runs=0
start_steward() {
    runs=$((runs + 1))
    session=steward$runs
    tm new-session -d -s "$session" -x 120 -y 40 -c "$BIN" -- sh -c '"$@"; echo $? >"$0.tmp"; mv "$0.tmp" "$0"' \
        "$WORK/$session.status" env LANG=C.UTF-8 PARCELLA_REGISTRY="$PARCELLA_REGISTRY" "$BIN/Steward"
    shells+=("$(tm display -p -t "$session" '#{pane_pid}')")
}
screen() { tm capture-pane -p -t "${1:-$session}"; }
keys() { tm send-keys -t "$session" "$@"; }
steward_pid() { pgrep -P "$(tm display -p -t "$session" '#{pane_pid}')"; }

# wait_screen TEXT [present|gone]: polls the terminal for up to ten seconds.
wait_screen() {
    local i
    for ((i = 0; i < 200; i++)); do
        if screen | grep -qF -- "$1"; then
            [ "${2:-present}" = present ] && return 0
        else
            [ "${2:-present}" = gone ] && return 0
        fi
        sleep 0.05
    done
    return 1
}

# The program's exit code once it has ended; fails after ten seconds.
exit_status() {
    local i file=$WORK/${1:-$session}.status
    for ((i = 0; i < 200; i++)); do
        if [ -f "$file" ]; then
            cat "$file"
            return 0
        fi
        sleep 0.05
    done
    return 1
}
expect_end() {
    local status
    status=$(exit_status) || fail "Steward did not end"
    [ "$status" = 0 ] || fail "Steward ended with exit code $status"
}

open_dialog() {
    start_steward
    wait_screen "$CAPTION" || fail "dialog 101 did not open (exit code: $(cat "$WORK/$session.status" 2>/dev/null))"
}
# The number in the field beside "MB".
shown_value() { screen | sed -n 's/.*\[\([0-9]*\) *\].*MB.*/\1/p' | head -1; }
expect_shown() {
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(shown_value)" = "$1" ] && return 0
        sleep 0.05
    done
    fail "the field shows \"$(shown_value)\", expected $1"
}

reg() { "$BIN/parcella-reg" "$@"; }
stored_setting() {
    reg query "$COMPANY\\Parcella" /v ExchangeBufferSize 2>/dev/null | sed -n 's/^ *ExchangeBufferSize *//p'
}
store_setting() {
    reg add "$COMPANY\\Parcella" /v ExchangeBufferSize /t "$1" /d "$2" /f >/dev/null || fail "cannot set up the setting"
}

# The integration's keys as reg query /s lists them, without blank lines.
integration_dump() {
    local key listing
    for key in 'HKCR\*\shell\Datei_splitten' 'HKCR\.pz00000' 'HKCR\ParcellaStartCleaver'; do
        if listing=$(reg query "$key" /s 2>/dev/null); then
            echo "$listing"
        fi
    done | grep -v '^$' || true
}
expected_integration() {
    grep -v '^$' <<END
HKEY_CLASSES_ROOT\*\shell\Datei_splitten
    (Default)    REG_SZ    Datei splitten
HKEY_CLASSES_ROOT\*\shell\Datei_splitten\command
    (Default)    REG_SZ    "$BIN/Cleaver" "%1"
HKEY_CLASSES_ROOT\.pz00000
    (Default)    REG_SZ    ParcellaStartCleaver
HKEY_CLASSES_ROOT\ParcellaStartCleaver
    (Default)    REG_SZ    Parcella Startteildatei
    BrowserFlags    REG_DWORD    0x8
    EditFlags    REG_DWORD    0x0
HKEY_CLASSES_ROOT\ParcellaStartCleaver\DefaultIcon
    (Default)    REG_SZ    $BIN/Steward,1
HKEY_CLASSES_ROOT\ParcellaStartCleaver\shell
    (Default)    REG_SZ    &Teildateien_zusammenfügen
HKEY_CLASSES_ROOT\ParcellaStartCleaver\shell\&Teildateien_zusammenfügen
    (Default)    REG_SZ    &Teildateien zusammenfügen
HKEY_CLASSES_ROOT\ParcellaStartCleaver\shell\&Teildateien_zusammenfügen\command
    (Default)    REG_SZ    "$BIN/Mender" "%1"
END
}
expect_integration() {
    local dump
    dump=$(integration_dump)
    if [ "$dump" != "$(expected_integration)" ]; then
        diff <(expected_integration) <(echo "$dump") >&2
        fail "the integration entries differ ($1)"
    fi
}

# --- Opening shows the stored value and writes setting and integration before anything is pressed;
# Esc keeps them.
store_setting REG_DWORD 300
open_dialog
expect_shown 300
[ "$(stored_setting)" = "REG_DWORD    0x12c" ] || fail "setting after opening: $(stored_setting)"
expect_integration "after opening"
keys Escape
expect_end
[ "$(stored_setting)" = "REG_DWORD    0x12c" ] || fail "setting after Esc: $(stored_setting)"
expect_integration "after Esc"

# A setting stored as text shows as 16 and is rewritten as the number 16 at once.
store_setting REG_SZ 300
open_dialog
expect_shown 16
[ "$(stored_setting)" = "REG_DWORD    0x10" ] || fail "text setting not replaced: $(stored_setting)"
keys Escape
expect_end
[ "$(stored_setting)" = "REG_DWORD    0x10" ] || fail "setting after Esc: $(stored_setting)"

# --- The spinner stops at its ends (Up at 2048 then Down gives 2047, not 2048), OK stores.
store_setting REG_DWORD 2048
open_dialog
expect_shown 2048
keys Up Down
expect_shown 2047
keys Up
expect_shown 2048
keys Enter
expect_end
[ "$(stored_setting)" = "REG_DWORD    0x800" ] || fail "setting after OK at 2048: $(stored_setting)"

store_setting REG_DWORD 1
open_dialog
expect_shown 1
keys Down Up
expect_shown 2
keys Down
expect_shown 1
keys Enter
expect_end
[ "$(stored_setting)" = "REG_DWORD    0x1" ] || fail "setting after OK at 1: $(stored_setting)"

store_setting REG_DWORD 16
open_dialog
keys Up Up Up
expect_shown 19
keys Enter
expect_end
[ "$(stored_setting)" = "REG_DWORD    0x13" ] || fail "setting after OK: $(stored_setting)"

# --- One instance: a second Steward ends at once without a box while the first dialog stays.
open_dialog
first=$session
start_steward
second=$session
status=$(exit_status "$second") || fail "the second Steward is still running"
[ "$status" = 0 ] || fail "the second Steward ended with $status"
if screen "$second" | grep -qE "Fehler|$CAPTION"; then
    fail "the second Steward showed something"
fi
session=$first
wait_screen "$CAPTION" || fail "the first dialog is gone"
keys Up
expect_shown 20
keys Escape
expect_end

# Killed outright, the first instance takes its name along: the next start opens the dialog.
open_dialog
pid=$(steward_pid) || fail "no Steward process"
kill -9 "$pid"
[ "$(exit_status)" = 137 ] || fail "Steward was not killed"
open_dialog
keys Escape
expect_end

# --- A store that may not be written: the dialog ends at once with the error, nothing is written.
before=$(integration_dump)
chmod a-w "$PARCELLA_REGISTRY"
start_steward
wait_screen "Ein Fehler ist aufgetreten." || fail "no error for a store that may not be written"
screen | grep -qF "Fehler" || fail "the error box has no caption Fehler"
screen | grep -qF "$CAPTION" && fail "the dialog is shown"
keys Enter
expect_end
chmod u+w "$PARCELLA_REGISTRY"
[ "$(integration_dump)" = "$before" ] || fail "the read-only store changed"

# --- "Deinstallieren" answered with No, by Enter (the default) and by Space on "Nein".
CONFIRM="Sind Sie sicher, dass Sie alle Einträge aus der Windows-Registrierung entfernen möchten?"
ask_uninstall() {
    keys Tab Tab Tab Space  # the field, OK, Abbrechen, Deinstallieren
    wait_screen "$CONFIRM" || fail "no confirmation box"
    screen | grep -qF "Warnung" || fail "the confirmation has no caption Warnung"
}
store_setting REG_DWORD 300
open_dialog
ask_uninstall
keys Enter
wait_screen "$CONFIRM" gone || fail "Enter did not answer the confirmation"
wait_screen "Deinstallieren" || fail "the dialog is gone after No"
keys Space  # the focus is still on "Deinstallieren"
wait_screen "$CONFIRM" || fail "no confirmation box the second time"
keys Space
wait_screen "$CONFIRM" gone || fail "Space on Nein did not answer the confirmation"
[ "$(stored_setting)" = "REG_DWORD    0x12c" ] || fail "No changed the setting: $(stored_setting)"
expect_integration "after No"
keys Escape
expect_end

# --- Answered with Ja: every entry goes, another product's key stays.
reg add "$COMPANY\\Another Product" /f >/dev/null || fail "cannot add another product"
open_dialog
ask_uninstall
keys BTab Space  # from "Nein" to "Ja"
wait_screen "Die Registrierungseinträge wurden vollständig entfernt." || fail "no information after the uninstall"
screen | grep -qF "Information" || fail "the information box has no caption Information"
keys Enter
expect_end
[ -z "$(integration_dump)" ] || fail "entries left: $(integration_dump)"
reg query "$COMPANY\\Parcella" >/dev/null 2>&1 && fail "the settings key is still there"
reg query "$COMPANY\\Another Product" >/dev/null 2>&1 || fail "another product's key was removed"
reg query 'HKCR\*\shell' >/dev/null 2>&1 || fail "HKCR\\*\\shell was removed"

session=
echo "Steward end to end: all passed"

#!/usr/bin/env bash
# What parcella-reg and parcella-explorer write to the terminal: texts of the store (Windows-1252)
# and file names in the terminal's encoding, a character it lacks spelled out (the C locale: ö as
# oe, € as EUR), and every control character as a visible escape (ESC as \x1b), so that no name or
# text of the store acts on the terminal. Each row runs one command in one locale; its output
# (standard output and error together) holds the expected line and no control character but line
# breaks and tabs.
source "$(dirname "${BASH_SOURCE[0]}")/lib_commands.sh" "$1"

cd "$work"

ESC=$'\e'
BEL=$'\a'
reg() { LC_ALL=C.UTF-8 "$bin/parcella-reg" "$@" >/dev/null 2>&1 || fail "parcella-reg $*"; }
reg add 'HKLM\Software\Test' /ve /d 'Größe € x' /f
reg add 'HKLM\Software\Test' /v "e$ESC[2Jx" /d "${BEL}t" /f
HOSTILE="V$ESC]0;pwned$BEL"
reg add 'HKCR\.icontest' /ve /d 'IconType' /f
reg add 'HKCR\IconType\DefaultIcon' /ve /d "/opt/$ESC[2Jicons,3" /f
FILE="$work/$ESC]0;pwned$BEL$ESC[2J.bin"
: >"$FILE"
SHOWN_FILE="$work/\\x1b]0;pwned\\x07\\x1b[2J.bin"

# row LOCALE EXPECTED COMMAND ARGUMENT...: the command's output in the locale holds the line
# EXPECTED and no control character but line breaks and tabs.
row() {
    local locale=$1 expected=$2 output
    shift 2
    output=$(LC_ALL=$locale "$@" 2>&1) || true
    ! LC_ALL=C grep -q '[[:cntrl:]]' <<<"$(tr -d '\t' <<<"$output")" ||
        fail "a control character reached the terminal: $(od -c <<<"$output" | head -5)"
    grep -qxF -- "$expected" <<<"$output" || fail "no line \"$expected\" in:
$output"
}

explorer=$bin/parcella-explorer
check row C.UTF-8 "    (Default)    REG_SZ    Größe € x" "$bin/parcella-reg" query 'HKLM\Software\Test' /ve
check row C "    (Default)    REG_SZ    Groesse EUR x" "$bin/parcella-reg" query 'HKLM\Software\Test' /ve
check row C.UTF-8 '    e\x1b[2Jx    REG_SZ    \x07t' "$bin/parcella-reg" query 'HKLM\Software\Test'
check row C.UTF-8 'The operation completed successfully.' "$bin/parcella-reg" add "HKCR\\*\\shell\\$HOSTILE" /ve /d "Menü$BEL" /f
check row C.UTF-8 "parcella-reg: desktop files: the verb \"V\\x1b]0;pwned\\x07\" has a name or text that no desktop file can hold" \
    "$bin/parcella-reg" add "HKCR\\*\\shell\\$HOSTILE\\command" /ve /d "\"/nonexistent/$ESC[31mred\" \"%1\"" /f
check row C.UTF-8 '  V\x1b]0;pwned\x07	Menü\x07' "$explorer" --verbs "$FILE"
check row C '  V\x1b]0;pwned\x07	Menue\x07' "$explorer" --verbs "$FILE"
check row C.UTF-8 "parcella-explorer: no verb \"Datei_splitten\" for $SHOWN_FILE" "$explorer" --verb Datei_splitten "$FILE"
check row C.UTF-8 "parcella-explorer: no verb \"nope\\x1b\" for $SHOWN_FILE" "$explorer" --verb "nope$ESC" "$FILE"
check row C.UTF-8 'parcella-explorer: cannot start /nonexistent/\x1b[31mred: No such file or directory' \
    "$explorer" --verb "$HOSTILE" "$FILE"
check row C.UTF-8 'file: /opt/\x1b[2Jicons' "$explorer" --icon "$work/a.icontest"
check row C "parcella-explorer: no file type is registered for $work/Gr\\xc3\\xb6\\xc3\\x9fe.bin" "$explorer" "$work/Größe.bin"

finish

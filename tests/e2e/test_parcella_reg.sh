#!/usr/bin/env bash
# parcella-reg end to end: reg's output layout byte for byte, the value types, texts converted
# between the terminal's encoding and the store's Windows-1252, deletion, and the errors.
source "$(dirname "${BASH_SOURCE[0]}")/lib_commands.sh" "$1"

reg=$bin/parcella-reg
export LC_ALL=C.UTF-8
unset PARCELLA_REGISTRY_READONLY XDG_DATA_HOME

# expect NAME CODE STDOUT [STDERR] -- ARGS...: runs the tool; exit code and output exactly these.
expect() {
    check reg_answers "$@"
}

reg_answers() {
    local name=$1 code=$2 out=$3 err='' got=0
    shift 3
    if [ "$1" != "--" ]; then err=$1; shift; fi
    shift
    "$reg" "$@" >"$work/out" 2>"$work/err" </dev/null || got=$?
    printf '%s' "$out" >"$work/expected-out"
    printf '%s' "$err" >"$work/expected-err"
    [ "$got" = "$code" ] || fail "$name: exit code $got, expected $code"
    cmp -s "$work/out" "$work/expected-out" || fail "$name: output $(od -c "$work/out" | head -20)"
    cmp -s "$work/err" "$work/expected-err" || fail "$name: error output $(cat "$work/err")"
}

# refused COMMAND...: the command fails.
refused() {
    ! "$@" >/dev/null 2>&1
}

done_ok='The operation completed successfully.
'
not_found='ERROR: The system was unable to find the specified registry key or value.
'
key='HKEY_LOCAL_MACHINE\Software\Test'

expect "add a text as default value" 0 "$done_ok" -- add 'HKLM\Software\Test' /ve /d 'Größe €'
expect "add a number" 0 "$done_ok" -- add 'HKLM\Software\Test' /v Zahl /t REG_DWORD /d 16
expect "add bytes" 0 "$done_ok" -- add 'HKLM\Software\Test' /v Bytes /t REG_BINARY /d 00ff10
expect "add texts" 0 "$done_ok" -- add 'HKLM\Software\Test' /v Liste /t REG_MULTI_SZ /d 'a\0b'
expect "add a key" 0 "$done_ok" -- add 'HKEY_LOCAL_MACHINE\Software\Test\Ärger'
expect "add below it" 0 "$done_ok" -- add 'HKLM\Software\Test\Ärger\Tief' /v Hex /t REG_DWORD /d 0xFFFFFFFF /f

expect "query a key" 0 "
$key
    (Default)    REG_SZ    Größe €
    Zahl    REG_DWORD    0x10
    Bytes    REG_BINARY    00FF10
    Liste    REG_MULTI_SZ    a\\0b

$key\\Ärger

" -- query 'HKLM\Software\Test'

expect "query with /s" 0 "
$key
    (Default)    REG_SZ    Größe €
    Zahl    REG_DWORD    0x10
    Bytes    REG_BINARY    00FF10
    Liste    REG_MULTI_SZ    a\\0b

$key\\Ärger

$key\\Ärger\\Tief
    Hex    REG_DWORD    0xffffffff

" -- query 'HKLM\Software\Test' /s

# Names compare without regard to case, umlauts too.
expect "query one value" 0 "
HKEY_LOCAL_MACHINE\\software\\test\\ärger\\tief
    hex    REG_DWORD    0xffffffff

" -- query 'hklm\software\test\ärger\tief' /v hex

expect "query the default value" 0 "
$key
    (Default)    REG_SZ    Größe €

" -- query 'HKLM\Software\Test' /ve

# The store holds Windows-1252: in the C locale what ASCII lacks is spelled out.
LC_ALL=C "$reg" query 'HKLM\Software\Test' /ve >"$work/plain"
printf '\n%s\n    (Default)    REG_SZ    Groesse EUR\n\n' "$key" >"$work/plain-expected"
check cmp "$work/plain" "$work/plain-expected"

expect "a character Windows-1252 does not have" 1 "" "ERROR: Invalid syntax.
Type \"parcella-reg /?\" for usage.
" -- add 'HKLM\Software\Test' /v Omega /d 'Ω'
expect "a number that is none" 1 "" "ERROR: Invalid syntax.
Type \"parcella-reg /?\" for usage.
" -- add 'HKLM\Software\Test' /v Zahl /t REG_DWORD /d 12abc
expect "a number too large" 1 "" "ERROR: Invalid syntax.
Type \"parcella-reg /?\" for usage.
" -- add 'HKLM\Software\Test' /v Zahl /t REG_DWORD /d 4294967296
expect "odd hex digits" 1 "" "ERROR: Invalid syntax.
Type \"parcella-reg /?\" for usage.
" -- add 'HKLM\Software\Test' /v Bytes /t REG_BINARY /d 0
expect "the refused adds changed nothing" 0 "
$key
    Zahl    REG_DWORD    0x10

" -- query 'HKLM\Software\Test' /v Zahl
expect "an unknown root" 1 "" "ERROR: Invalid key name.
Type \"parcella-reg /?\" for usage.
" -- query 'HKXX\Software'
expect "no key" 1 "" "ERROR: Invalid syntax.
Type \"parcella-reg /?\" for usage.
" -- query
expect "a missing key" 1 "" "$not_found" -- query 'HKLM\Software\Missing'
expect "a missing value" 1 "" "$not_found" -- query 'HKLM\Software\Test' /v Missing

# Without a terminal, delete does not ask.
expect "delete a value" 0 "$done_ok" -- delete 'HKLM\Software\Test' /v zahl
expect "the value is gone" 1 "" "$not_found" -- query 'HKLM\Software\Test' /v Zahl
expect "delete a missing value" 1 "" "$not_found" -- delete 'HKLM\Software\Test' /v Zahl /f
expect "delete a key with everything below" 0 "$done_ok" -- delete 'HKLM\Software\Test\ÄRGER' /f
expect "the key is gone" 1 "" "$not_found" -- query 'HKLM\Software\Test\Ärger\Tief'
expect "the other values stay" 0 "
$key
    (Default)    REG_SZ    Größe €
    Bytes    REG_BINARY    00FF10
    Liste    REG_MULTI_SZ    a\\0b

" -- query 'HKLM\Software\Test'
expect "a root cannot be deleted" 1 "" "ERROR: Invalid key name.
" -- delete 'HKCU' /f

# A store the user may not write, also as root.
chmod 0444 "$PARCELLA_REGISTRY"
expect "read-only: add refused" 1 "" "ERROR: Access is denied.
" -- add 'HKLM\Software\Test' /v Neu /d x /f
expect "read-only: delete refused" 1 "" "ERROR: Access is denied.
" -- delete 'HKLM\Software\Test' /f
expect "read-only: query works" 0 "
$key
    Bytes    REG_BINARY    00FF10

" -- query 'HKLM\Software\Test' /v Bytes
chmod 0644 "$PARCELLA_REGISTRY"
check refused env PARCELLA_REGISTRY_READONLY=1 "$reg" add 'HKLM\Software\Test' /v Neu /d x /f

# A damaged store is reported and left as it is.
head -c 5000 /dev/urandom >"$work/damaged.db"
cp "$work/damaged.db" "$work/damaged.copy"
add_to_damaged() {
    PARCELLA_REGISTRY=$work/damaged.db "$reg" add 'HKLM\Software\Test' /v x /d y /f >"$work/out" 2>"$work/err"
}
check returns 1 add_to_damaged
check grep -q 'corrupt' "$work/err"
check cmp "$work/damaged.db" "$work/damaged.copy"

finish

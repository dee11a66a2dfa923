# The Explorer integration that Steward registers, for its tests on both systems: the ten entries
# as `reg query /s` lists them (without the blank lines between keys), read with the system's reg.

# integration_listing REG...: the integration's three keys with everything below them, as this reg
# command lists them; a key that is missing lists nothing (reg may say so on standard output).
integration_listing() {
    local key listing
    for key in 'HKCR\*\shell\Datei_splitten' 'HKCR\.pz00000' 'HKCR\ParcellaStartCleaver'; do
        if listing=$("$@" query "$key" /s 2>/dev/null); then
            echo "$listing"
        fi
    done | grep -v '^$' || true
}

# expected_integration CLEAVER MENDER STEWARD: the ten entries for the programs at these paths.
expected_integration() {
    grep -v '^$' <<END
HKEY_CLASSES_ROOT\*\shell\Datei_splitten
    (Default)    REG_SZ    Datei splitten
HKEY_CLASSES_ROOT\*\shell\Datei_splitten\command
    (Default)    REG_SZ    "$1" "%1"
HKEY_CLASSES_ROOT\.pz00000
    (Default)    REG_SZ    ParcellaStartCleaver
HKEY_CLASSES_ROOT\ParcellaStartCleaver
    (Default)    REG_SZ    Parcella Startteildatei
    BrowserFlags    REG_DWORD    0x8
    EditFlags    REG_DWORD    0x0
HKEY_CLASSES_ROOT\ParcellaStartCleaver\DefaultIcon
    (Default)    REG_SZ    $3,1
HKEY_CLASSES_ROOT\ParcellaStartCleaver\shell
    (Default)    REG_SZ    &Teildateien_zusammenfügen
HKEY_CLASSES_ROOT\ParcellaStartCleaver\shell\&Teildateien_zusammenfügen
    (Default)    REG_SZ    &Teildateien zusammenfügen
HKEY_CLASSES_ROOT\ParcellaStartCleaver\shell\&Teildateien_zusammenfügen\command
    (Default)    REG_SZ    "$2" "%1"
END
}

# expect_integration WHEN CLEAVER MENDER STEWARD REG...: reg lists exactly the ten entries.
expect_integration() {
    local when=$1 expected listing
    expected=$(expected_integration "$2" "$3" "$4")
    shift 4
    listing=$(integration_listing "$@")
    if [ "$listing" != "$expected" ]; then
        diff <(echo "$expected") <(echo "$listing") >&2 || true
        fail "the integration entries differ ($when)"
    fi
}

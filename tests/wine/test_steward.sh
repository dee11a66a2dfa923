#!/usr/bin/env bash
# Steward.exe under Wine: opening its dialog writes the setting back and registers the ten entries
# of the Explorer integration with its folder (read back with Wine's reg); a second instance ends at
# once without a box; OK stores the value; index 1 of its icons is the start part icon (group 105);
# "Deinstallieren" answered with No keeps everything, with Yes removes every entry but another
# product's key.
source "$(dirname "${BASH_SOURCE[0]}")/lib_wine.sh" "$1"

CAPTION="Parcella Konfiguration"
COMPANY='HKLM\Software\KORVENHALL Software'
install_program Steward.exe
cd "$work"
folder="$(windows_path "$work")\\"

# Wine's reg, its output in UTF-8 without carriage returns (it writes the console's code page).
wine_reg() {
    "$run_wine" reg "$@" "$reg_view" 2>/dev/null | iconv -f CP850 -t UTF-8 | tr -d '\r'
    return "${PIPESTATUS[0]}"
}

# The keys of the integration as reg query /s lists them, without the blank lines between keys.
integration_dump() {
    local key listing
    for key in 'HKCR\*\shell\Datei_splitten' 'HKCR\.pz00000' 'HKCR\ParcellaStartCleaver'; do
        # reg reports a missing key on standard output: only a listing counts.
        if listing=$(wine_reg query "$key" /s); then
            echo "$listing"
        fi
    done | grep -v '^$' || true
}

# The ten entries, in that layout.
expected_integration() {
    grep -v '^$' <<END

HKEY_CLASSES_ROOT\*\shell\Datei_splitten
    (Default)    REG_SZ    Datei splitten

HKEY_CLASSES_ROOT\*\shell\Datei_splitten\command
    (Default)    REG_SZ    "${folder}Cleaver.exe" "%1"

HKEY_CLASSES_ROOT\.pz00000
    (Default)    REG_SZ    ParcellaStartCleaver

HKEY_CLASSES_ROOT\ParcellaStartCleaver
    (Default)    REG_SZ    Parcella Startteildatei
    BrowserFlags    REG_DWORD    0x8
    EditFlags    REG_DWORD    0x0

HKEY_CLASSES_ROOT\ParcellaStartCleaver\DefaultIcon
    (Default)    REG_SZ    ${folder}Steward.exe,1

HKEY_CLASSES_ROOT\ParcellaStartCleaver\shell
    (Default)    REG_SZ    &Teildateien_zusammenfügen

HKEY_CLASSES_ROOT\ParcellaStartCleaver\shell\&Teildateien_zusammenfügen
    (Default)    REG_SZ    &Teildateien zusammenfügen

HKEY_CLASSES_ROOT\ParcellaStartCleaver\shell\&Teildateien_zusammenfügen\command
    (Default)    REG_SZ    "${folder}Mender.exe" "%1"
END
}

stored_setting() {
    wine_reg query "$COMPANY\\Parcella" /v ExchangeBufferSize | sed -n 's/^ *ExchangeBufferSize *REG_DWORD *//p'
}

# A clean start: nothing of the system in the prefix's registry, another product of the maker.
for key in "$COMPANY" 'HKCR\ParcellaStartCleaver' 'HKCR\.pz00000' 'HKCR\*\shell\Datei_splitten'; do
    wine_reg delete "$key" /f >/dev/null || true
done
wine_reg add "$COMPANY\\Parcella" /v ExchangeBufferSize /t REG_DWORD /d 300 /f >/dev/null
wine_reg add "$COMPANY\\Another Product" /f >/dev/null

# Opening writes back and registers, before the user does anything.
start_program Steward.exe
drive wait-window "$CAPTION" 30000 || fail "dialog 101 did not open"
[ "$(drive read-text "$CAPTION" 1001)" = 300 ] || fail "the field does not show the stored 300"
[ "$(stored_setting)" = 0x12c ] || fail "setting after opening: $(stored_setting)"
dump=$(integration_dump)
if [ "$dump" != "$(expected_integration)" ]; then
    diff <(expected_integration) <(echo "$dump") >&2 || true
    fail "the integration entries differ"
fi

# A second instance ends at once, without any box; the first dialog stays.
timeout 30 "$run_wine" "$work/Steward.exe" >/dev/null 2>&1 || fail "the second instance did not end by itself with 0"
if drive read-box 1000 >/dev/null 2>&1; then
    fail "the second instance showed a box"
fi
drive wait-window "$CAPTION" 1000 || fail "the first dialog is gone"

# OK stores the chosen value.
drive set-spin "$CAPTION" 1002 512
drive press "$CAPTION" IDOK
wait_program_end
[ "$(stored_setting)" = 0x200 ] || fail "setting after OK: $(stored_setting)"

# The icon that Explorer shows for start parts: Steward.exe,1 is group 105, index 0 group 102.
[ "$(drive icon-group "$(windows_path "$work/Steward.exe")" 1)" = 105 ] || fail "Steward.exe,1 is not group 105"
[ "$(drive icon-group "$(windows_path "$work/Steward.exe")" 0)" = 102 ] || fail "Steward.exe,0 is not group 102"

# "Deinstallieren": No keeps everything, Yes removes every entry.
start_program Steward.exe
drive wait-window "$CAPTION" 30000 || fail "dialog 101 did not open again"
drive press "$CAPTION" 1000
shown=$(drive read-box 20000) || fail "no confirmation box"
[ "$shown" = "Warnung"$'\n'"Sind Sie sicher, dass Sie alle Einträge aus der Windows-Registrierung entfernen möchten?" ] ||
    fail "confirmation shows \"$shown\""
drive press-box 7
drive wait-window "$CAPTION" 5000 || fail "the dialog closed after No"
[ "$(integration_dump)" = "$(expected_integration)" ] || fail "No changed the integration"
[ "$(stored_setting)" = 0x200 ] || fail "No changed the setting"

drive press "$CAPTION" 1000
drive read-box 20000 >/dev/null || fail "no confirmation box the second time"
drive press-box 6
expect_box "Information" "Die Registrierungseinträge wurden vollständig entfernt."
wait_program_end
[ -z "$(integration_dump)" ] || fail "entries left after the uninstall: $(integration_dump)"
if wine_reg query "$COMPANY\\Parcella" >/dev/null; then
    fail "the settings key is still there"
fi
wine_reg query "$COMPANY\\Another Product" >/dev/null || fail "another product's key was removed"
wine_reg query 'HKCR\*\shell' >/dev/null || fail "HKCR\\*\\shell was removed"
wine_reg delete "$COMPANY" /f >/dev/null || true

echo "PASS"

#!/usr/bin/env bash
# Steward.exe under Wine: opening its dialog writes the setting back and registers the ten entries
# of the Explorer integration with its folder (read back with Wine's reg); a second instance ends at
# once without a box; OK stores the value; index 1 of its icons is the start part icon (group 105);
# "Deinstallieren" answered with No keeps everything, with Yes removes every entry but another
# product's key.
source "$(dirname "${BASH_SOURCE[0]}")/lib_wine.sh" "$1"
source "$root/tests/e2e/lib_integration.sh"

CAPTION="Parcella Konfiguration"
COMPANY='HKLM\Software\KORVENHALL Software'
install_program Steward.exe
cd "$work"
folder="$(windows_path "$work")\\"

expect_entries() {
    expect_integration "$1" "${folder}Cleaver.exe" "${folder}Mender.exe" "${folder}Steward.exe" wine_reg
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
forget_company() { wine_reg delete "$COMPANY" /f >/dev/null; }
on_cleanup forget_company

# Opening writes back and registers, before the user does anything.
start Steward.exe
wait_window "$CAPTION"
expect_equal "$(read_text "$CAPTION" 1001)" 300 "the field"
expect_equal "$(stored_setting)" 0x12c "the setting after opening"
expect_entries "after opening"

# A second instance ends at once, without any box; the first dialog stays.
timeout 30 "$run_wine" "$work/Steward.exe" >/dev/null 2>&1 || fail "the second instance did not end by itself with 0"
if drive read-box 1000 >/dev/null 2>&1; then
    fail "the second instance showed a box"
fi
drive wait-window "$CAPTION" 1000 || fail "the first dialog is gone"

# OK stores the chosen value.
drive set-spin "$CAPTION" 1002 512
drive press "$CAPTION" IDOK
wait_end
expect_equal "$(stored_setting)" 0x200 "the setting after OK"

# The icon that Explorer shows for start parts: Steward.exe,1 is group 105, index 0 group 102.
expect_equal "$(drive icon-group "$(windows_path "$work/Steward.exe")" 1)" 105 "the icon group of Steward.exe,1"
expect_equal "$(drive icon-group "$(windows_path "$work/Steward.exe")" 0)" 102 "the icon group of Steward.exe,0"

# "Deinstallieren": No keeps everything, Yes removes every entry.
start Steward.exe
wait_window "$CAPTION"
drive press "$CAPTION" 1000
expect_equal "$(read_box)" "Warnung"$'\n'"Sind Sie sicher, dass Sie alle Einträge aus der Windows-Registrierung entfernen möchten?" \
    "the confirmation"
drive press-box 7
wait_window "$CAPTION" 5
expect_entries "after No"
expect_equal "$(stored_setting)" 0x200 "the setting after No"

drive press "$CAPTION" 1000
read_box >/dev/null
drive press-box 6
expect_box "Information" "Die Registrierungseinträge wurden vollständig entfernt."
wait_end
expect_equal "$(integration_listing wine_reg)" "" "the entries left after the uninstall"
! wine_reg query "$COMPANY\\Parcella" >/dev/null || fail "the settings key is still there"
wine_reg query "$COMPANY\\Another Product" >/dev/null || fail "another product's key was removed"
wine_reg query 'HKCR\*\shell' >/dev/null || fail "HKCR\\*\\shell was removed"

finish

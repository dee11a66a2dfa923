#!/usr/bin/env bash
# Mender.exe under Wine: joins a series that Cleaver.exe wrote back into the source byte for byte,
# and refuses a series with a missing part with its box, leaving a file of the target's name alone.
source "$(dirname "${BASH_SOURCE[0]}")/lib_wine.sh" "$1"

install_program Cleaver.exe
install_program Mender.exe
mkdir "$work/split here" "$work/join here"
make_source "$work/split here/film.bin" 950 7
split_with_cleaver "$work/split here/film.bin" 117 "Die Quelldatei von 950 Bytes Größe wurde erfolgreich aufgeteilt in:

10 Teildateien à 117 Bytes

Dauer der Aufteilung: 0 Minuten und [0-5][0-9] Sekunden"
cp "$work/split here/"film.bin.pz* "$work/join here/"

start Mender.exe "$(windows_path "$work/join here/film.bin.pz00000")"
expect_box_matching "Zusammenfassung" "Die 10 Teildateien wurden zusammengefügt in eine 950 Bytes große Datei.

Dauer der Zusammenfügung: 0 Minuten und [0-5][0-9] Sekunden"
wait_end
cmp "$work/split here/film.bin" "$work/join here/film.bin" || fail "the joined file differs from the source"

# Part 4 missing: the check stops there, and the file under the target's name keeps its contents.
rm "$work/join here/film.bin.pz00004"
echo "keep me" >"$work/join here/film.bin"
start Mender.exe "$(windows_path "$work/join here/film.bin.pz00000")"
expect_box "Fehler" "Fehler beim Öffnen von Teildatei 00004 aufgetreten."
wait_end
[ "$(cat "$work/join here/film.bin")" = "keep me" ] || fail "the refused series touched the existing file"

finish

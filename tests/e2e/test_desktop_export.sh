#!/usr/bin/env bash
# The desktop files that the layer exports from Steward's registration, checked with the desktop's
# own tools in a home of this test's own: while Steward's dialog is up, xdg-mime names the start
# parts' type (case-insensitive) and the Mender entry as its default, GLib agrees, every desktop file
# passes desktop-file-validate, the icons are the start part picture, and one registration cost one
# run of each database tool; the Mender entry launched on a start part (gio, with a terminal
# emulator stand-in that runs the command in tmux) joins the series byte for byte, and the Nautilus
# script starts Cleaver on a file; "Deinstallieren" leaves none of the files behind and the type is
# gone. xdg-mime runs its generic path (XDG_CURRENT_DESKTOP=X-Generic, no display or session bus):
# the type from shared-mime-info through mimetype(1), the default from mimeinfo.cache.
# Usage: bash test_desktop_export.sh BIN_DIR
set -uo pipefail

BIN=$(cd "$1" && pwd -P)
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
WORK=$(mktemp -d)
cd "$WORK" && WORK=$(pwd -P)
export LANG=C.UTF-8
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share XDG_CONFIG_HOME=$WORK/home/.config
unset PARCELLA_REGISTRY PARCELLA_REGISTRY_READONLY XDG_DATA_DIRS
export XDG_CURRENT_DESKTOP=X-Generic
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID \
    MATE_DESKTOP_SESSION_ID DESKTOP_SESSION XDG_SESSION_DESKTOP
DATA=$XDG_DATA_HOME
TYPE=application/x-parcella-parcellastartcleaver
MENDER_ENTRY=parcella-type.ParcellaStartCleaver.-26Teildateien_zusammenf-fcgen.desktop
CAPTION="Parcella Konfiguration"
SOCKET=parcella-desktop-$$

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
    local pane
    for pane in $(tm list-panes -a -F '#{pane_pid}' 2>/dev/null); do
        pkill -KILL -P "$pane" 2>/dev/null
    done
    tm kill-server 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

session=
fail() {
    echo "FAIL: $*" >&2
    [ -n "$session" ] && tm capture-pane -p -t "$session" >&2
    exit 1
}

# The database tools count their runs; a terminal emulator, under every name GLib looks for, runs
# its command in a tmux terminal of this test and notes the session's name.
TOOLS=$WORK/tools
mkdir -p "$TOOLS"
for tool in update-mime-database update-desktop-database; do
    real=$(command -v $tool) || fail "$tool is not installed"
    printf '#!/bin/sh\necho run >>%q\nexec %q "$@"\n' "$WORK/$tool.runs" "$real" >"$TOOLS/$tool"
done
cat >"$TOOLS/xterm" <<EOF
#!/bin/sh
case "\$1" in -e|-x|--) shift ;; esac
name=launch\$\$
tmux -L $SOCKET -f /dev/null new-session -d -s "\$name" -x 120 -y 40 -- \
    sh -c '"\$@"; echo \$? >"\$0.tmp"; mv "\$0.tmp" "\$0"' "$WORK/\$name.status" "\$@"
echo "\$name" >>"$WORK/launches"
EOF
chmod +x "$TOOLS"/*
for name in xdg-terminal-exec kgx gnome-terminal mate-terminal xfce4-terminal tilix konsole nxterm \
    color-xterm rxvt dtterm; do
    ln -s xterm "$TOOLS/$name"
done
export PATH=$TOOLS:$PATH

tm new-session -d -s keep -x 120 -y 40
tm set-option -g remain-on-exit on

screen() { tm capture-pane -p -t "$session"; }
keys() { tm send-keys -t "$session" "$@"; }
wait_screen() {
    local i
    for ((i = 0; i < 200; i++)); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    fail "not shown: $1"
}
expect_end() {
    local i file=$WORK/$session.status
    for ((i = 0; i < 200; i++)); do
        if [ -f "$file" ]; then
            [ "$(cat "$file")" = 0 ] || fail "$session ended with exit code $(cat "$file")"
            return 0
        fi
        sleep 0.05
    done
    fail "$session did not end"
}
# The session that the terminal stand-in opened last, once it is there.
last_launch() {
    local i
    for ((i = 0; i < 200; i++)); do
        if [ -s "$WORK/launches" ] && [ "$(wc -l <"$WORK/launches")" -ge "$1" ]; then
            session=$(tail -n 1 "$WORK/launches")
            return 0
        fi
        sleep 0.05
    done
    fail "no terminal was opened"
}
exported() { grep -rlF X-Parcella-Export "$DATA" | sed "s|^$DATA/||" | sort; }
runs() { cat "$WORK/$1.runs" 2>/dev/null | wc -l; }
query() { xdg-mime query "$@" 2>&1; }

# A series to join, under names a shell would misread (no double quote: the programs take their
# whole command line as the path with every double quote removed, as on Windows).
mkdir "$WORK/files" "$WORK/parts"
SOURCE="$WORK/files/film \$(id) 'y' & z;.bin"
python3 -c "import random, sys; random.seed(3); sys.stdout.buffer.write(random.randbytes(5000))" >"$SOURCE"
BASE="$WORK/parts/film \$(id) 'y' & z;.bin"
python3 "$HERE/lib_series.py" write "$SOURCE" 1000 "$BASE" || fail "cannot write the series"
START=$BASE.pz00000

# --- Steward registers the integration; the files are there while its dialog waits for the user.
session=steward
tm new-session -d -s "$session" -x 120 -y 40 -c "$BIN" -- sh -c '"$@"; echo $? >"$0.tmp"; mv "$0.tmp" "$0"' \
    "$WORK/$session.status" "$BIN/Steward"
wait_screen "$CAPTION"
for ((i = 0; i < 200 && $(runs update-desktop-database) < 1; i++)); do sleep 0.05; done
EXPECTED="applications/parcella-allfiles.Datei_splitten.desktop
applications/$MENDER_ENTRY
icons/hicolor/16x16/mimetypes/application-x-parcella-parcellastartcleaver.png
icons/hicolor/32x32/mimetypes/application-x-parcella-parcellastartcleaver.png
icons/hicolor/48x48/mimetypes/application-x-parcella-parcellastartcleaver.png
kio/servicemenus/parcella-allfiles.desktop
mime/packages/parcella-associations.xml
nautilus/scripts/Parcella/Datei splitten
nemo/scripts/Parcella/Datei splitten"
[ "$(exported)" = "$EXPECTED" ] || fail "exported files: $(exported)"
[ "$(runs update-mime-database) $(runs update-desktop-database)" = "1 1" ] ||
    fail "one registration ran the tools $(runs update-mime-database) and $(runs update-desktop-database) times"

cp "$START" "$WORK/FILM.PZ00000"
for file in "$START" "$WORK/FILM.PZ00000"; do
    [ "$(query filetype "$file")" = "$TYPE" ] || fail "xdg-mime: $file is $(query filetype "$file")"
done
[ "$(query default "$TYPE")" = "$MENDER_ENTRY" ] || fail "xdg-mime: the default is $(query default "$TYPE")"
grep -qF 'Exec=parcella-explorer' "$DATA/applications/$MENDER_ENTRY" &&
    fail "the entry does not name the program folder's parcella-explorer"
grep -qF "Exec=$BIN/parcella-explorer --verb \"&Teildateien_zusammenfügen\" %f" "$DATA/applications/$MENDER_ENTRY" ||
    fail "the Mender entry: $(cat "$DATA/applications/$MENDER_ENTRY")"
shown=$(gio mime "$TYPE")
[[ "$shown" == *"“$TYPE”: $MENDER_ENTRY"* ]] || fail "GLib: $shown"
shown=$(gio info -a standard::icon "$START")
[[ "$shown" == *"standard::icon: application-x-parcella-parcellastartcleaver,"* ]] || fail "GLib's icon: $shown"
while IFS= read -r entry; do
    result=$(desktop-file-validate "$DATA/$entry" 2>&1) && [ -z "$result" ] || fail "$entry: $result"
done < <(exported | grep '\.desktop$')

# The icons are the start part's picture: exact at 32 pixels, its size at 16 and 48.
python3 - "$HERE/../../tools" "$HERE/../../config/start_part.icon.txt" "$DATA/icons/hicolor" <<'EOF' ||
import struct, sys, zlib
sys.path.insert(0, sys.argv[1])
import make_icon
with open(sys.argv[2], encoding="utf-8") as picture:
    palette, transparent, rows = make_icon.parse_picture(picture.read(), "start part")

def png_pixels(path):
    data, at, chunks = open(path, "rb").read(), 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert (depth, colour) == (8, 6), path
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = width * 4 + 1
    assert all(raw[y * stride] == 0 for y in range(height)), "rows with a filter"
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]

for size in (16, 32, 48):
    width, height, pixels = png_pixels(f"{sys.argv[3]}/{size}x{size}/mimetypes/application-x-parcella-parcellastartcleaver.png")
    assert (width, height) == (size, size), (size, width, height)
    if size == 32:
        for y, row in enumerate(rows):
            for x, index in enumerate(row):
                expected = (0, 0, 0, 0) if index == transparent else palette[index] + (255,)
                got = tuple(pixels[y][4 * x:4 * x + 4])
                assert got == expected or (index == transparent and got[3] == 0), (x, y, got, expected)
EOF
    fail "the icons are not the start part's picture"

# --- The Mender entry on the start part, as a launcher runs it: the series is joined.
gio launch "$DATA/applications/$MENDER_ENTRY" "$START" || fail "gio launch failed"
last_launch 1
wait_screen "Zusammenfassung"
keys Enter
expect_end
cmp -s "$SOURCE" "$BASE" || fail "the joined file differs from the source"

# --- The Nautilus script on a file, by its name in its folder, as Nautilus runs it: Cleaver asks.
(cd "$WORK/files" && "$DATA/nautilus/scripts/Parcella/Datei splitten" "$(basename "$SOURCE")") || fail "the script failed"
last_launch 2
wait_screen "Parcella - Aufteilungseinstellungen"
keys Escape
expect_end

# --- "Deinstallieren": the files go before the information box is closed, the type with them.
session=steward
keys Tab Tab Tab Space
wait_screen "Sind Sie sicher"
keys BTab Space
wait_screen "Die Registrierungseinträge wurden vollständig entfernt."
for ((i = 0; i < 200 && $(runs update-desktop-database) < 2; i++)); do sleep 0.05; done
[ -z "$(exported)" ] || fail "left behind: $(exported)"
[ "$(runs update-mime-database) $(runs update-desktop-database)" = "2 2" ] ||
    fail "the removal ran the tools $(runs update-mime-database) and $(runs update-desktop-database) times in all"
[ "$(query filetype "$START")" != "$TYPE" ] || fail "the type is still known"
[ -z "$(query default "$TYPE")" ] || fail "a default is left: $(query default "$TYPE")"
keys Enter
expect_end
# Nothing but the store, the export's lock and the databases the tools keep.
LEFT=$(cd "$DATA" && find . -type f ! -path './mime/*' ! -name mimeinfo.cache | sort)
[ "$LEFT" = "./parcella/desktop-export.lock
./parcella/registry.db" ] || fail "files left in the data folder: $LEFT"
[ -z "$(find "$DATA/mime/packages" -type f)" ] || fail "a MIME package is left"
echo "desktop export: all checks passed"

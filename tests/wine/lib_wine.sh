# Shared helpers of the Windows end-to-end tests, sourced by tests/wine/test_*.sh with the build
# folder as $1: the Wine environment, a private work folder holding copies of the programs (so the
# driver can tell their windows from those of anything else under the same Wine server), starting a
# program in the background, the driver, and comparisons that say what differed.
set -euo pipefail

wine_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$wine_here/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
run_wine=$wine_here/run-under-wine
driver_exe=$build/tests/wine_driver.exe
series=$root/tests/e2e/lib_series.py

# The registry view of the programs under test: a 64-bit build sees the 64-bit view, which Wine's
# reg reaches only with /reg:64 (its default is the 32-bit one).
reg_view=/reg:32
if [ "$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(4096); o=struct.unpack_from("<I",d,0x3c)[0]; print(hex(struct.unpack_from("<H",d,o+4)[0]))' "$build/bin/Steward.exe")" = 0x8664 ]; then
    reg_view=/reg:64
fi

work=$(mktemp -d /tmp/parcella-wine-XXXXXX)
xvfb_pid=
program_pid=
program_image=

cleanup() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# One X display for every window of the run: the caller's, else a private one.
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 150 199); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
            xvfb_pid=$!
            export DISPLAY=":$n"
            break
        fi
    done
    sleep 1
fi

# The Windows name of a Linux path, as Wine's Z: drive shows it.
windows_path() {
    local path=$1
    printf 'Z:%s' "${path//\//\\}"
}

# Copies the program into the work folder, so that its image path is this test's own.
install_program() {
    cp "$build/bin/$1" "$work/$1"
}

# start_program NAME.exe ARGUMENT...: runs the copy in the background; the driver then sees only its
# windows. Wine builds the command line from the arguments, quoting one that holds a blank.
start_program() {
    local name=$1
    shift
    program_image=$(windows_path "$work/$name")
    "$run_wine" "$work/$name" "$@" >"$work/$name.log" 2>&1 &
    program_pid=$!
}

# Waits for the program to end by itself (every box closed); fails after the given seconds.
wait_program_end() {
    local seconds=${1:-30}
    local waited=0
    while kill -0 "$program_pid" 2>/dev/null; do
        if [ "$waited" -ge $((seconds * 10)) ]; then
            fail "the program is still running after $seconds s"
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$program_pid" || fail "the program ended with exit code $?"
    program_pid=
}

drive() {
    "$run_wine" "$driver_exe" -p "$program_image" "$@"
}

# expect_box "CAPTION" "TEXT": a message box with exactly this caption and text is shown; it is closed.
expect_box() {
    local shown
    shown=$(drive read-box 20000) || fail "no message box; expected \"$1\": \"$2\""
    [ "$shown" = "$1"$'\n'"$2" ] || fail "box shows \"$shown\", expected \"$1\" / \"$2\""
    drive press-box IDOK
}

# expect_box_matching "CAPTION" REGEX: as expect_box, the text matched as a whole against REGEX.
expect_box_matching() {
    local shown
    shown=$(drive read-box 20000) || fail "no message box; expected \"$1\": /$2/"
    [[ "$shown" =~ ^"$1"$'\n'$2$ ]] || fail "box shows \"$shown\", expected \"$1\" / /$2/"
    drive press-box IDOK
}

# Source bytes that differ in every slice: a fixed pseudo-random sequence of the given length.
make_source() {
    python3 -c "import random, sys; random.seed(int(sys.argv[2])); sys.stdout.buffer.write(random.randbytes(int(sys.argv[1])))" "$2" "${3:-1}" >"$1"
}

PART_SIZE_DIALOG="Parcella - Aufteilungseinstellungen"

# Sets the four spinners of the part size dialog to the given part size.
set_part_size() {
    local size=$1
    drive set-spin "$PART_SIZE_DIALOG" 1004 $((size & 1023))
    drive set-spin "$PART_SIZE_DIALOG" 1005 $(((size >> 10) & 1023))
    drive set-spin "$PART_SIZE_DIALOG" 1006 $(((size >> 20) & 1023))
    drive set-spin "$PART_SIZE_DIALOG" 1007 $((size >> 30))
}

# split_with_cleaver SOURCE PARTSIZE SUMMARY_REGEX: a whole split by Cleaver.exe, up to its summary.
split_with_cleaver() {
    start_program Cleaver.exe "$(windows_path "$1")"
    drive wait-window "$PART_SIZE_DIALOG" 30000 || fail "the part size dialog did not open"
    set_part_size "$2"
    drive press "$PART_SIZE_DIALOG" IDOK
    expect_box_matching "Zusammenfassung" "$3"
    wait_program_end
}

#!/usr/bin/env bash
# Installs what is needed, builds all four presets and runs every test: natively, under the
# sanitizers, and the Windows builds under Wine (i686 and x64) on a virtual X display. Presets named
# as arguments (./tools/test-all.sh linux) or in PARCELLA_PRESETS are the only ones built and tested.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source "$root/tests/wine/lib_display.sh"

all_presets=(linux linux-asan windows-i686 windows-x64)
if [ $# -gt 0 ]; then
    presets=("$@")
else
    presets=(${PARCELLA_PRESETS:-${all_presets[*]}})
fi
for preset in "${presets[@]}"; do
    [[ " ${all_presets[*]} " == *" $preset "* ]] || {
        echo "test-all: no preset $preset (the presets: ${all_presets[*]})" >&2
        exit 2
    }
done

"$root/tools/setup.sh"

jobs=$(nproc)

# What the run started ends with it, also when it is stopped: the X display, and the Wine server of
# the project's prefix.
display_pid=
end_run() {
    [ -z "$display_pid" ] || kill "$display_pid" 2>/dev/null || true
    if [ -d "$root/build/wine-prefix" ] && command -v wineserver >/dev/null; then
        WINEPREFIX=$root/build/wine-prefix wineserver -k 2>/dev/null || true
    fi
}
trap end_run EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

for preset in "${presets[@]}"; do
    echo "== build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

# One X display for every Windows test that opens a window.
if [ -z "${DISPLAY:-}" ] && [[ " ${presets[*]} " == *" windows-"* ]]; then
    start_display
fi

failed=()
for preset in "${presets[@]}"; do
    echo "== test $preset"
    if ! ctest --preset "$preset" -j "$jobs"; then
        failed+=("$preset")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "test-all: FAILED in ${failed[*]}" >&2
    exit 1
fi
echo "test-all: every test passed"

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
# The sources as .clang-format says, before anything is built.
"$root/tools/check-format.sh"

jobs=$(nproc)

# What the run started ends with it, also when it is stopped: the X display, and the Wine server of
# the project's prefix.
display_pid=
streams=()
end_run() {
    [ ${#streams[@]} -eq 0 ] || kill "${streams[@]}" 2>/dev/null || true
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

# The presets' tests run side by side, each stream into a log of its own that is shown when the
# stream ends: each Linux preset alone, the Windows presets one after the other, since they share
# the Wine prefix (its registry and program folders). On fewer than four processors they run one
# after the other. A preset that fails is named in the verdict file.
run_stream() {
    local preset
    for preset in "$@"; do
        echo "== test $preset"
        ctest --preset "$preset" -j "$jobs" || echo "$preset" >>"$verdicts"
    done
}
verdicts=$(mktemp)
if [ "$jobs" -lt 4 ]; then
    # With few processors the streams would only take turns: the presets one after the other.
    run_stream "${presets[@]}"
else
    windows=()
    declare -A stream_log
    declare -a stream_name
    for preset in "${presets[@]}"; do
        case $preset in
        windows-*) windows+=("$preset") ;;
        *)
            stream_log[$preset]=$root/build/test-$preset.log
            run_stream "$preset" >"${stream_log[$preset]}" 2>&1 &
            streams+=($!)
            stream_name[$!]=$preset
            ;;
        esac
    done
    if [ ${#windows[@]} -gt 0 ]; then
        stream_log[windows]=$root/build/test-windows.log
        run_stream "${windows[@]}" >"${stream_log[windows]}" 2>&1 &
        streams+=($!)
        stream_name[$!]=windows
    fi
    echo "== testing ${presets[*]} side by side (logs: build/test-*.log)"
    while [ ${#streams[@]} -gt 0 ]; do
        wait -n -p ended "${streams[@]}" || true
        cat "${stream_log[${stream_name[$ended]}]}"
        remaining=()
        for pid in "${streams[@]}"; do
            [ "$pid" = "$ended" ] || remaining+=("$pid")
        done
        streams=("${remaining[@]}")
    done
fi
mapfile -t failed <"$verdicts"
rm -f "$verdicts"

if [ ${#failed[@]} -gt 0 ]; then
    echo "test-all: FAILED in ${failed[*]}" >&2
    exit 1
fi
echo "test-all: every test passed"

#!/usr/bin/env bash
# Installs what is needed, builds all four presets and runs every test: natively, under the
# sanitizers, and the Windows builds under Wine (i686 and x64) on a virtual X display.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/tools/setup.sh"

presets=(${PARCELLA_PRESETS:-linux linux-asan windows-i686 windows-x64})
jobs=$(nproc)

for preset in "${presets[@]}"; do
    echo "== build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

# One X display for every Windows test that opens a window.
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=$n; break; }
    done
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=":$display"
    sleep 1
fi

failed=()
for preset in "${presets[@]}"; do
    echo "== test $preset"
    if ! ctest --preset "$preset" -j "$jobs" --timeout 300; then
        failed+=("$preset")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "test-all: FAILED in ${failed[*]}" >&2
    exit 1
fi
echo "test-all: every test passed"

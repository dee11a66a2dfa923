#!/usr/bin/env bash
# Sets everything up and runs the main job: installs the packages, builds the Linux programs and
# splits FILE with Cleaver in this terminal (without FILE: a 950-byte demo file in build/demo).
# Mender joins the series again: build/linux/bin/Mender FILE.pz00000
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/tools/setup.sh"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)"

file=${1:-}
if [ -z "$file" ]; then
    mkdir -p build/demo
    file=$root/build/demo/demo.bin
    head -c 950 /dev/urandom >"$file"
    echo "quickstart: no file given; splitting the demo file $file"
fi
exec "$root/build/linux/bin/Cleaver" "$file"

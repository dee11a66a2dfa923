#!/usr/bin/env bash
# Sets everything up and runs the main job: installs the packages, builds the Linux programs and
# splits FILE with Cleaver in this terminal (without FILE: a demo file of 2.5 MiB in build/demo).
# Afterwards it says where the parts are and the command that joins them again.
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
    head -c 2621440 /dev/urandom >"$file"
    rm -f "$file".pz*
    echo "quickstart: no file given; splitting the demo file $file (2621440 bytes)."
    echo "quickstart: in the dialog, choose parts of 1 megabyte: Tab twice (to Megabytes), Up once, Enter."
fi
"$root/build/linux/bin/Cleaver" "$file"

if [ -e "$file.pz00000" ]; then
    parts=("$file".pz[0-9][0-9][0-9][0-9][0-9])
    echo "quickstart: the ${#parts[@]} parts lie beside the file: ${parts[0]} to ${parts[-1]}"
    echo "quickstart: join them again (into $file) with:"
    printf '  %q %q\n' "$root/build/linux/bin/Mender" "$file.pz00000"
else
    echo "quickstart: no parts were written."
fi

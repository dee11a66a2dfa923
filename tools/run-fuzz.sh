#!/usr/bin/env bash
# Fuzzes the part header check for SECONDS (default 60): builds the fuzz preset (clang with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) in build/fuzz and runs its target on a corpus that
# starts from a few sound parts. Not part of the test suite. Usage: tools/run-fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out=$root/build/fuzz
mkdir -p "$out/corpus"

# Seeds: a smallest start part, a full further part and a last part of the 950-byte series.
python3 - "$out/corpus" <<'PY'
import struct, sys, os
def part(marker, size, index, source):
    return struct.pack("<BIIQ", marker, size, index, source) + bytes(range(size - 17))
seeds = {"start18": part(0x2C, 18, 0, 19), "further117": part(0xD7, 117, 1, 950),
         "last67": part(0xD7, 67, 9, 950)}
for name, data in seeds.items():
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(data)
PY

cd "$out"
exec ./bin/part_header_fuzz -max_total_time="$seconds" -max_len=512 -print_final_stats=1 corpus

#!/usr/bin/env bash
# Fuzzes the part header check for SECONDS (default 60): builds the libFuzzer target with clang and
# AddressSanitizer/UndefinedBehaviorSanitizer in build/fuzz and runs it on a corpus that starts from
# a few sound parts. Not part of the test suite. Usage: tools/run-fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
out=$root/build/fuzz
mkdir -p "$out/corpus"

# The check and the layer's file service are all the target needs; clang cannot take the project's
# Windows-1252 execution character set, and these sources carry no texts.
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/common" -I"$root/assemble" -I"$root/platform/include" \
    "$root/tests/fuzz/part_header_fuzz.cpp" "$root/assemble/part_header_check.cpp" \
    "$root"/platform/core/*.cpp "$root"/platform/files/*.cpp "$root/platform/threads/last_error.cpp" \
    -o "$out/part_header_fuzz" -lpthread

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
exec ./part_header_fuzz -max_total_time="$seconds" -max_len=512 -print_final_stats=1 corpus

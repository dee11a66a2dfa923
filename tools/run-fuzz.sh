#!/usr/bin/env bash
# Fuzzes the part header check for SECONDS (default 60): builds the fuzz preset (clang with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) in build/fuzz and runs its target on a corpus that
# starts from the checked-in one. Not part of the test suite. Usage: tools/run-fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out=$root/build/fuzz
# The corpus starts from the checked-in one (sound parts and refused headers), which ctest runs
# once in every Linux build; what the fuzzer finds stays in the build folder.
mkdir -p "$out/corpus"
cp -n "$root/tests/fuzz/corpus/"* "$out/corpus/"

cd "$out"
exec ./tests/part_header_fuzz -max_total_time="$seconds" -max_len=512 -print_final_stats=1 corpus

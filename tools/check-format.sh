#!/usr/bin/env bash
# Checks that every C++ source of the project is formatted as .clang-format says; with --fix, formats
# them. The version is pinned (Debian 12's clang-format 14): another version formats some lines
# differently.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || true)
if [ -z "$format" ]; then
    echo "check-format: clang-format-14 is not installed (tools/setup.sh installs it)" >&2
    exit 2
fi
mapfile -t sources < <(find assemble bench common config packaging platform split tests tools \
    -name build -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sort)
if [ "${1:-}" = --fix ]; then
    "$format" -i "${sources[@]}"
else
    "$format" --dry-run -Werror "${sources[@]}"
fi

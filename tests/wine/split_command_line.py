#!/usr/bin/env python3
"""Splits a command line by the Windows rules, as CreateProcess and the C run time read it, and
prints its parts, each ended by a zero byte: the program's name (up to the closing quote, or up to
the first blank), then the arguments (separated by blanks outside quotes; 2n backslashes before a
quote stand for n backslashes, 2n + 1 for n and a literal quote).

Usage: split_command_line.py COMMAND_LINE
"""

import sys


def split(line):
    line = line.lstrip(" \t")
    if line.startswith('"'):
        end = line.find('"', 1)
        end = len(line) if end < 0 else end
        program = line[1:end]
    else:
        end = len(line.split()[0]) if line.strip() else 0
        program = line[:end]
    arguments, current, quoted, backslashes = [], None, False, 0
    for c in line[end + 1:] + " ":
        if c == "\\":
            backslashes += 1
            continue
        if c == '"':
            current = (current or "") + "\\" * (backslashes // 2) + ('"' if backslashes % 2 else "")
            if backslashes % 2 == 0:
                quoted = not quoted
        else:
            if backslashes:
                current = (current or "") + "\\" * backslashes
            if c in " \t" and not quoted:
                if current is not None:
                    arguments.append(current)
                current = None
            else:
                current = (current or "") + c
        backslashes = 0
    return [program] + arguments


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.stdout.write("".join(part + "\0" for part in split(sys.argv[1])))

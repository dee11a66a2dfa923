#!/usr/bin/env python3
"""Part series for the end-to-end tests, computed independently of the programs.

  lib_series.py check SOURCE PARTSIZE [BASE]   the parts BASE.pz00000 .. (BASE defaults to SOURCE) are
                                               exactly what a split of SOURCE into PARTSIZE-byte parts
                                               writes, and no part numbered n or above exists
  lib_series.py begun SOURCE PARTSIZE [BASE]   the parts that exist are the first k of that series, each
                                               complete, and nothing else beside them has BASE's name;
                                               prints k
  lib_series.py header MARKER FILESIZE INDEX SOURCESIZE
                                               prints the 17 header bytes as hex pairs
  lib_series.py write SOURCE PARTSIZE BASE     writes that series under BASE (for crafting broken ones)

Sparse sources are compared in chunks, so a source of several GiB costs no more memory than a small one.
"""
import os
import struct
import sys

START_MARKER = 0x2C
NEXT_MARKER = 0xD7
HEADER_SIZE = 17
CHUNK = 16 << 20


def header(marker, file_size, index, source_size):
    return struct.pack("<BIIQ", marker, file_size, index, source_size)


def layout(source_size, part_size):
    """(index, file size) of every part, by the remaining-size rule."""
    data = part_size - HEADER_SIZE
    remaining = source_size
    index = 0
    while remaining > 0:
        size = data if remaining > data else remaining
        yield index, size + HEADER_SIZE
        remaining -= size
        index += 1


def part_name(base, index):
    return "%s.pz%05d" % (base, index)


def same_bytes(left, right, count):
    while count > 0:
        step = min(CHUNK, count)
        if left.read(step) != right.read(step):
            return False
        count -= step
    return True


def part_problem(name, index, file_size, source_size, data):
    """What differs between the part file and part index of the series (data at its slice), or None."""
    if os.path.getsize(name) != file_size:
        return "%s has %d bytes, expected %d" % (name, os.path.getsize(name), file_size)
    marker = START_MARKER if index == 0 else NEXT_MARKER
    with open(name, "rb") as part:
        found = part.read(HEADER_SIZE)
        expected = header(marker, file_size, index, source_size)
        if found != expected:
            return "%s header %s, expected %s" % (name, found.hex(" "), expected.hex(" "))
        if not same_bytes(part, data, file_size - HEADER_SIZE):
            return "%s carries other data than the source" % name
    return None


def check(source, part_size, base):
    source_size = os.path.getsize(source)
    count = 0
    with open(source, "rb") as data:
        for index, file_size in layout(source_size, part_size):
            name = part_name(base, index)
            if not os.path.exists(name):
                return "%s is missing" % name
            problem = part_problem(name, index, file_size, source_size, data)
            if problem:
                return problem
            count = index + 1
    if os.path.exists(part_name(base, count)):
        return "%s exists beyond the series of %d parts" % (part_name(base, count), count)
    return None


def begun(source, part_size, base):
    """(k, None) when parts 0 .. k-1 of the series are there, complete, and nothing else of BASE's name
    is but, beside the whole series, its checksum file; (k, problem) otherwise."""
    source_size = os.path.getsize(source)
    count = 0
    parts = list(layout(source_size, part_size))
    with open(source, "rb") as data:
        for index, file_size in parts:
            name = part_name(base, index)
            if not os.path.exists(name):
                break
            problem = part_problem(name, index, file_size, source_size, data)
            if problem:
                return count, problem
            count = index + 1
    folder, prefix = os.path.split(os.path.abspath(base))
    expected = {os.path.basename(part_name(base, index)) for index in range(count)}
    if count == len(parts):
        expected.add(os.path.basename(base) + ".pz.sha256")
    for name in os.listdir(folder):
        if name.startswith(prefix) and name != prefix and name not in expected:
            return count, "%s is there beside the %d complete parts" % (name, count)
    return count, None


def write(source, part_size, base):
    source_size = os.path.getsize(source)
    with open(source, "rb") as data:
        for index, file_size in layout(source_size, part_size):
            marker = START_MARKER if index == 0 else NEXT_MARKER
            with open(part_name(base, index), "wb") as part:
                part.write(header(marker, file_size, index, source_size))
                part.write(data.read(file_size - HEADER_SIZE))


def main(argv):
    if len(argv) >= 4 and argv[1] == "check":
        problem = check(argv[2], int(argv[3]), argv[4] if len(argv) > 4 else argv[2])
        if problem:
            print("series: " + problem, file=sys.stderr)
            return 1
        return 0
    if len(argv) >= 4 and argv[1] == "begun":
        count, problem = begun(argv[2], int(argv[3]), argv[4] if len(argv) > 4 else argv[2])
        if problem:
            print("series: " + problem, file=sys.stderr)
            return 1
        print(count)
        return 0
    if len(argv) == 6 and argv[1] == "header":
        print(header(*(int(value, 0) for value in argv[2:])).hex(" "))
        return 0
    if len(argv) == 5 and argv[1] == "write":
        write(argv[2], int(argv[3]), argv[4])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

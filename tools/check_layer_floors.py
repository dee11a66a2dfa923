#!/usr/bin/env python3
"""Fails when a part of the platform layer uses a part that it does not link, directly or through the
parts it links: a symbol that its archive needs and another part's archive defines, or an include of a
file in another part's folder by its relative path (which the include folders cannot keep out).

Each part comes as NAME=ARCHIVE=LINKS, LINKS the comma-separated parts it links, as declared with
parcella_layer_part; the part's sources are in the folder NAME below --folder.
"""

import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def symbols(nm, archive, undefined):
    """The external symbols that the archive's objects define (strong ones only: inline functions
    and templates are defined weakly wherever they are used) or need."""
    options = ["--undefined-only"] if undefined else ["--defined-only", "--extern-only"]
    listing = subprocess.run([nm, "--format=posix"] + options + [archive], capture_output=True, text=True, check=True)
    found = set()
    for line in listing.stdout.splitlines():
        fields = line.split()
        if len(fields) < 2 or fields[0].endswith(":") or line.endswith(":"):
            continue
        name, kind = fields[0], fields[1]
        if undefined and kind == "U" or not undefined and kind in "TDBRGS":
            found.add(name)
    return found


def readable(symbol):
    """The symbol as the source spells it, where c++filt is there to say."""
    try:
        return subprocess.run(["c++filt", symbol], capture_output=True, text=True, check=True).stdout.strip()
    except OSError:
        return symbol


def reachable(part, links):
    """The part and every part below it that it links, directly or through others."""
    seen = {part}
    waiting = [part]
    while waiting:
        for lower in links[waiting.pop()]:
            if lower not in seen:
                seen.add(lower)
                waiting.append(lower)
    return seen


def crossing_includes(folder, part):
    """Includes in the part's folder that name a file of another part's folder by its relative path."""
    own = os.path.realpath(os.path.join(folder, part))
    found = []
    for directory, _, names in os.walk(own):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8") as source:
                text = source.read()
            for included in INCLUDE.findall(text):
                target = os.path.realpath(os.path.join(directory, included))
                if os.path.exists(target) and os.path.commonpath([own, target]) != own:
                    found.append(f"{os.path.relpath(path, folder)} includes {included}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--folder", required=True, help="the layer's source folder")
    parser.add_argument("parts", nargs="+", metavar="NAME=ARCHIVE=LINKS")
    arguments = parser.parse_args()

    archives, links = {}, {}
    for declared in arguments.parts:
        name, archive, linked = declared.split("=")
        archives[name] = archive
        links[name] = [lower for lower in linked.split(",") if lower]
    defined = {name: symbols(arguments.nm, archive, False) for name, archive in archives.items()}

    problems = []
    for name, archive in archives.items():
        allowed = reachable(name, links)
        for symbol in sorted(symbols(arguments.nm, archive, True)):
            owners = sorted(other for other in archives if symbol in defined[other])
            if owners and not any(owner in allowed for owner in owners):
                problems.append(f"{name} uses {readable(symbol)} of {', '.join(owners)}, which it does not link")
        problems += [f"{name}: {crossing}" for crossing in crossing_includes(arguments.folder, name)]
    for problem in problems:
        print(f"layer floors: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Builds a Windows .ico file from a text picture.

The picture file holds a palette block and a picture block:

    # comment lines start with '#'
    palette
    .  000000  transparent
    k  000000
    w  FFFFFF
    picture
    ................................    (32 lines of 32 letters)

Each palette line names one letter and its colour as RRGGBB; at most 16 letters, numbered in the
order given. The letter marked "transparent" (at most one, its colour 000000) is left out by the
icon's mask. The result holds one 32 x 32 image with 16 colours: ICONDIR, one ICONDIRENTRY, and the
image as BITMAPINFOHEADER (height doubled for the mask), palette, colour bitmap and mask, both
bottom-up.

Usage: make_icon.py PICTURE.icon.txt OUT.ico
"""

import struct
import sys

SIZE = 32
COLOURS = 16


class PictureError(Exception):
    pass


def parse_picture(text, name):
    """Returns (palette as list of (r, g, b), transparent index or None, rows of palette indices)."""
    letters = {}
    palette = []
    transparent = None
    rows = []
    section = None
    for number, raw in enumerate(text.splitlines(), 1):
        where = f"{name}:{number}"
        line = raw.rstrip()
        if section != "picture" and (not line.strip() or line.lstrip().startswith("#")):
            continue
        if line in ("palette", "picture"):
            section = line
            continue
        if section == "palette":
            fields = line.split()
            if len(fields) not in (2, 3) or len(fields[0]) != 1:
                raise PictureError(f"{where}: palette line must be: LETTER RRGGBB [transparent]")
            letter, colour = fields[0], fields[1]
            if letter in letters:
                raise PictureError(f"{where}: letter '{letter}' is already in the palette")
            if len(colour) != 6 or any(c not in "0123456789abcdefABCDEF" for c in colour):
                raise PictureError(f"{where}: colour '{colour}' is not RRGGBB")
            if len(palette) == COLOURS:
                raise PictureError(f"{where}: more than {COLOURS} colours")
            rgb = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
            if len(fields) == 3:
                if fields[2] != "transparent":
                    raise PictureError(f"{where}: unknown word '{fields[2]}'")
                if transparent is not None:
                    raise PictureError(f"{where}: only one letter can be transparent")
                if rgb != (0, 0, 0):
                    raise PictureError(f"{where}: the transparent letter's colour must be 000000")
                transparent = len(palette)
            letters[letter] = len(palette)
            palette.append(rgb)
        elif section == "picture":
            if len(rows) == SIZE:
                if line.strip():
                    raise PictureError(f"{where}: more than {SIZE} picture lines")
                continue
            if len(line) != SIZE:
                raise PictureError(f"{where}: picture line has {len(line)} letters, needs {SIZE}")
            row = []
            for letter in line:
                if letter not in letters:
                    raise PictureError(f"{where}: letter '{letter}' is not in the palette")
                row.append(letters[letter])
            rows.append(row)
        else:
            raise PictureError(f"{where}: expected 'palette' or 'picture'")
    if not palette:
        raise PictureError(f"{name}: no palette")
    if len(rows) != SIZE:
        raise PictureError(f"{name}: the picture has {len(rows)} lines, needs {SIZE}")
    return palette, transparent, rows


def icon_bytes(palette, transparent, rows):
    colour_rows = []
    mask_rows = []
    for row in reversed(rows):  # bitmaps are stored bottom-up
        colour_rows.append(bytes((row[i] << 4) | row[i + 1] for i in range(0, SIZE, 2)))
        bits = 0
        for index in row:
            bits = (bits << 1) | (1 if index == transparent else 0)
        mask_rows.append(bits.to_bytes(SIZE // 8, "big"))  # 4 bytes: already a 32-bit row
    colour_bitmap = b"".join(colour_rows)
    mask = b"".join(mask_rows)
    entries = list(palette) + [(0, 0, 0)] * (COLOURS - len(palette))
    colour_table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in entries)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(colour_bitmap) + len(mask), 0, 0, COLOURS, 0)
    image = header + colour_table + colour_bitmap + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, COLOURS, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main(argv):
    if len(argv) != 3:
        print("usage: make_icon.py PICTURE.icon.txt OUT.ico", file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as source:
            text = source.read()
        data = icon_bytes(*parse_picture(text, argv[1]))
    except (OSError, UnicodeDecodeError, PictureError) as error:
        print(f"make_icon: {error}", file=sys.stderr)
        return 1
    with open(argv[2], "wb") as out:
        out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

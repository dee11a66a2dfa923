#!/usr/bin/env python3
"""Reads a message box off a terminal screen that the presenter drew (tmux capture-pane -p).

  lib_screen.py box CAPTION < SCREEN    prints the caption, a line break and the box's text, line by
                                        line as shown, without the frame, the buttons or the margins;
                                        exit code 1 when no box with this caption is on the screen
  lib_screen.py shows-box CAPTION TEXT < SCREEN
                                        exit code 0 when the box with this caption shows TEXT whole:
                                        each of its lines, broken at blanks where the box is too
                                        narrow for it, and nothing else

A box is drawn as a frame whose top row holds the caption right after the left corner column; the
text lines and the button row lie between the side borders. The box is the topmost window, so the
frame is whole even where it lies over a dialog.
"""
import re
import sys

SIDE = "│"
BOTTOM_LEFT = "└"
BOTTOM_RIGHT = "┘"
BUTTON_ROW = re.compile(r"^(\s*[<\[] [^<>\[\]]+ [>\]])+\s*$")


def find_box(rows, caption):
    for top, row in enumerate(rows):
        start = row.find(caption)
        while start > 0:
            left = start - 1
            below = rows[top + 1] if top + 1 < len(rows) else ""
            if len(below) > left and below[left] == SIDE:
                return top, left
            start = row.find(caption, start + 1)
    return None


def box_text(rows, top, left):
    bottom = top + 1
    while bottom < len(rows) and len(rows[bottom]) > left and rows[bottom][left] == SIDE:
        bottom += 1
    if bottom >= len(rows) or len(rows[bottom]) <= left or rows[bottom][left] != BOTTOM_LEFT:
        return None
    right = rows[bottom].find(BOTTOM_RIGHT, left)
    if right < 0:
        return None
    lines = [row[left + 1:right].strip() for row in rows[top + 1:bottom]]
    lines = [line for line in lines if not BUTTON_ROW.match(line)]
    while lines and lines[0] == "":
        lines.pop(0)
    while lines and lines[-1] == "":
        lines.pop()
    return "\n".join(lines)


def wraps_to(shown, text):
    """Whether the shown lines are the text's lines, each broken at blanks into one or more."""
    lines = shown.split("\n")
    at = 0
    for line in text.split("\n"):
        if line == "":
            if at >= len(lines) or lines[at] != "":
                return False
            at += 1
            continue
        joined = None
        while joined != line:
            if at >= len(lines):
                return False
            joined = lines[at] if joined is None else joined + " " + lines[at]
            at += 1
            if joined != line and not line.startswith(joined + " "):
                return False
    return at == len(lines)


def main(argv):
    if len(argv) == 3 and argv[1] == "box":
        caption, text = argv[2], None
    elif len(argv) == 4 and argv[1] == "shows-box":
        caption, text = argv[2], argv[3]
    else:
        print(__doc__, file=sys.stderr)
        return 2
    rows = sys.stdin.read().split("\n")
    found = find_box(rows, caption)
    if found is None:
        return 1
    shown = box_text(rows, *found)
    if shown is None:
        return 1
    if text is not None:
        return 0 if wraps_to(shown, text) else 1
    sys.stdout.write(caption + "\n" + shown + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

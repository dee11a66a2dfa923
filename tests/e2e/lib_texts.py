#!/usr/bin/env python3
"""The texts that the three programs show, read from their own .rc files and sources, for the
terminal layout test: what it finds on the screen is what the programs would show, not a copy.

  lib_texts.py dialog RC ID INCLUDE...   the texts of dialog ID in the .rc file, one a line, each
                                         after its kind and a tab: caption, text (a label or a group
                                         box), button, default (the default button)
  lib_texts.py boxes                     every message box of the programs' code: its caption, its
                                         buttons (ok or yesno) and its text, each field ended by NUL;
                                         the numbers of a format as wide as their types allow
  lib_texts.py reports                   the workers' progress reports: the status format and the
                                         title format, each ended by NUL

A box's caption and buttons come from the call that shows it: ShowError and its kin name their
caption, ShowMessageBox (and MessageBoxA, which it calls) passes it; a text formatted into a buffer
(FormatText, wsprintfA) is shown by the next box call that passes that buffer.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import rc_to_layer  # noqa: E402

PROGRAM_FOLDERS = ["common", "split", "assemble", "config"]

# The box calls whose name gives the caption.
CAPTION_OF_CALL = {
    "ShowError": "Fehler", "ShowErrorOwned": "Fehler", "ShowDialogError": "Fehler",
    "ShowFailure": "Fehler", "ShowWarning": "Warnung", "ShowWarningOwned": "Warnung",
    "ShowInfo": "Information",
}
# Calls that pass the caption, in MessageBoxA's order of arguments.
CAPTION_PASSING_CALLS = {"MessageBoxA", "ShowMessageBox"}
BOX_CALLS = set(CAPTION_OF_CALL) | CAPTION_PASSING_CALLS

# The widest number that each conversion of the programs' formats can give.
WIDEST = {"I64u": "18446744073709551615", "lu": "4294967295", "u": "65535"}

TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|#[ \t]*define[ \t]+(\w+)|"(?:\\.|[^"\\\n])*"'
                   r"|'(?:\\.|[^'\\\n])*'|\w+|\S", re.S)
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\", "'": "'"}


def unescape(body):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), body)


def tokens_of(path):
    """The file's tokens without comments; adjacent string literals joined into one ("str", text)."""
    with open(path, encoding="utf-8") as source:
        text = source.read()
    tokens = []
    for match in TOKEN.finditer(text):
        token = match.group(0)
        if token.startswith("//") or token.startswith("/*"):
            continue
        if match.group(1) is not None:
            tokens.append(("define", match.group(1)))
        elif token.startswith('"'):
            if tokens and tokens[-1][0] == "str":
                tokens[-1] = ("str", tokens[-1][1] + unescape(token[1:-1]))
            else:
                tokens.append(("str", unescape(token[1:-1])))
        else:
            tokens.append(("word", token))
    return tokens


def arguments(tokens, open_index):
    """The arguments of the call whose "(" is at open_index: lists of tokens, and the closing index."""
    args, current, depth = [], [], 0
    for index in range(open_index + 1, len(tokens)):
        kind, value = tokens[index]
        if kind == "word" and value in "([{":
            depth += 1
        elif kind == "word" and value in ")]}":
            if depth == 0:
                args.append(current)
                return args, index
            depth -= 1
        elif kind == "word" and value == "," and depth == 0:
            args.append(current)
            current = []
            continue
        current.append(tokens[index])
    return args, len(tokens)


def calls(tokens):
    """Every call: (name, arguments, index of its name)."""
    found = []
    for index in range(len(tokens) - 1):
        if tokens[index][0] == "word" and re.match(r"[A-Za-z_]\w*$", tokens[index][1]) and \
                tokens[index + 1] == ("word", "("):
            args, _ = arguments(tokens, index + 1)
            found.append((tokens[index][1], args, index))
    return found


def program_sources():
    for folder in PROGRAM_FOLDERS:
        folder_path = os.path.join(ROOT, folder)
        for name in sorted(os.listdir(folder_path)):
            if name.endswith((".cpp", ".h")):
                yield os.path.join(folder_path, name)


def string_constants():
    """#define NAME "text" and const char NAME[] = "text" of every program source."""
    constants = {}
    for path in program_sources():
        tokens = tokens_of(path)
        for index, (kind, value) in enumerate(tokens[:-1]):
            if kind == "define" and tokens[index + 1][0] == "str":
                constants[value] = tokens[index + 1][1]
            if kind == "word" and tokens[index + 1:index + 4] == [("word", "["), ("word", "]"),
                                                                   ("word", "=")] and \
                    index + 4 < len(tokens) and tokens[index + 4][0] == "str":
                constants[value] = tokens[index + 4][1]
    return constants


def text_of(argument, constants):
    """An argument's text: a literal or a named constant; None for anything else."""
    if len(argument) == 1 and argument[0][0] == "str":
        return argument[0][1]
    if len(argument) == 1 and argument[0][1] in constants:
        return constants[argument[0][1]]
    return None


def words_of(argument):
    return {value for kind, value in argument if kind == "word"}


def box_of(name, args, constants):
    """The caption and buttons of a box call."""
    if name in CAPTION_PASSING_CALLS:
        return text_of(args[2], constants), "yesno" if "MB_YESNO" in words_of(args[3]) else "ok"
    return CAPTION_OF_CALL[name], "ok"


def boxes():
    constants = string_constants()
    found = []
    for path in program_sources():
        tokens = tokens_of(path)
        all_calls = calls(tokens)
        for position, (name, args, index) in enumerate(all_calls):
            texts = [text_of(argument, constants) for argument in args]
            if name in BOX_CALLS:
                # The text is the argument before the caption (MessageBoxA) or the first text.
                text = texts[1] if name in CAPTION_PASSING_CALLS else next((t for t in texts if t), None)
                if text is not None:
                    found.append(box_of(name, args, constants) + (text,))
            elif name in ("FormatText", "wsprintfA") and any(texts) and args[0]:
                buffer = args[0][-1][1]
                text = next(t for t in texts if t)
                for later_name, later_args, _ in all_calls[position + 1:]:
                    if later_name in BOX_CALLS and any(words_of(a) == {buffer} for a in later_args):
                        found.append(box_of(later_name, later_args, constants) + (text,))
                        break
    unique = []
    for box in found:
        if box not in unique:
            unique.append(box)
    return unique


def widest(text):
    """The format filled with the widest numbers its conversions can give."""
    def number(match):
        conversion = match.group(0)
        if conversion == "%%":
            return "%"
        digits = re.match(r"%\.(\d+)lu$", conversion)
        if digits:
            return "9" * int(digits.group(1))
        return WIDEST[conversion[1:]]
    return re.sub(r"%(?:%|I64u|\.\d+lu|lu|u)", number, text)


def reports():
    found = []
    for path in program_sources():
        for name, args, _ in calls(tokens_of(path)):
            if name == "ReportProgress" and len(args) == 5:
                status, title = text_of(args[3], {}), text_of(args[4], {})
                if status is not None and (status, title) not in found:
                    found.append((status, title))
    return found


def dialog_texts(rc, dialog_id, include_dirs):
    resources = rc_to_layer.load(rc, include_dirs)
    dialog = next(d for d in resources.dialogs if d.id == dialog_id)
    lines = []
    if dialog.caption:
        lines.append(("caption", dialog.caption.decode("cp1252")))
    for item in dialog.items:
        text = item.text.decode("cp1252").replace("&", "")
        if not text or item.class_name not in ("STATIC", "BUTTON"):
            continue
        kind = "text"
        if item.class_name == "BUTTON" and item.style & 0xF != rc_to_layer.CONSTANTS["BS_GROUPBOX"]:
            default = item.style & 0xF == rc_to_layer.CONSTANTS["BS_DEFPUSHBUTTON"]
            kind = "default" if default else "button"
        lines.append((kind, text))
    return lines


def main(argv):
    out = sys.stdout.buffer
    if len(argv) >= 3 and argv[1] == "dialog":
        for kind, text in dialog_texts(argv[2], int(argv[3]), argv[4:]):
            out.write(f"{kind}\t{text}\n".encode("utf-8"))
        return 0
    if len(argv) == 2 and argv[1] == "boxes":
        for caption, buttons, text in boxes():
            out.write(f"{caption}\0{buttons}\0{widest(text)}\0".encode("utf-8"))
        return 0
    if len(argv) == 2 and argv[1] == "reports":
        for status, title in reports():
            out.write(f"{status}\0{title}\0".encode("utf-8"))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

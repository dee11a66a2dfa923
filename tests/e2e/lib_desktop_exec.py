#!/usr/bin/env python3
"""A desktop file's Exec key read strictly by the Desktop Entry rules, as a launcher that parses it
itself does (KIO for Dolphin's service menus, kioclient exec), for the end-to-end tests.

  lib_desktop_exec.py words FILE GROUP        the Exec key's words, one per line, field codes as written
  lib_desktop_exec.py run FILE GROUP PATH...  runs the Exec key with the paths for its field code, in
                                              the terminal stand-in (`xterm -e`) when the file's
                                              [Desktop Entry] says Terminal=true
  lib_desktop_exec.py execs FILE              the groups of the file that hold an Exec key, one per line

GROUP is a group's name without brackets ("Desktop Entry", "Desktop Action verb0"). A value that the
rules do not allow (an unknown escape, a reserved character outside quotes, an unknown field code,
a field code inside quotes) stops with exit code 2 and says why.
"""
import os
import sys

RESERVED = set(" \t\n\"'\\><~|&;$*?#()`")
QUOTED_ESCAPES = set('"`$\\')
DEPRECATED_CODES = set("dDnNvm")


class Invalid(Exception):
    pass


def groups(path):
    """{group name: {key: raw value}} of the file."""
    found, current = {}, None
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = found.setdefault(line[1:-1], {})
            elif "=" in line and current is not None:
                key, value = line.split("=", 1)
                current[key.strip()] = value.lstrip(" ")
    return found


def string_value(raw):
    """A string value with its escapes (\\s \\n \\t \\r \\\\) undone."""
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    value, i = "", 0
    while i < len(raw):
        if raw[i] == "\\":
            if i + 1 >= len(raw) or raw[i + 1] not in escapes:
                raise Invalid(f"unknown escape in {raw!r}")
            value += escapes[raw[i + 1]]
            i += 2
        else:
            value += raw[i]
            i += 1
    return value


def split_exec(value):
    """The words of an Exec value, each as (text, quoted)."""
    words, i = [], 0
    while i < len(value):
        if value[i] == " ":
            i += 1
            continue
        word, quoted = "", False
        if value[i] == '"':
            quoted, i = True, i + 1
            while True:
                if i >= len(value):
                    raise Invalid(f"unterminated quote in {value!r}")
                c = value[i]
                if c == '"':
                    i += 1
                    break
                if c == "\\":
                    if i + 1 >= len(value) or value[i + 1] not in QUOTED_ESCAPES:
                        raise Invalid(f"backslash before {value[i + 1:i + 2]!r} in quotes in {value!r}")
                    word += value[i + 1]
                    i += 2
                    continue
                word += c
                i += 1
            if i < len(value) and value[i] != " ":
                raise Invalid(f"text right after a closing quote in {value!r}")
        else:
            while i < len(value) and value[i] != " ":
                if value[i] in RESERVED:
                    raise Invalid(f"reserved character {value[i]!r} outside quotes in {value!r}")
                word += value[i]
                i += 1
        words.append((word, quoted))
    return words


def expand(words, paths, entry):
    """The argument vector: field codes replaced, "%%" a percent sign."""
    argv = []
    for word, quoted in words:
        if quoted:
            if "%" in word.replace("%%", ""):
                raise Invalid(f"field code inside quotes: {word!r}")
            argv.append(word.replace("%%", "%"))
            continue
        if word in ("%f", "%u"):
            argv.extend(paths[:1])
            continue
        if word in ("%F", "%U"):
            argv.extend(paths)
            continue
        if word == "%i":
            if entry.get("Icon"):
                argv.extend(["--icon", string_value(entry["Icon"])])
            continue
        text, i = "", 0
        while i < len(word):
            if word[i] != "%":
                text += word[i]
                i += 1
                continue
            code = word[i + 1:i + 2]
            if code == "%":
                text += "%"
            elif code == "c":
                text += string_value(entry.get("Name", ""))
            elif code not in DEPRECATED_CODES:
                raise Invalid(f"unknown field code %{code} in {word!r}")
            i += 2
        argv.append(text)
    return argv


def main():
    mode, path = sys.argv[1], sys.argv[2]
    try:
        found = groups(path)
        if mode == "execs":
            for name, keys in found.items():
                if "Exec" in keys:
                    print(name)
            return 0
        group = found[sys.argv[3]]
        words = split_exec(string_value(group["Exec"]))
        if mode == "words":
            for word, _ in words:
                print(word)
            return 0
        entry = found["Desktop Entry"]
        argv = expand(words, sys.argv[4:], entry)
    except Invalid as problem:
        print(f"{path}: {problem}", file=sys.stderr)
        return 2
    if entry.get("Terminal") == "true":
        argv = ["xterm", "-e"] + argv
    os.execvp(argv[0], argv)


if __name__ == "__main__":
    sys.exit(main())

"""Reads the .res files that windres writes (-O res): the dialog templates and icon groups, in the
same shape as the converter's model, so that the two can be compared."""

import struct

RT_ICON = 3
RT_DIALOG = 5
RT_GROUP_ICON = 14

# Ordinal class atoms of the predefined controls in a dialog template.
CLASS_ATOMS = {0x80: "BUTTON", 0x81: "EDIT", 0x82: "STATIC"}


def align(offset):
    return (offset + 3) & ~3


def read_id(data, offset):
    """A name-or-ordinal field: returns (int or str or None, next offset)."""
    first = struct.unpack_from("<H", data, offset)[0]
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    if first == 0:
        return None, offset + 2
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def read_string(data, offset):
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def entries(data):
    """(type, name, bytes) for every resource in the file."""
    offset = 0
    while offset < len(data):
        size, header_size = struct.unpack_from("<II", data, offset)
        kind, at = read_id(data, offset + 8)
        name, at = read_id(data, at)
        body = data[offset + header_size:offset + header_size + size]
        if size:
            yield kind, name, body
        offset = align(offset + header_size + size)


def dialog(body):
    """The template as a dict with the converter's field names; texts as Windows-1252 bytes."""
    version, signature = struct.unpack_from("<HH", body, 0)
    extended = version == 1 and signature == 0xFFFF
    if extended:
        _, ex_style, style, count, x, y, cx, cy = struct.unpack_from("<IIIHhhhh", body, 4)
        at = 26
    else:
        style, ex_style, count, x, y, cx, cy = struct.unpack_from("<IIHhhhh", body, 0)
        at = 18
    _, at = read_id(body, at)  # menu
    _, at = read_id(body, at)  # class
    caption, at = read_string(body, at)
    font_name, font_size = "", 0
    if style & 0x40:  # DS_SETFONT
        font_size = struct.unpack_from("<H", body, at)[0]
        at += 6 if extended else 2
        font_name, at = read_string(body, at)
    items = []
    for _ in range(count):
        at = align(at)
        if extended:
            _, item_ex, item_style, ix, iy, icx, icy, item_id = struct.unpack_from(
                "<IIIhhhhi", body, at)
            at += 24
        else:
            item_style, item_ex, ix, iy, icx, icy, item_id = struct.unpack_from(
                "<IIhhhhh", body, at)
            at += 18
        class_name, at = read_id(body, at)
        text, at = read_id(body, at)
        extra = struct.unpack_from("<H", body, at)[0]
        at += 2 + extra
        if isinstance(class_name, int):
            class_name = CLASS_ATOMS[class_name]
        items.append(dict(class_name=class_name, text=(text or "").encode("cp1252"),
                          style=item_style, ex_style=item_ex, x=ix, y=iy, cx=icx, cy=icy,
                          id=item_id))
    return dict(caption=caption.encode("cp1252"), style=style, ex_style=ex_style, x=x, y=y,
                cx=cx, cy=cy, font_name=font_name.encode("cp1252"), font_size=font_size,
                items=items)


def icon_groups(data):
    """{group id: [image bytes, ...]} with the images that each group names."""
    images = {}
    groups = {}
    for kind, name, body in entries(data):
        if kind == RT_ICON:
            images[name] = body
        elif kind == RT_GROUP_ICON:
            groups[name] = body
    result = {}
    for name, body in groups.items():
        count = struct.unpack_from("<H", body, 4)[0]
        result[name] = [images[struct.unpack_from("<H", body, 6 + 14 * i + 12)[0]]
                        for i in range(count)]
    return result


def dialogs(data):
    return {name: dialog(body) for kind, name, body in entries(data) if kind == RT_DIALOG}

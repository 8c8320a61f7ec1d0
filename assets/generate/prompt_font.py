"""Draws the UI's button-prompt font ("promptfont" in the menus) into the
build's assets folder: one glyph for every code point the bindings are shown
with (keyboard keys, mouse buttons, controller buttons and stick and trigger
directions), each a key cap or button ring around a short name written in a
small block font, plus plain letters, digits and a few signs for the texts
drawn next to them. Written as a TrueType file with the standard library
only: straight outlines, no hinting.

Usage: prompt_font.py OUT.ttf"""
import math
import os
import struct
import sys

# 5 x 7 block letters, one string of five bits per row, top row first.
BLOCKS = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01111 10000 10000 10000 10000 10000 01111", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01111 10000 10000 10011 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "11111 00100 00100 00100 00100 00100 11111", "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 11001 10101 10011 10001 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11110 00001 00001 01110 00001 00001 11110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
    "<": "00100 01000 11111 01000 00100 00000 00000", ">": "00100 00010 11111 00010 00100 00000 00000",
    "^": "00100 01110 10101 00100 00100 00100 00100", "v": "00100 00100 00100 00100 10101 01110 00100",
    "+": "00000 00100 00100 11111 00100 00100 00000", "-": "00000 00000 00000 11111 00000 00000 00000",
    "/": "00001 00010 00010 00100 01000 01000 10000", ".": "00000 00000 00000 00000 00000 01100 01100",
    ":": "00000 01100 01100 00000 01100 01100 00000", "(": "00010 00100 01000 01000 01000 00100 00010",
    ")": "01000 00100 00010 00010 00010 00100 01000", "?": "01110 10001 00001 00010 00100 00000 00100",
}

# The prompt glyphs: code point, name on the glyph, frame ("cap" for a key or
# a named button, "ring" for a face button). The code points are the ones the
# bindings' texts use.
PROMPTS = [(0xFF21 + i, chr(ord("A") + i), "cap") for i in range(26)]
PROMPTS += [(0xFF11 + i, str(i + 1), "cap") for i in range(9)] + [(0xFF10, "0", "cap")]
PROMPTS += [(0x2460 + i, "F" + str(i + 1), "cap") for i in range(12)]
PROMPTS += [
    (0x23F5, ">", "cap"), (0x23F4, "<", "cap"), (0x23F7, "v", "cap"), (0x23F6, "^", "cap"),
    (0x242E, "ENTER", "cap"), (0x242F, "ESC", "cap"), (0x242D, "BKSP", "cap"), (0x242B, "TAB", "cap"),
    (0x243A, "SPACE", "cap"), (0x242C, "CAPS", "cap"), (0x2430, "PRT", "cap"), (0x2431, "SCRL", "cap"),
    (0x2432, "PAUSE", "cap"), (0x2434, "INS", "cap"), (0x2435, "HOME", "cap"), (0x2436, "PGUP", "cap"),
    (0x2437, "DEL", "cap"), (0x2438, "END", "cap"), (0x2439, "PGDN", "cap"), (0x2433, "NUM", "cap"),
    (0x2429, "SHIFT", "cap"),
    # Mouse buttons 1 to 8.
    (0x27F5, "LMB", "cap"), (0x27F7, "MMB", "cap"), (0x27F6, "RMB", "cap"), (0x278D, "M4", "cap"),
    (0x278E, "M5", "cap"), (0x278F, "M6", "cap"), (0x2790, "M7", "cap"), (0x2791, "M8", "cap"),
    # Controller buttons in the order of SDL's game-controller buttons.
    (0x21A7, "A", "ring"), (0x21A6, "B", "ring"), (0x21A4, "X", "ring"), (0x21A5, "Y", "ring"),
    (0x21FA, "BACK", "cap"), (0x21F9, "GUIDE", "cap"), (0x21FB, "START", "cap"), (0x21BA, "LS", "ring"),
    (0x21BB, "RS", "ring"), (0x2198, "LB", "cap"), (0x2199, "RB", "cap"), (0x219F, "D^", "cap"),
    (0x21A1, "Dv", "cap"), (0x219E, "D<", "cap"), (0x21A0, "D>", "cap"), (0x21E5, "MISC", "cap"),
    (0x2276, "P1", "cap"), (0x2277, "P2", "cap"), (0x2278, "P3", "cap"), (0x2279, "P4", "cap"),
    (0x21E7, "TPAD", "cap"),
    # Stick and trigger directions: positive, then negative.
    (0x21C0, "LS>", "cap"), (0x21BC, "LS<", "cap"), (0x21C2, "LSv", "cap"), (0x21BE, "LS^", "cap"),
    (0x21C1, "RS>", "cap"), (0x21BD, "RS<", "cap"), (0x21C3, "RSv", "cap"), (0x21BF, "RS^", "cap"),
    (0x2196, "LT", "cap"), (0x21DC, "LT", "cap"), (0x2197, "RT", "cap"), (0x21DD, "RT", "cap"),
]

EM, ASCENT, DESCENT = 1000, 800, 200
CAP_BOTTOM, CAP_TOP, STROKE, SIDE = -140, 760, 60, 40


def rect(x0, y0, x1, y1, hole=False):
    """A rectangle's contour: clockwise (filled) or counter-clockwise (a hole)."""
    points = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    return points[::-1] if hole else points


def circle(cx, cy, radius, hole=False, steps=28):
    points = [(round(cx - radius * math.cos(2 * math.pi * i / steps)), round(cy + radius * math.sin(2 * math.pi * i / steps)))
              for i in range(steps)]
    return points[::-1] if hole else points


def block_text(text, left, bottom, unit):
    """The lit cells of the text as rectangles, one per run of a row."""
    contours = []
    for index, letter in enumerate(text):
        rows = BLOCKS[letter.upper() if letter not in BLOCKS else letter].split()
        for row_index, row in enumerate(rows):
            y0 = bottom + (6 - row_index) * unit
            column = 0
            while column < 5:
                if row[column] != "1":
                    column += 1
                    continue
                end = column
                while end < 5 and row[end] == "1":
                    end += 1
                x0 = left + (index * 6 + column) * unit
                contours.append(rect(x0, y0, left + (index * 6 + end) * unit, y0 + unit))
                column = end
    return contours


def text_width(text, unit):
    return (len(text) * 6 - 1) * unit


def prompt_glyph(name, frame):
    """Contours and advance of a prompt glyph."""
    unit = 70 if len(name) == 1 or (len(name) == 2 and frame == "cap") else 55 if len(name) <= 3 else 46
    if frame == "ring" and len(name) > 1:
        unit = 46
    label_width = text_width(name, unit)
    middle = (CAP_BOTTOM + CAP_TOP) // 2
    if frame == "ring":
        diameter = CAP_TOP - CAP_BOTTOM
        advance = max(diameter, label_width + 2 * 150) + 2 * SIDE
        centre_x = advance // 2
        radius = diameter // 2
        contours = [circle(centre_x, middle, radius), circle(centre_x, middle, radius - STROKE, hole=True)]
    else:
        advance = max(CAP_TOP - CAP_BOTTOM, label_width + 2 * 130) + 2 * SIDE
        contours = [rect(SIDE, CAP_BOTTOM, advance - SIDE, CAP_TOP),
                    rect(SIDE + STROKE, CAP_BOTTOM + STROKE, advance - SIDE - STROKE, CAP_TOP - STROKE, hole=True)]
    left = (advance - label_width) // 2
    contours += block_text(name, left, middle - 7 * unit // 2, unit)
    return contours, advance


def plain_glyph(letter):
    unit = 100
    return block_text(letter, 50, 0, unit), 6 * unit + 50


def encode_glyph(contours):
    if not contours:
        return b"", (0, 0, 0, 0)
    xs = [x for contour in contours for x, _ in contour]
    ys = [y for contour in contours for _, y in contour]
    box = (min(xs), min(ys), max(xs), max(ys))
    data = struct.pack(">hhhhh", len(contours), *box)
    end = -1
    for contour in contours:
        end += len(contour)
        data += struct.pack(">H", end)
    data += struct.pack(">H", 0)  # no instructions
    points = [point for contour in contours for point in contour]
    data += bytes([0x01]) * len(points)  # on the curve, both coordinates as 16-bit deltas
    previous = 0
    for x, _ in points:
        data += struct.pack(">h", x - previous)
        previous = x
    previous = 0
    for _, y in points:
        data += struct.pack(">h", y - previous)
        previous = y
    return data + b"\0" * (-len(data) % 4), box


def cmap_table(mapping):
    codes = sorted(mapping)
    segments = [(code, code, (mapping[code] - code) % 65536) for code in codes] + [(0xFFFF, 0xFFFF, 1)]
    count = len(segments)
    search = 2 * (1 << (count.bit_length() - 1))
    selector = count.bit_length() - 1
    body = struct.pack(">HHHH", count * 2, search, selector, 2 * count - search)
    body += b"".join(struct.pack(">H", end) for _, end, _ in segments) + struct.pack(">H", 0)
    body += b"".join(struct.pack(">H", start) for start, _, _ in segments)
    body += b"".join(struct.pack(">H", delta) for _, _, delta in segments)
    body += b"\0\0" * count
    subtable = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + subtable


def name_table(family):
    names = {1: family, 2: "Regular", 3: family + " 1.0", 4: family, 5: "Version 1.0", 6: family}
    records, strings = b"", b""
    for name_id, text in names.items():
        encoded = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(encoded), len(strings))
        strings += encoded
    return struct.pack(">HHH", 0, len(names), 6 + len(records)) + records + strings


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def build_font(family):
    glyphs = [([], 500), ([], 350)]  # .notdef, space
    mapping = {0x20: 1}
    for letter in sorted(BLOCKS):
        mapping[ord(letter)] = len(glyphs)
        glyphs.append(plain_glyph(letter))
    # Lower case draws as upper case; the block "v" is the down arrow of the
    # names, so the letter takes "V" too.
    for letter in "abcdefghijklmnopqrstuvwxyz":
        mapping[ord(letter)] = mapping[ord(letter.upper())]
    for code, name, frame in PROMPTS:
        mapping[code] = len(glyphs)
        glyphs.append(prompt_glyph(name, frame))

    glyf, loca, hmtx = b"", [], b""
    boxes = []
    max_points = max_contours = 0
    for contours, advance in glyphs:
        data, box = encode_glyph(contours)
        loca.append(len(glyf))
        glyf += data
        boxes.append(box)
        hmtx += struct.pack(">Hh", advance, box[0])
        max_points = max(max_points, sum(len(contour) for contour in contours))
        max_contours = max(max_contours, len(contours))
    loca.append(len(glyf))
    drawn = [box for (contours, _), box in zip(glyphs, boxes) if contours]
    x_min, y_min = min(b[0] for b in drawn), min(b[1] for b in drawn)
    x_max, y_max = max(b[2] for b in drawn), max(b[3] for b in drawn)
    advance_max = max(advance for _, advance in glyphs)
    count = len(glyphs)

    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, EM, 0, 0,
                       x_min, y_min, x_max, y_max, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, ASCENT, -DESCENT, 0, advance_max, 0, 0, x_max, 1, 0, 0,
                       0, 0, 0, 0, 0, count)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, count, max_points, max_contours, 0, 0, 2, 0, 0, 0, 0, 0, 0,
                       0, 0)
    codes = sorted(mapping)
    os2 = struct.pack(">HhHHh" + "h" * 11 + "10sIIII4sHHHhhhHHIIhhHHH", 4, 600, 400, 5, 0,
                      650, 700, 0, 140, 650, 700, 0, 480, 50, 250, 0,
                      bytes(10), 0, 0, 0, 0, b"NONE", 0x40, codes[0], min(codes[-1], 0xFFFF),
                      ASCENT, -DESCENT, 0, ASCENT, DESCENT, 1, 0, 500, 700, 0, 32, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables = {
        b"OS/2": os2, b"cmap": cmap_table(mapping), b"glyf": glyf, b"head": head, b"hhea": hhea,
        b"hmtx": hmtx, b"loca": b"".join(struct.pack(">I", offset) for offset in loca), b"maxp": maxp,
        b"name": name_table(family), b"post": post,
    }
    tags = sorted(tables)
    search = 16 * (1 << (len(tags).bit_length() - 1))
    font = struct.pack(">IHHHH", 0x00010000, len(tags), search, len(tags).bit_length() - 1, 16 * len(tags) - search)
    offset = 12 + 16 * len(tags)
    directory, body = b"", b""
    head_offset = 0
    for tag in tags:
        data = tables[tag]
        if tag == b"head":
            head_offset = offset
        directory += struct.pack(">4sIII", tag, checksum(data), offset, len(data))
        padded = data + b"\0" * (-len(data) % 4)
        body += padded
        offset += len(padded)
    font += directory + body
    # The whole file sums to the magic number once the adjustment is in.
    adjustment = (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF
    return font[:head_offset + 8] + struct.pack(">I", adjustment) + font[head_offset + 12:]


def main(path):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path + ".temp", "wb") as out:
        out.write(build_font("promptfont"))
    os.replace(path + ".temp", path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

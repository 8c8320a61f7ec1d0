"""Draws the launcher's pictures into the build's assets folder: the button
pictures (on and off) for the 13 picture ids, the ring pieces, the settings
background, the nine poster previews and one poster layout ("poster_a") with
its pieces and the shared sizer. Plain shapes and a small block font, written
as PNG with the standard library only."""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) gives (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".temp", "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                  + chunk(b"IEND", b""))
    os.replace(path + ".temp", path)


# 5 x 7 block letters, one string of five bits per row.
GLYPHS = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "C": "01111 10000 10000 10000 10000 10000 01111",
    "D": "11110 10001 10001 10001 10001 10001 11110", "E": "11111 10000 10000 11110 10000 10000 11111",
    "F": "11111 10000 10000 11110 10000 10000 10000", "G": "01111 10000 10000 10011 10001 10001 01111",
    "H": "10001 10001 10001 11111 10001 10001 10001", "I": "11111 00100 00100 00100 00100 00100 11111",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 11001 10101 10011 10001 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "X": "10001 10001 01010 00100 01010 10001 10001",
    " ": "00000 00000 00000 00000 00000 00000 00000",
}


def text_mask(text, scale):
    """The set of lit pixels of the text and its size."""
    lit = set()
    for index, letter in enumerate(text):
        rows = GLYPHS[letter].split()
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                if bit == "1":
                    for sy in range(scale):
                        for sx in range(scale):
                            lit.add((index * 6 * scale + gx * scale + sx, gy * scale + sy))
    return lit, (len(text) * 6 - 1) * scale, 7 * scale


def inside_pill(x, y, width, height):
    radius = height / 2
    cx = min(max(x + 0.5, radius), width - radius)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - radius) ** 2 <= radius * radius


BUTTONS = {
    "start_game": "START GAME", "load_rom": "LOAD ROM", "controls": "CONTROLS", "settings": "SETTINGS",
    "mods": "MODS", "exit": "EXIT", "change_rom": "CHANGE ROM", "rom_original": "ORIGINAL",
    "rom_uncensored": "UNCENSORED", "rom_french": "FRENCH", "rom_german": "GERMAN", "rom_russian": "RUSSIAN",
    "rom_modified": "MODIFIED",
}
# Fill, rim and text colours of the two states.
STATES = {
    "off": ((20, 34, 68, 230), (90, 120, 190, 255), (230, 236, 250, 255)),
    "on": ((247, 158, 8, 255), (255, 214, 140, 255), (30, 20, 8, 255)),
}


def button(path, text, state):
    width, height = 320, 64
    fill, rim, ink = STATES[state]
    lit, text_width, text_height = text_mask(text, 4)
    left, top = (width - text_width) // 2, (height - text_height) // 2

    def pixel(x, y):
        if not inside_pill(x, y, width, height):
            return (0, 0, 0, 0)
        if (x - left, y - top) in lit:
            return ink
        return fill if inside_pill(x - 3, y - 3, width - 6, height - 6) and 3 <= x < width - 3 else rim
    write_png(path, width, height, pixel)


def ring(path, part, state):
    _, rim, _ = STATES[state]
    width, height = 16, 48

    def pixel(x, y):
        edge = y < 3 or y >= height - 3
        if part == "c":
            return rim if edge else (0, 0, 0, 0)
        cx = width if part == "l" else 0
        d = math.hypot(x + 0.5 - cx, y + 0.5 - height / 2)
        return rim if height / 2 - 3 <= d <= height / 2 else (0, 0, 0, 0)
    write_png(path, width, height, pixel)


def hue(n, shade):
    angle = n * 2 * math.pi / 9
    return tuple(int(shade * (0.55 + 0.45 * math.cos(angle + k * 2.1))) for k in range(3))


def gradient(top, bottom):
    def pixel(x, y, height):
        t = y / max(height - 1, 1)
        return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
    return pixel


def preview(path, n):
    width, height = 160, 90
    sky = gradient(hue(n, 90), hue(n, 200))

    def pixel(x, y):
        if y > 60 + 10 * math.sin(x / 18 + n):
            return (12, 16, 28, 255)
        if math.hypot(x - 40 - 10 * n, y - 28) < 10:
            return (250, 240, 200, 255)
        return sky(x, y, height)
    write_png(path, width, height, pixel)


def poster(folder):
    """One layout on a 1600 x 900 canvas: a base, three pieces, a logo and a shade."""
    base = os.path.join(folder, "poster_a")
    sky = gradient((10, 14, 40), (70, 50, 110))
    write_png(os.path.join(base, "sky.png"), 160, 90, lambda x, y: sky(x, y, 90))
    write_png(os.path.join(base, "moon.png"), 32, 32,
              lambda x, y: (250, 240, 200, 255) if math.hypot(x - 15.5, y - 15.5) < 15 else (0, 0, 0, 0))

    def hill(x, y, width, height, left):
        crest = height * (0.2 + 0.8 * ((x / width) if left else (1 - x / width)) ** 2)
        return (16, 24, 40, 255) if y >= height - crest else (0, 0, 0, 0)
    write_png(os.path.join(base, "hill_l.png"), 80, 40, lambda x, y: hill(x, y, 80, 40, False))
    write_png(os.path.join(base, "hill_r.png"), 80, 40, lambda x, y: hill(x, y, 80, 40, True))
    lit, text_width, text_height = text_mask("FENNIK", 6)
    write_png(os.path.join(base, "logo.png"), text_width + 12, text_height + 12,
              lambda x, y: (247, 158, 8, 255) if (x - 6, y - 6) in lit else (0, 0, 0, 0))
    write_png(os.path.join(base, "shade.png"), 4, 64, lambda x, y: (0, 0, 0, int(y * 180 / 63)))
    write_png(os.path.join(folder, "poster", "sizer.png"), 16, 9, lambda x, y: (0, 0, 0, 0))
    with open(os.path.join(base, "layout.txt"), "w") as layout:
        layout.write("1600 900\n"
                     "sky.png 0 0 1600 900 base\n"
                     "moon.png 1150 120 200 200 moon\n"
                     "hill_l.png 0 500 900 400 hill_l\n"
                     "hill_r.png 700 450 900 450 hill_r\n"
                     "shade.png 0 450 1600 450 shade\n"
                     "logo.png 400 150 800 170 logo\n")


def main(folder):
    menu = os.path.join(folder, "menu")
    for picture_id, text in BUTTONS.items():
        for state in ("on", "off"):
            button(os.path.join(menu, f"{picture_id}_{state}.png"), text, state)
    for state in ("on", "off"):
        for part in ("l", "c", "r"):
            ring(os.path.join(menu, f"ring_{state}_{part}.png"), part, state)
    settings = gradient((6, 12, 30), (24, 30, 60))
    write_png(os.path.join(menu, "settings_bg.png"), 320, 180, lambda x, y: settings(x, y, 180))
    for n in range(9):
        preview(os.path.join(menu, f"poster_preview_{n}.png"), n)
    poster(folder)


if __name__ == "__main__":
    main(sys.argv[1])

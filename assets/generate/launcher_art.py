"""Draws the launcher's pictures into the build's assets folder: the button
pictures (on and off) for the 13 picture ids, the ring pieces, the settings
background, the nine poster previews and the nine poster layouts
("poster_a" to "poster_i") with their pieces and the shared sizer. Plain
shapes and a small block font, written as PNG with the standard library only."""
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


# The other eight layouts share one canvas and one recipe: a sky gradient as
# the base, pieces that fly in from the edges, the title as the logo and a
# shade at the bottom; what changes is the scene the pieces draw.
CANVAS = (1600, 900)


def disc(size, colour):
    half = size / 2
    return size, size, lambda x, y: colour if math.hypot(x + 0.5 - half, y + 0.5 - half) < half - 0.5 else (0, 0, 0, 0)


def ring_shape(size, colour, thickness):
    half = size / 2

    def pixel(x, y):
        d = math.hypot(x + 0.5 - half, y + 0.5 - half)
        return colour if half - thickness <= d < half - 0.5 else (0, 0, 0, 0)
    return size, size, pixel


def peaks(width, height, colour, tops, snow=None):
    """A mountain range: `tops` are (x fraction, height fraction) peaks."""
    def crest(x):
        best = 0.0
        for px, ph in tops:
            best = max(best, ph - abs(x / width - px) * 1.6)
        return best * height

    def pixel(x, y):
        top = height - crest(x)
        if y < top:
            return (0, 0, 0, 0)
        return snow if snow and y < top + height * 0.08 and crest(x) > height * 0.55 else colour
    return width, height, pixel


def waves(width, height, colour, phase):
    def pixel(x, y):
        return colour if y >= height * 0.35 + height * 0.2 * math.sin(x / width * 6 * math.pi + phase) else (0, 0, 0, 0)
    return width, height, pixel


def skyline(width, height, colour, window, seed):
    """Blocks of houses with lit windows, the same for a given seed."""
    heights = [0.35 + 0.6 * ((seed * 37 + i * 53) % 17) / 16 for i in range(8)]

    def pixel(x, y):
        block = min(x * 8 // width, 7)
        top = height * (1 - heights[block])
        if y < top:
            return (0, 0, 0, 0)
        local_x = x - block * width // 8
        if 2 <= local_x % 6 <= 3 and int(y - top) % 7 in (3, 4) and (block + int(y) // 7) % 3 != 0:
            return window
        return colour
    return width, height, pixel


def tree(width, height, leaves, trunk):
    def pixel(x, y):
        if y > height * 0.8:
            return trunk if abs(x + 0.5 - width / 2) < width * 0.09 else (0, 0, 0, 0)
        half = (y / (height * 0.8)) * width / 2
        return leaves if abs(x + 0.5 - width / 2) <= half else (0, 0, 0, 0)
    return width, height, pixel


def dunes(width, height, colour, phase):
    def pixel(x, y):
        crest = height * (0.45 + 0.3 * math.cos(x / width * 2 * math.pi + phase))
        return colour if y >= height - crest else (0, 0, 0, 0)
    return width, height, pixel


def boat(width, height, hull, sail):
    def pixel(x, y):
        if y >= height * 0.7:
            inset = (y - height * 0.7) / (height * 0.3) * width * 0.2
            return hull if inset <= x < width - inset else (0, 0, 0, 0)
        if y >= height * 0.1 and width * 0.5 <= x < width * 0.5 + (y / (height * 0.7)) * width * 0.4:
            return sail
        return hull if abs(x + 0.5 - width / 2) < 1.5 else (0, 0, 0, 0)
    return width, height, pixel


def crystal(width, height, colour):
    def pixel(x, y):
        half = width / 2 * (1 - abs(y / height - 0.5) * 2) if y < height / 2 else width / 2 * (1 - (y - height / 2) / height)
        return colour if abs(x + 0.5 - width / 2) <= half else (0, 0, 0, 0)
    return width, height, pixel


def lantern(width, height, colour):
    def pixel(x, y):
        if y < height * 0.15:
            return (40, 30, 30, 255) if abs(x + 0.5 - width / 2) < 1 else (0, 0, 0, 0)
        inside = ((x + 0.5 - width / 2) / (width / 2)) ** 2 + ((y - height * 0.575) / (height * 0.425)) ** 2 <= 1
        return colour if inside else (0, 0, 0, 0)
    return width, height, pixel


def stars(width, height, seed):
    def pixel(x, y):
        mixed = ((x * 73856093) ^ (y * 19349663) ^ (seed * 83492791)) & 0xFFFFFF
        return (255, 250, 220, 255) if mixed % 61 == 0 else (0, 0, 0, 0)
    return width, height, pixel


# Per layout: the sky's two colours, the logo's colour, and the pieces as
# (file and role, drawing, x, y, w, h on the canvas).
LAYOUTS = {
    "poster_b": ((20, 60, 40), (150, 200, 140), (255, 236, 120, 255), [
        ("sun", disc(32, (255, 230, 150, 255)), 180, 90, 220, 220),
        ("tree_l", tree(24, 40, (20, 90, 40, 255), (70, 45, 20, 255)), 40, 360, 300, 500),
        ("tree_m", tree(24, 40, (30, 110, 50, 255), (70, 45, 20, 255)), 660, 420, 260, 430),
        ("tree_r", tree(24, 40, (20, 80, 35, 255), (70, 45, 20, 255)), 1240, 340, 320, 540),
    ]),
    "poster_c": ((30, 10, 50), (240, 120, 90), (120, 230, 255, 255), [
        ("moon", ring_shape(32, (250, 240, 220, 255), 5), 1250, 70, 180, 180),
        ("city_back", skyline(160, 60, (60, 30, 80, 255), (255, 200, 120, 255), 3), 0, 420, 1600, 480),
        ("city_front", skyline(160, 50, (25, 12, 40, 255), (255, 220, 90, 255), 8), 0, 560, 1600, 340),
    ]),
    "poster_d": ((120, 190, 240), (20, 60, 120), (255, 255, 255, 255), [
        ("sun", disc(32, (255, 245, 200, 255)), 1280, 80, 200, 200),
        ("boat", boat(40, 40, (120, 60, 30, 255), (245, 240, 230, 255)), 980, 360, 260, 260),
        ("sea_back", waves(160, 40, (30, 90, 160, 255), 0.0), 0, 520, 1600, 380),
        ("sea_front", waves(160, 40, (15, 50, 110, 255), 1.7), 0, 640, 1600, 260),
    ]),
    "poster_e": ((250, 200, 120), (240, 120, 40), (90, 30, 10, 255), [
        ("sun", disc(32, (255, 250, 210, 255)), 1180, 300, 240, 240),
        ("dune_back", dunes(160, 40, (210, 140, 60, 255), 0.8), 0, 480, 1600, 420),
        ("dune_front", dunes(160, 40, (170, 100, 40, 255), 3.0), 0, 620, 1600, 280),
    ]),
    "poster_f": ((90, 140, 210), (220, 235, 250), (30, 50, 110, 255), [
        ("range_back", peaks(160, 60, (120, 140, 180, 255), [(0.2, 0.9), (0.6, 0.7), (0.9, 0.8)],
                             (250, 252, 255, 255)), 0, 300, 1600, 600),
        ("range_front", peaks(160, 50, (60, 80, 120, 255), [(0.35, 0.75), (0.8, 0.6)],
                              (240, 245, 255, 255)), 0, 450, 1600, 450),
        ("cloud", disc(32, (255, 255, 255, 220)), 140, 120, 260, 260),
    ]),
    "poster_g": ((8, 10, 30), (40, 30, 70), (255, 170, 60, 255), [
        ("lantern_l", lantern(20, 32, (240, 90, 50, 255)), 180, 80, 150, 240),
        ("lantern_m", lantern(20, 32, (250, 170, 60, 255)), 735, 360, 130, 210),
        ("lantern_r", lantern(20, 32, (240, 90, 50, 255)), 1300, 90, 150, 240),
        ("town", skyline(160, 40, (15, 15, 30, 255), (255, 190, 90, 255), 5), 0, 600, 1600, 300),
    ]),
    "poster_h": ((10, 8, 20), (50, 30, 60), (180, 120, 255, 255), [
        ("crystal_l", crystal(20, 40, (120, 200, 255, 255)), 120, 420, 200, 400),
        ("crystal_m", crystal(20, 40, (190, 120, 255, 255)), 1250, 380, 220, 440),
        ("crystal_s", crystal(20, 40, (120, 255, 200, 255)), 420, 600, 120, 240),
        ("floor", dunes(160, 30, (30, 20, 40, 255), 1.2), 0, 700, 1600, 200),
    ]),
    "poster_i": ((2, 4, 20), (20, 40, 80), (255, 240, 140, 255), [
        ("stars", stars(160, 60, 4), 0, 0, 1600, 600),
        ("moon", disc(32, (240, 240, 255, 255)), 1320, 80, 160, 160),
        ("field", dunes(160, 30, (20, 50, 30, 255), 2.2), 0, 640, 1600, 260),
    ]),
}


def poster_layout(folder, name, spec):
    """One of the eight recipe layouts: base, pieces, shade and logo, in that
    file order so the logo draws last."""
    top, bottom, ink, pieces = spec
    base = os.path.join(folder, name)
    sky = gradient(top, bottom)
    write_png(os.path.join(base, "sky.png"), 160, 90, lambda x, y: sky(x, y, 90))
    width, height = CANVAS
    records = [f"{width} {height}", f"sky.png 0 0 {width} {height} base"]
    for role, (w, h, pixel), x, y, cw, ch in pieces:
        write_png(os.path.join(base, role + ".png"), w, h, pixel)
        records.append(f"{role}.png {x} {y} {cw} {ch} {role}")
    write_png(os.path.join(base, "shade.png"), 4, 64, lambda x, y: (0, 0, 0, int(y * 170 / 63)))
    records.append(f"shade.png 0 500 {width} 400 shade")
    lit, text_width, text_height = text_mask("FENNIK", 6)
    write_png(os.path.join(base, "logo.png"), text_width + 12, text_height + 12,
              lambda x, y: ink if (x - 6, y - 6) in lit else (0, 0, 0, 0))
    records.append("logo.png 400 150 800 170 logo")
    with open(os.path.join(base, "layout.txt"), "w") as layout:
        layout.write("\n".join(records) + "\n")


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
    for name, spec in LAYOUTS.items():
        poster_layout(folder, name, spec)


if __name__ == "__main__":
    main(sys.argv[1])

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


# The launcher stacks its buttons with a negative top margin (20 dp at 0.75
# dp a pixel, less the column's 8 dp gap): each picture keeps this much
# clear room above and below its pill, so that the pills stand apart.
BUTTON_ROOM = 11


def button(path, text, state):
    width, pill = 320, 64
    height = pill + 2 * BUTTON_ROOM
    fill, rim, ink = STATES[state]
    lit, text_width, text_height = text_mask(text, 4)
    left, top = (width - text_width) // 2, BUTTON_ROOM + (pill - text_height) // 2

    def pixel(x, y):
        y -= BUTTON_ROOM
        if not 0 <= y < pill or not inside_pill(x, y, width, pill):
            return (0, 0, 0, 0)
        if (x - left, y + BUTTON_ROOM - top) in lit:
            return ink
        return fill if inside_pill(x - 3, y - 3, width - 6, pill - 6) and 3 <= x < width - 3 else rim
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


def gradient(top, bottom):
    def pixel(x, y, height):
        t = y / max(height - 1, 1)
        return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
    return pixel


# The eight recipe layouts and the collage share one canvas: a sky gradient
# as the base, pieces that fly in from the edges, the title as the logo and a
# shade at the bottom. Each poster draws what its name in the settings says
# (the "Launcher Poster" choices, in order: Current, Old, Prelude, Lantern,
# Night Sky, Stone Gate, Side Show, Visitor, Stranger).
CANVAS = (1600, 900)
CLEAR = (0, 0, 0, 0)


def disc(size, colour):
    half = size / 2
    return size, size, lambda x, y: colour if math.hypot(x + 0.5 - half, y + 0.5 - half) < half - 0.5 else CLEAR


def ring_shape(size, colour, thickness):
    half = size / 2

    def pixel(x, y):
        d = math.hypot(x + 0.5 - half, y + 0.5 - half)
        return colour if half - thickness <= d < half - 0.5 else CLEAR
    return size, size, pixel


def crescent(size, colour):
    half = size / 2

    def pixel(x, y):
        inside = math.hypot(x + 0.5 - half, y + 0.5 - half) < half - 0.5
        bitten = math.hypot(x + 0.5 - half * 1.45, y + 0.5 - half * 0.8) < half * 0.8
        return colour if inside and not bitten else CLEAR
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
            return CLEAR
        return snow if snow and y < top + height * 0.08 and crest(x) > height * 0.55 else colour
    return width, height, pixel


def skyline(width, height, colour, window, seed):
    """Blocks of houses with lit windows, the same for a given seed."""
    heights = [0.35 + 0.6 * ((seed * 37 + i * 53) % 17) / 16 for i in range(8)]

    def pixel(x, y):
        block = min(x * 8 // width, 7)
        top = height * (1 - heights[block])
        if y < top:
            return CLEAR
        local_x = x - block * width // 8
        if 2 <= local_x % 6 <= 3 and int(y - top) % 7 in (3, 4) and (block + int(y) // 7) % 3 != 0:
            return window
        return colour
    return width, height, pixel


def dunes(width, height, colour, phase):
    def pixel(x, y):
        crest = height * (0.45 + 0.3 * math.cos(x / width * 2 * math.pi + phase))
        return colour if y >= height - crest else CLEAR
    return width, height, pixel


def lantern(width, height, colour):
    """A paper lantern on its cord, lit from inside, with its ribs."""
    def pixel(x, y):
        cx = x + 0.5 - width / 2
        if y < height * 0.15:
            return (40, 30, 30, 255) if abs(cx) < 1 else CLEAR
        if height * 0.15 <= y < height * 0.22 or height * 0.92 <= y:
            return (60, 30, 20, 255) if abs(cx) < width * 0.22 else CLEAR
        inside = (cx / (width / 2)) ** 2 + ((y - height * 0.57) / (height * 0.36)) ** 2 <= 1
        if not inside:
            return CLEAR
        rib = int(y) % 5 == 0
        glow = 1 - min(1.0, abs(cx) / (width / 2))
        lit = tuple(min(255, int(c * (0.75 + 0.35 * glow))) for c in colour[:3])
        return (lit[0] * 3 // 4, lit[1] * 3 // 4, lit[2] * 3 // 4, 255) if rib else lit + (255,)
    return width, height, pixel


def stars(width, height, seed):
    def pixel(x, y):
        mixed = ((x * 73856093) ^ (y * 19349663) ^ (seed * 83492791)) & 0xFFFFFF
        return (255, 250, 220, 255) if mixed % 61 == 0 else CLEAR
    return width, height, pixel


def stone_gate(width, height, stone, mortar):
    """Two pillars of stone blocks under a lintel, the way through dark."""
    def pixel(x, y):
        lintel = y < height * 0.22
        pillar = x < width * 0.26 or x >= width * 0.74
        if not (lintel or pillar):
            return CLEAR
        row = int(y / (height / 12))
        shift = (width / 10) if row % 2 else 0
        if int(y) % int(height / 12) == 0 or int((x + shift) % (width / 5)) == 0:
            return mortar
        return stone
    return width, height, pixel


def tent(width, height, stripe_a, stripe_b, door):
    """A side-show tent: a striped cone roof with a flag, striped walls and
    an open doorway."""
    def pixel(x, y):
        cx = x + 0.5 - width / 2
        if y < height * 0.1:
            if abs(cx) < 1:
                return (60, 40, 30, 255)
            return stripe_a if 1 <= cx < width * 0.14 and y < height * 0.06 else CLEAR
        stripe = stripe_a if int((cx + width) / (width / 8)) % 2 else stripe_b
        if y < height * 0.45:
            half = (y - height * 0.1) / (height * 0.35) * width / 2
            return stripe if abs(cx) <= half else CLEAR
        if abs(cx) < width * 0.12 and y > height * 0.6:
            return door
        return stripe if abs(cx) < width * 0.46 else CLEAR
    return width, height, pixel


def bunting(width, height, colours):
    """Little flags on a cord across the width."""
    def pixel(x, y):
        sag = height * 0.25 * math.sin(math.pi * x / width)
        cord = height * 0.1 + sag
        if abs(y - cord) < 0.6:
            return (40, 30, 30, 255)
        flag = int(x / (width / 12))
        local = (x - flag * width / 12) / (width / 12)
        if cord < y < cord + height * 0.5 * (1 - abs(local - 0.5) * 2) and 0.1 < local < 0.9:
            return colours[flag % len(colours)]
        return CLEAR
    return width, height, pixel


def figure(width, height, colour, hooded):
    """A person seen from the front: a head (or a pointed hood) over a
    cloak that widens to the ground."""
    def pixel(x, y):
        cx = x + 0.5 - width / 2
        head_r = width * 0.16
        head_y = height * 0.14
        if hooded and y < height * 0.3:
            half = (y / (height * 0.3)) * width * 0.24
            # The face in the hood's shadow.
            face = math.hypot(cx / (width * 0.09), (y - height * 0.21) / (height * 0.06)) <= 1
            return (min(255, colour[0] + 40), min(255, colour[1] + 40), min(255, colour[2] + 48), 255) if face else (
                colour if abs(cx) <= half else CLEAR)
        if not hooded and math.hypot(cx, y - head_y) < head_r:
            return colour
        if y >= height * 0.26:
            t = (y - height * 0.26) / (height * 0.74)
            return colour if abs(cx) <= width * (0.18 + 0.3 * t) else CLEAR
        return CLEAR
    return width, height, pixel


def doorway(width, height, wall, light):
    """A wall with a lit open door, warm light spilling out."""
    def pixel(x, y):
        if width * 0.35 <= x < width * 0.65 and y >= height * 0.2:
            return light
        if (width * 0.31 <= x < width * 0.69 and y >= height * 0.16):
            return (60, 40, 30, 255)
        return wall
    return width, height, pixel


def street_lamp(width, height, post, light):
    """A lamp post whose lamp throws a cone of light down."""
    def pixel(x, y):
        cx = x + 0.5 - width / 2
        if y < height * 0.12:
            return light if abs(cx) < width * 0.12 else CLEAR
        if y < height * 0.16:
            return post if abs(cx) < width * 0.16 else CLEAR
        if abs(cx) < width * 0.04:
            return post
        spread = (y - height * 0.16) / (height * 0.84) * width * 0.5
        return (light[0], light[1], light[2], 60) if abs(cx) <= spread else CLEAR
    return width, height, pixel


def fog(width, height, colour):
    def pixel(x, y):
        wave = height * (0.4 + 0.15 * math.sin(x / width * 5 * math.pi))
        return (colour[0], colour[1], colour[2], 110) if y >= wave else CLEAR
    return width, height, pixel


def fennec(width, height, fur, dark):
    """Fennik: a fennec fox sitting, seen from the front, with its big ears."""
    def pixel(x, y):
        cx = x + 0.5 - width / 2
        # Ears: two tall triangles above the head.
        for side in (-1, 1):
            ex = cx - side * width * 0.2
            if y < height * 0.32 and abs(ex) <= (y / (height * 0.32)) * width * 0.13:
                return dark if abs(ex) <= (y / (height * 0.32)) * width * 0.06 else fur
        if math.hypot(cx / (width * 0.26), (y - height * 0.38) / (height * 0.13)) <= 1:
            eye = abs(abs(cx) - width * 0.1) < width * 0.03 and abs(y - height * 0.36) < height * 0.02
            return dark if eye else fur
        if math.hypot(cx / (width * 0.3), (y - height * 0.72) / (height * 0.28)) <= 1:
            return fur
        return CLEAR
    return width, height, pixel


def bar_counter(width, height, wood, top):
    def pixel(x, y):
        if y < height * 0.12:
            return top
        return wood if int(x / (width / 16)) % 2 or int(y) % 9 else (wood[0] * 3 // 4, wood[1] * 3 // 4, wood[2] * 3 // 4, 255)
    return width, height, pixel


def bottles(width, height, colours):
    """A shelf of bottles."""
    def pixel(x, y):
        if y >= height * 0.9:
            return (70, 40, 20, 255)
        slot = int(x / (width / 10))
        local = x - slot * width / 10
        colour = colours[slot % len(colours)]
        neck = height * (0.15 + 0.1 * (slot % 3))
        if abs(local - width / 20) < width / 70 and y >= neck:
            return colour
        if abs(local - width / 20) < width / 34 and y >= neck + height * 0.25:
            return colour
        return CLEAR
    return width, height, pixel


def framed(width, height, frame, layers):
    """A picture in a frame: `layers` are (drawing, x, y, w, h) in the
    frame's own pixels, drawn in order over a dark ground."""
    def pixel(x, y):
        if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
            return frame
        colour = (14, 16, 34, 255)
        for (w, h, draw), lx, ly, lw, lh in layers:
            if lx <= x < lx + lw and ly <= y < ly + lh:
                sample = draw(int((x - lx) * w / lw), int((y - ly) * h / lh))
                if sample[3] > 0:
                    colour = blend(colour, sample)
        return colour
    return width, height, pixel


def blend(under, over):
    a = over[3] / 255
    return tuple(int(o * a + u * (1 - a)) for o, u in zip(over[:3], under[:3])) + (255,)


FRAME = (230, 200, 150, 255)
LANTERN_RED, LANTERN_GOLD = (240, 90, 50, 255), (250, 170, 60, 255)
STONE, MORTAR = (150, 145, 135, 255), (90, 85, 80, 255)

# Per layout: the sky's two colours, the logo's colour, and the pieces as
# (file and role, drawing, x, y, w, h on the canvas), drawn in order.
LAYOUTS = {
    # Current: a collage of the other scenes, framed.
    "poster_a": ((10, 14, 40), (70, 50, 110), (247, 158, 8, 255), [
        ("panel_lanterns", framed(84, 60, FRAME, [(lantern(20, 32, LANTERN_RED), 14, 8, 20, 40),
                                                  (lantern(20, 32, LANTERN_GOLD), 48, 14, 20, 40)]),
         100, 380, 420, 300),
        ("panel_night", framed(84, 60, FRAME, [(stars(84, 60, 2), 0, 0, 84, 60),
                                               (crescent(32, (240, 240, 255, 255)), 46, 8, 24, 24)]),
         1100, 300, 400, 280),
        ("panel_gate", framed(84, 60, FRAME, [(stone_gate(40, 40, STONE, MORTAR), 22, 14, 40, 46)]),
         560, 560, 240, 180),
        ("panel_tent", framed(84, 60, FRAME, [(tent(40, 40, (220, 40, 40, 255), (245, 240, 230, 255),
                                                    (30, 20, 20, 255)), 22, 12, 40, 48)]),
         820, 560, 240, 180),
    ]),
    # Old: Fennik at the bar.
    "poster_b": ((40, 22, 14), (110, 60, 30), (255, 210, 120, 255), [
        ("bottles", bottles(160, 40, [(60, 140, 60, 255), (150, 60, 40, 255), (200, 170, 60, 255)]),
         100, 360, 1400, 200),
        ("fennik", fennec(40, 48, (230, 170, 90, 255), (60, 30, 20, 255)), 590, 270, 420, 504),
        ("counter", bar_counter(160, 40, (120, 70, 35, 255), (170, 110, 60, 255)), 0, 640, 1600, 260),
    ]),
    # Prelude: the town at dusk as the night begins.
    "poster_c": ((30, 10, 50), (240, 120, 90), (120, 230, 255, 255), [
        ("moon", ring_shape(32, (250, 240, 220, 255), 5), 1250, 70, 180, 180),
        ("city_back", skyline(160, 60, (60, 30, 80, 255), (255, 200, 120, 255), 3), 0, 420, 1600, 480),
        ("city_front", skyline(160, 50, (25, 12, 40, 255), (255, 220, 90, 255), 8), 0, 560, 1600, 340),
    ]),
    # Lantern: paper lanterns over the roofs.
    "poster_d": ((8, 10, 30), (40, 30, 70), (255, 170, 60, 255), [
        ("lantern_l", lantern(20, 32, LANTERN_RED), 180, 80, 150, 240),
        ("lantern_m", lantern(20, 32, LANTERN_GOLD), 735, 360, 130, 210),
        ("lantern_r", lantern(20, 32, LANTERN_RED), 1300, 90, 150, 240),
        ("town", skyline(160, 40, (15, 15, 30, 255), (255, 190, 90, 255), 5), 0, 600, 1600, 300),
    ]),
    # Night Sky: stars and a moon over a quiet field.
    "poster_e": ((2, 4, 20), (20, 40, 80), (255, 240, 140, 255), [
        ("stars", stars(160, 60, 4), 0, 0, 1600, 600),
        ("moon", crescent(32, (240, 240, 255, 255)), 1320, 80, 160, 160),
        ("field", dunes(160, 30, (20, 50, 30, 255), 2.2), 0, 640, 1600, 260),
    ]),
    # Stone Gate: an old gate of stone blocks before the mountains.
    "poster_f": ((90, 140, 210), (220, 235, 250), (30, 50, 110, 255), [
        ("range_back", peaks(160, 60, (120, 140, 180, 255), [(0.2, 0.9), (0.6, 0.7), (0.9, 0.8)],
                             (250, 252, 255, 255)), 0, 300, 1600, 600),
        ("gate", stone_gate(40, 40, STONE, MORTAR), 560, 380, 480, 440),
        ("ground", dunes(160, 30, (90, 110, 70, 255), 1.0), 0, 760, 1600, 140),
    ]),
    # Side Show: a fair's striped tent under bunting.
    "poster_g": ((30, 20, 60), (230, 130, 90), (255, 236, 120, 255), [
        ("bunting", bunting(160, 20, [(220, 40, 40, 255), (250, 200, 60, 255), (60, 140, 220, 255)]),
         0, 360, 1600, 200),
        ("tent_big", tent(40, 40, (220, 40, 40, 255), (245, 240, 230, 255), (30, 20, 20, 255)),
         520, 400, 560, 480),
        ("tent_small", tent(40, 40, (60, 120, 200, 255), (245, 240, 230, 255), (30, 20, 20, 255)),
         1180, 560, 300, 300),
    ]),
    # Visitor: someone standing in a lit doorway.
    "poster_h": ((10, 8, 20), (50, 30, 60), (180, 120, 255, 255), [
        ("house", doorway(60, 40, (45, 35, 55, 255), (255, 210, 130, 255)), 300, 380, 1000, 520),
        ("visitor", figure(20, 40, (20, 12, 24, 255), False), 740, 500, 120, 300),
    ]),
    # Stranger: a hooded figure under a street lamp in the fog.
    "poster_i": ((6, 8, 14), (40, 44, 60), (200, 210, 230, 255), [
        ("lamp", street_lamp(40, 60, (30, 30, 36, 255), (255, 230, 160, 255)), 300, 340, 420, 560),
        ("stranger", figure(20, 40, (8, 8, 12, 255), True), 760, 480, 170, 380),
        ("fog", fog(160, 30, (170, 180, 200)), 0, 700, 1600, 200),
    ]),
}
LAYOUT_NAMES = sorted(LAYOUTS)


def logo(ink):
    lit, text_width, text_height = text_mask("FENNIK", 6)
    return text_width + 12, text_height + 12, lambda x, y: ink if (x - 6, y - 6) in lit else CLEAR


def shade():
    return 4, 64, lambda x, y: (0, 0, 0, int(y * 170 / 63))


def pieces_of(name):
    """Every picture of a layout with its place, in drawing order: the sky,
    the pieces, the shade and the logo."""
    top, bottom, ink, pieces = LAYOUTS[name]
    sky = gradient(top, bottom)
    width, height = CANVAS
    placed = [("sky", (160, 90, lambda x, y: sky(x, y, 90)), 0, 0, width, height, "base")]
    for role, drawing, x, y, w, h in pieces:
        placed.append((role, drawing, x, y, w, h, role))
    placed.append(("shade", shade(), 0, 500, width, 400, "shade"))
    placed.append(("logo", logo(ink), 400, 150, 800, 170, "logo"))
    return placed


def poster_layout(folder, name):
    """A layout's pictures and its layout.txt, in file order so that the
    logo draws last."""
    base = os.path.join(folder, name)
    records = [f"{CANVAS[0]} {CANVAS[1]}"]
    for file, (w, h, pixel), x, y, cw, ch, role in pieces_of(name):
        write_png(os.path.join(base, file + ".png"), w, h, pixel)
        records.append(f"{file}.png {x} {y} {cw} {ch} {role}")
    with open(os.path.join(base, "layout.txt"), "w") as layout:
        layout.write("\n".join(records) + "\n")


def preview(path, name):
    """The settings' small picture of a poster: its layout drawn at 160 x 90,
    every picture sampled where it lands, the way the launcher shows it."""
    width, height = 160, 90
    scale = CANVAS[0] / width
    placed = pieces_of(name)

    def pixel(px, py):
        cx, cy = (px + 0.5) * scale, (py + 0.5) * scale
        colour = (0, 0, 0, 255)
        for _, (w, h, draw), x, y, cw, ch, _ in placed:
            if x <= cx < x + cw and y <= cy < y + ch:
                sample = draw(int((cx - x) * w / cw), int((cy - y) * h / ch))
                if sample[3] > 0:
                    colour = blend(colour, sample)
        return colour
    write_png(path, width, height, pixel)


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
    write_png(os.path.join(folder, "poster", "sizer.png"), 16, 9, lambda x, y: CLEAR)
    for n, name in enumerate(LAYOUT_NAMES):
        poster_layout(folder, name)
        preview(os.path.join(menu, f"poster_preview_{n}.png"), name)


if __name__ == "__main__":
    main(sys.argv[1])

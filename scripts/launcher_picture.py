#!/usr/bin/env python3
"""Draws docs/launcher.png: the launcher as a first start shows it.

Starts the program on a private virtual display (Xvfb, whose screen is kept
in a file), with an empty data folder so that no cartridge is stored and
nothing but the program's own art can appear, waits for the poster to
settle, reads the screen file and writes it halved as a PNG.

    scripts/launcher_picture.py [--program build/host/fennik] [--out docs/launcher.png]
                                [--wait 12] [--scale 2]
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WIDTH, HEIGHT = 1600, 900


def read_xwd(path):
    """The screen file as rows of (r, g, b) bytes; a 24/32-bit TrueColor XWD."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        sys.exit(f"launcher_picture: the screen has {bits_per_pixel} bits a pixel, 32 expected")
    start = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line: start + y * bytes_per_line + width * 4]
        words = struct.unpack(f"{order}{width}I", line)
        rows.append([((w >> rs) & 255, (w >> gs) & 255, (w >> bs) & 255) for w in words])
    return rows


def shrink(rows, scale):
    """Averages each scale x scale block."""
    if scale == 1:
        return rows
    out = []
    for y in range(0, len(rows) - scale + 1, scale):
        block_rows = rows[y:y + scale]
        line = []
        for x in range(0, len(rows[0]) - scale + 1, scale):
            r = g = b = 0
            for row in block_rows:
                for px in row[x:x + scale]:
                    r += px[0]
                    g += px[1]
                    b += px[2]
            n = scale * scale
            line.append((r // n, g // n, b // n))
        out.append(line)
    return out


def write_png(path, rows):
    """An 8-bit palette PNG when the picture has at most 256 colours (after
    dropping the low 3 bits of each channel), else RGB."""
    height, width = len(rows), len(rows[0])
    reduced = [[(p[0] & 0xF8, p[1] & 0xF8, p[2] & 0xF8) for p in row] for row in rows]
    colours = {}
    for row in reduced:
        for p in row:
            if p not in colours:
                colours[p] = len(colours)
                if len(colours) > 256:
                    break
        if len(colours) > 256:
            break

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    if len(colours) <= 256:
        palette = b"".join(bytes(c) for c, _ in sorted(colours.items(), key=lambda kv: kv[1]))
        raw = b"".join(b"\0" + bytes(colours[p] for p in row) for row in reduced)
        header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
        body = chunk(b"IHDR", header) + chunk(b"PLTE", palette)
    else:
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
        header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
        body = chunk(b"IHDR", header)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + body + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def free_display():
    for number in range(90, 140):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    sys.exit("launcher_picture: no free display number")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    default_program = os.path.join(root, "build", "host", "fennik")
    if not os.path.exists(default_program):
        default_program = os.path.join(root, "build-asan", "host", "fennik")
    parser.add_argument("--program", default=default_program)
    parser.add_argument("--out", default=os.path.join(root, "docs", "launcher.png"))
    parser.add_argument("--wait", type=float, default=12.0)
    parser.add_argument("--scale", type=int, default=2)
    args = parser.parse_args()
    if not os.path.exists(args.program):
        sys.exit(f"launcher_picture: no program at {args.program}: build it first (./scripts/run.sh builds build/)")

    scratch = tempfile.mkdtemp(prefix="launcher_picture.")
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-fbdir", scratch,
                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        deadline = time.time() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{display}"):
            if time.time() > deadline or xvfb.poll() is not None:
                sys.exit("launcher_picture: Xvfb did not start")
            time.sleep(0.1)
        env = dict(os.environ, DISPLAY=f":{display}", XDG_DATA_HOME=os.path.join(scratch, "data"),
                   FENNIK_NO_CONTROLLER="1", ASAN_OPTIONS="detect_leaks=0")
        env.pop("WAYLAND_DISPLAY", None)
        log = open(os.path.join(scratch, "program.log"), "w")
        program = subprocess.Popen([args.program], env=env, stdout=log, stderr=subprocess.STDOUT)
        time.sleep(args.wait)
        if program.poll() is not None:
            log.close()
            sys.stdout.write(open(os.path.join(scratch, "program.log")).read())
            sys.exit(f"launcher_picture: the program ended early (status {program.returncode})")
        screen = os.path.join(scratch, "screen.xwd")
        shutil.copyfile(os.path.join(scratch, "Xvfb_screen0"), screen)
        rows = shrink(read_xwd(screen), args.scale)
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        write_png(args.out, rows)
        print(f"wrote {args.out}: {len(rows[0])}x{len(rows)}, {os.path.getsize(args.out)} bytes")
    finally:
        if program is not None and program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                program.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()

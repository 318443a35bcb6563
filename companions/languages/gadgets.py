#!/usr/bin/env python3
"""Draws the install screen's six gadget bitmaps (exit, help, minimize; up
and down) as 63 x 39 pixel 24-bit BMP files into the given directory."""
import struct
import sys

WIDTH, HEIGHT = 63, 39
FACE, LIGHT, SHADOW, DARK, GLYPH = (192, 192, 192), (255, 255, 255), (128, 128, 128), (0, 0, 0), (0, 0, 128)

# A question mark on a 5 x 7 grid.
QUESTION = ["01110", "10001", "00001", "00010", "00100", "00000", "00100"]


def glyph_pixels(kind):
    points = set()
    cx, cy = WIDTH // 2, HEIGHT // 2
    if kind == "exit":
        for d in range(-9, 10):
            for t in (0, 1):
                points.add((cx + d + t, cy + d))
                points.add((cx + d + t, cy - d))
    elif kind == "minz":
        for x in range(cx - 10, cx + 11):
            for y in range(cy + 6, cy + 9):
                points.add((x, y))
    else:
        for row, line in enumerate(QUESTION):
            for col, bit in enumerate(line):
                if bit == "1":
                    for dx in range(3):
                        for dy in range(3):
                            points.add((cx - 7 + col * 3 + dx, cy - 10 + row * 3 + dy))
    return points


def draw(kind, pressed):
    top_left, bottom_right = (DARK, LIGHT) if pressed else (LIGHT, DARK)
    inner_top_left, inner_bottom_right = (SHADOW, FACE) if pressed else (FACE, SHADOW)
    shift = 1 if pressed else 0
    glyph = {(x + shift, y + shift) for x, y in glyph_pixels(kind)}
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if x == 0 or y == 0:
                colour = top_left
            elif x == WIDTH - 1 or y == HEIGHT - 1:
                colour = bottom_right
            elif x == 1 or y == 1:
                colour = inner_top_left
            elif x == WIDTH - 2 or y == HEIGHT - 2:
                colour = inner_bottom_right
            elif (x, y) in glyph:
                colour = GLYPH
            else:
                colour = FACE
            row.append(colour)
        rows.append(row)
    return rows


def bmp(rows):
    stride = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def main():
    out = sys.argv[1]
    for kind in ("exit", "help", "minz"):
        for pressed, suffix in ((False, "up"), (True, "dn")):
            with open(f"{out}/bm{kind}{suffix}.bmp", "wb") as f:
                f.write(bmp(draw(kind, pressed)))


if __name__ == "__main__":
    main()

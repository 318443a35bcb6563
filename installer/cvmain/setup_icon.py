#!/usr/bin/env python3
"""Draws the installer's setup icon (32 x 32, 32-bit with mask) as an ICO
file: a blue disk with a green arrow, at the path given."""
import struct
import sys

SIZE = 32


def pixel(x, y):
    cx = cy = SIZE / 2 - 0.5
    inside = (x - cx) ** 2 + (y - cy) ** 2 <= 15 ** 2
    if not inside:
        return (0, 0, 0, 0)
    arrow = (13 <= x <= 18 and 6 <= y <= 18) or (y >= 18 and abs(x - 15.5) <= 24 - y and y <= 24)
    if arrow:
        return (40, 200, 40, 255)
    return (200, 60, 20, 255) if (x + y) % 2 else (210, 70, 30, 255)


def main():
    rows = []
    for y in reversed(range(SIZE)):  # bottom-up
        rows.append(b"".join(struct.pack("<BBBB", *pixel(x, y)) for x in range(SIZE)))
    colour = b"".join(rows)
    mask_row = (SIZE + 31) // 32 * 4
    mask = b"\0" * (mask_row * SIZE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    with open(sys.argv[1], "wb") as f:
        f.write(icon + image)


if __name__ == "__main__":
    main()

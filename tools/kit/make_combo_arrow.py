#!/usr/bin/env python3
"""Writes the drop-down arrow the kit's boxed combo boxes show: a small grey triangle pointing down.

Drawn from its corners here, at one and two pixels per point, so the program ships no picture of its own.
Usage: make_combo_arrow.py OUT_DIR (writes combo_arrow.png and combo_arrow@2x.png)
"""
import os
import struct
import sys
import zlib

SIZE = 12  # points, square
# The triangle in points: a 9-wide base on top, its tip 4.5 below.
CORNERS = ((1.5, 4.0), (10.5, 4.0), (6.0, 8.5))
COLOUR = (0x5F, 0x66, 0x70)
SAMPLES = 8  # per pixel side, for smooth edges


def inside(x, y):
    (ax, ay), (bx, by), (cx, cy) = CORNERS
    def side(px, py, qx, qy):
        return (qx - px) * (y - py) - (qy - py) * (x - px)
    s1, s2, s3 = side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def pixels(scale):
    side = SIZE * scale
    rows = []
    for py in range(side):
        row = bytearray([0])  # no filter
        for px in range(side):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / scale
                    y = (py + (sy + 0.5) / SAMPLES) / scale
                    hits += inside(x, y)
            alpha = round(255 * hits / (SAMPLES * SAMPLES))
            row += bytes(COLOUR) + bytes([alpha])
        rows.append(bytes(row))
    return side, b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(scale):
    side, data = pixels(scale)
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for scale, name in ((1, "combo_arrow.png"), (2, "combo_arrow@2x.png")):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(png(scale))


if __name__ == "__main__":
    main()

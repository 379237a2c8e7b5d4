#!/usr/bin/env python3
"""Draws the button glyphs of the program as PNG files beside this script.

Each glyph strip is two 16x16 pictures side by side: the normal one and the one shown while
the button is disabled (grey). Run it again only to change a picture; the PNGs are committed.
"""
import math
import os
import struct
import zlib

SIZE = 16
SAMPLES = 4  # supersampling per axis, for smooth edges


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def coverage(x, y, strokes, width):
    inside = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px = x + (sx + 0.5) / SAMPLES
            py = y + (sy + 0.5) / SAMPLES
            if any(segment_distance(px, py, *s) <= width / 2 for s in strokes):
                inside += 1
    return inside / (SAMPLES * SAMPLES)


def glyph_strip(strokes, width, colour):
    grey = (128, 128, 128)
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter type: none
        for picture in (colour, grey):
            for x in range(SIZE):
                alpha = int(round(255 * coverage(x, y, strokes, width)))
                row += bytes(picture) + bytes([alpha])
        rows.append(bytes(row))
    return 2 * SIZE, SIZE, b"".join(rows)


def png_bytes(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


GLYPHS = {
    "OKBTN": ([(2.5, 8.5, 6.5, 12.5), (6.5, 12.5, 13.5, 3.5)], 2.6, (0, 128, 0)),
    "CANCELBTN": ([(3.5, 3.5, 12.5, 12.5), (12.5, 3.5, 3.5, 12.5)], 2.6, (192, 0, 0)),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (strokes, width, colour) in GLYPHS.items():
        with open(os.path.join(here, name + ".png"), "wb") as out:
            out.write(png_bytes(*glyph_strip(strokes, width, colour)))

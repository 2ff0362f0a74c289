#!/usr/bin/env python3
"""Writes the window icon: one 48x48 32-bit image stored as PNG inside an .ico file.

The picture is a die face (five pips) on a rounded teal square, drawn with coverage-based
anti-aliasing so the file is reproducible byte for byte.
"""
import struct
import sys
import zlib

SIZE = 48
BACKGROUND = (0x1F, 0x8A, 0x8A)
PIP = (0xFF, 0xFF, 0xFF)
SAMPLES = 4  # per axis, for edge coverage


def inside_rounded_square(x, y):
    margin, radius = 2.0, 9.0
    lo, hi = margin + radius, SIZE - margin - radius
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_pip(x, y):
    centres = [(14, 14), (34, 14), (24, 24), (14, 34), (34, 34)]
    return any((x - px) ** 2 + (y - py) ** 2 <= 4.5 ** 2 for px, py in centres)


def pixel(px, py):
    square = pips = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if inside_rounded_square(x, y):
                square += 1
                if inside_pip(x, y):
                    pips += 1
    total = SAMPLES * SAMPLES
    if square == 0:
        return (0, 0, 0, 0)
    t = pips / square
    rgb = tuple(round(b + (p - b) * t) for b, p in zip(BACKGROUND, PIP))
    return rgb + (round(255 * square / total),)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def make_png():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # no filter
        for x in range(SIZE):
            rows.extend(pixel(x, y))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b""))


def make_ico(png):
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(png), 6 + 16)
    return directory + entry + png


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(make_ico(make_png()))


if __name__ == "__main__":
    main()

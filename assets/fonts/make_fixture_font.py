#!/usr/bin/env python3
"""Writes fixture-8.font, a small FONT resource made from the program's
built-in 8 x 8 font (canvas/font8x8.cpp): characters 33-255, each glyph cut
to its inked columns, side by side in one strip; 8 rows, point size 8,
family 0, spacing 1, space width 3.

It stands in INKM.RES until the real typefaces are built there; run it again
after a change to the built-in font:

    assets/fonts/make_fixture_font.py
"""
import pathlib
import re
import struct

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent / "canvas" / "font8x8.cpp"
OUT = HERE / "fixture-8.font"

NAME, FAMILY, POINTS, HEIGHT, SPACING, SPACE = b"Fixture 8x8", 0, 8, 8, 1, 3

glyphs = [[int(v, 16) for v in m.group(1).split(",")]
          for m in re.finditer(r"\{\{((?:0x[0-9A-Fa-f]{2},\s*){7}0x[0-9A-Fa-f]{2})\}\}", SOURCE.read_text())]
assert len(glyphs) == 256, len(glyphs)

columns = []   # (code, first column in the 8 x 8 cell, width)
for code in range(33, 256):
    ink = [c for c in range(8) if any(row & (0x80 >> c) for row in glyphs[code])]
    if ink:
        columns.append((code, ink[0], ink[-1] - ink[0] + 1))

bits = sum(w for _, _, w in columns)
per_row = (bits + 7) // 8
data = bytearray(815 + HEIGHT * per_row)
data[0:len(NAME)] = NAME
data[33], data[34] = FAMILY, POINTS
struct.pack_into("<HHHHHH", data, 803, 0, HEIGHT, per_row, 0, SPACING, SPACE)
at = 0
for code, first, width in columns:
    data[35 + code] = width
    struct.pack_into("<H", data, 291 + 2 * code, at)
    for r in range(HEIGHT):
        for k in range(width):
            if glyphs[code][r] & (0x80 >> (first + k)):
                bit = at + k
                data[815 + r * per_row + bit // 8] |= 0x80 >> (bit % 8)
    at += width
OUT.write_bytes(bytes(data))
print(f"{OUT.name}: {len(columns)} glyphs, {bits} columns, {len(data)} bytes")

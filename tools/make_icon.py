#!/usr/bin/env python3
"""Draws the game's icon: a falling block of nine bevelled squares in the
game's own colours, taken from the palette of data/qplay.bmp, at 64x64 and,
each pixel made a square of 2x2 and 4x4 pixels, at 128x128 and 256x256, into
dist/icons/<size>x<size>/quorbil.png (the layout of the hicolor icon theme).
The same pixels go into src/platform/i_icon.cpp, from which the game gives
its window the icon: it reads no PNG while it runs.

usage: python3 tools/make_icon.py [DIR FILE]   (DIR instead of dist/icons,
       FILE instead of src/platform/i_icon.cpp)
"""
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FACES = [83, 198, 96, 23, 190, 167]          # the six square colours
BLOCK = [[0, 2, 4], [1, 3, 5], [5, 0, 2]]    # which colour at (column, row)
HOLE = (2, 2)                                # the block's one hole, see-through


def palette():
    d = open(os.path.join(ROOT, "data", "qplay.bmp"), "rb").read()
    hsize = struct.unpack_from("<I", d, 14)[0]
    p0 = 14 + hsize
    # Allegro keeps six bits a component; show what the game shows.
    widen = lambda b: round((b >> 2) * 255 / 63)
    return [(widen(d[p0 + 4 * i + 2]), widen(d[p0 + 4 * i + 1]), widen(d[p0 + 4 * i]))
            for i in range(256)]


def box(img, x0, y0, size, face):
    """The game's bevelled box: outline 0, two-pixel bevel face +/- 6."""
    xe, ye = x0 + size - 1, y0 + size - 1
    for y in range(y0, ye + 1):
        for x in range(x0, xe + 1):
            if x in (x0, xe) or y in (y0, ye):
                c = 0
            elif (y >= ye - 2 and x >= x0 + (1 if y == ye - 1 else 2)) or \
                    (x >= xe - 2 and y >= y0 + (1 if x == xe - 1 else 2)):
                c = face - 6
            elif x <= x0 + 2 or y <= y0 + 2:
                c = face + 6
            else:
                c = face
            img[y][x] = c


def png(path, rows, pal):
    w, h = len(rows[0]), len(rows)
    raw = b"".join(b"\0" + bytes(v for i in r for v in (pal[i] + (255,) if i >= 0 else (0, 0, 0, 0)))
                   for r in rows)

    def chunk(kind, body):
        c = kind + body
        return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


SIZES = [64, 128, 256]

# The characters that stand for the icon's colours in the source file, one a
# pixel: none that a C string would have to escape.
CODES = " .abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def argb(i, pal):
    """A pixel as the window's icon takes it: alpha, red, green, blue."""
    if i < 0:
        return 0
    r, g, b = pal[i]
    return 0xff000000 | r << 16 | g << 8 | b


def source(path, pictures, pal):
    """The pictures as a C++ source file: a colour table and a row of
    characters a pixel row, for each size."""
    used = sorted({i for rows in pictures for row in rows for i in row})
    assert len(used) <= len(CODES)
    code = {i: CODES[k] for k, i in enumerate(used)}
    out = ["// The game's icon, pixel for pixel as dist/icons/<size>x<size>/quorbil.png",
           "// shows it. Written by tools/make_icon.py, which draws both: do not edit.",
           '#include "platform/i_icon.h"',
           "",
           "namespace qb {",
           "",
           "const uint32_t iconColours[] = {"]
    for i in used:
        out.append("    0x%08x,  // '%s'%s" % (argb(i, pal), code[i],
                                              " see-through" if i < 0 else " palette index %d" % i))
    out.append("};")
    out.append("")
    out.append('const char iconCodes[] = "%s";' % "".join(code[i] for i in used))
    out.append("")
    out.append("namespace {")
    for rows in pictures:
        out.append("")
        out.append("const char *const rows%d[] = {" % len(rows))
        out.extend('    "%s",' % "".join(code[i] for i in row) for row in rows)
        out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const IconPicture iconPictures[iconPictureCount] = {")
    out.extend("    {%d, rows%d}," % (len(rows), len(rows)) for rows in pictures)
    out.append("};")
    out.append("")
    out.append("}  // namespace qb")
    open(path, "w").write("\n".join(out) + "\n")


def main():
    if len(sys.argv) not in (1, 3):
        sys.exit(__doc__.strip().split("\n\n")[-1])
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "dist", "icons")
    code = sys.argv[2] if len(sys.argv) > 1 else os.path.join(ROOT, "src", "platform", "i_icon.cpp")
    pal = palette()
    size, cell, margin = 64, 20, 2
    img = [[-1] * size for _ in range(size)]
    for i in range(3):
        for j in range(3):
            x, y = margin + cell * i, margin + cell * j
            if (i, j) != HOLE:
                box(img, x, y, cell, FACES[BLOCK[i][j]])
    pictures = []
    for n in SIZES:
        k = n // size
        big = [[c for c in row for _ in range(k)] for row in img for _ in range(k)]
        d = os.path.join(out, "%dx%d" % (n, n))
        os.makedirs(d, exist_ok=True)
        png(os.path.join(d, "quorbil.png"), big, pal)
        pictures.append(big)
    source(code, pictures, pal)


if __name__ == "__main__":
    main()

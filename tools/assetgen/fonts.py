"""The game's three bitmap fonts and the datafile that holds them.

  object 0  font 0  DejaVu Sans Bold 24 px, cell 36 high: prompts, table
            titles, the typed name (a 200-px field holds about 13 letters)
  object 1  font 1  DejaVu Sans Condensed Bold 20 px, cell 28 high: button
            labels (drawn at the button's centre - 14), help pages, messages
  object 2  font 2  DejaVu Sans Bold 12 px, cell 16 high: score panel
            captions, the square count, dates

Glyphs are FreeType's hinted one-bit renderings.  Each font holds the
printable characters 32..126 and blank glyphs one pixel wide for 10 and 13,
so a line end passed along with the text draws nothing.  (Allegro 4's glyph
drawing does not cope with zero-width glyphs, hence the one pixel.)

The datafile is written uncompressed ("slh." packfile, "ALL." datafile)
in the layout Allegro 4's load_datafile reads: big-endian sizes, a NAME
property before each FONT object, the font in the range format.
"""
import struct

from .glyphs import BOLD, CONDENSED_BOLD, rasterise

# (name, ttf, pixel size, cell height, baseline row within the cell)
FONTS = [
    ("QUORBIL_LARGE", BOLD, 24, 36, 27),
    ("QUORBIL_MEDIUM", CONDENSED_BOLD, 20, 28, 21),
    ("QUORBIL_SMALL", BOLD, 12, 16, 13),
]
PRINTABLE = range(32, 127)
LINE_ENDS = (10, 13)


def glyph_cells(ttf, pixels, height, baseline):
    """{code: (width, height, rows of 0/1)} for 32..126 plus blank line ends."""
    _, _, _, glyphs = rasterise(ttf, pixels, "mono", tuple(PRINTABLE))
    cells = {}
    for code in PRINTABLE:
        g = glyphs[code]
        left = max(0, g.left)
        width = max(g.advance, left + g.width)
        rows = [[0] * width for _ in range(height)]
        for gy, line in enumerate(g.cover):
            y = baseline - g.top + gy
            assert 0 <= y < height, "glyph %d does not fit its cell" % code
            for gx, c in enumerate(line):
                if c:
                    rows[y][left + gx] = 1
        cells[code] = (width, height, rows)
    for code in LINE_ENDS:
        cells[code] = (1, height, [[0] for _ in range(height)])
    return cells


def font_object(cells):
    """FONT object body: size 0 (range format), ranges of mono glyphs."""
    codes = sorted(cells)
    ranges, start = [], codes[0]
    for a, b in zip(codes, codes[1:] + [None]):
        if b != a + 1:
            ranges.append((start, a))
            start = b
    out = bytearray(struct.pack(">hH", 0, len(ranges)))
    for lo, hi in ranges:
        out += struct.pack(">Bii", 1, lo, hi)
        for code in range(lo, hi + 1):
            w, h, rows = cells[code]
            out += struct.pack(">HH", w, h)
            for row in rows:
                for x in range(0, w, 8):
                    byte = 0
                    for bit, v in enumerate(row[x:x + 8]):
                        if v:
                            byte |= 0x80 >> bit
                    out.append(byte)
    return bytes(out)


def datafile(objects):
    """objects: [(type, name, body)] -> bytes of an uncompressed datafile."""
    out = bytearray(b"slh.ALL." + struct.pack(">I", len(objects)))
    for typ, name, body in objects:
        nm = name.encode("ascii")
        out += b"prop" + b"NAME" + struct.pack(">I", len(nm)) + nm
        out += typ + struct.pack(">II", len(body), len(body)) + body
    return bytes(out)


def make_datafile(path):
    objs = []
    for name, ttf, pixels, height, baseline in FONTS:
        objs.append((b"FONT", name, font_object(glyph_cells(ttf, pixels, height, baseline))))
    with open(path, "wb") as f:
        f.write(datafile(objs))
    return objs

"""Glyph rasterising through the small FreeType helper tools/glyphs.c.

The helper is compiled once per run into a temporary directory with the C
compiler (cc) and the FreeType development files (pkg-config freetype2).
"""
import functools
import os
import shutil
import subprocess
import tempfile

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONTS = os.path.join(TOOLS, "fonts")
BOLD = os.path.join(FONTS, "DejaVuSans-Bold.ttf")
CONDENSED_BOLD = os.path.join(FONTS, "DejaVuSansCondensed-Bold.ttf")


@functools.lru_cache(maxsize=None)
def _helper():
    out = tempfile.mkdtemp(prefix="qb-glyphs-")
    exe = os.path.join(out, "glyphs")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "freetype2"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(TOOLS, "glyphs.c")] + flags,
                   check=True)
    import atexit
    atexit.register(shutil.rmtree, out, True)
    return exe


class Glyph:
    __slots__ = ("code", "advance", "left", "top", "width", "rows", "cover")

    def __init__(self, code, advance, left, top, width, rows, cover):
        self.code, self.advance, self.left, self.top = code, advance, left, top
        self.width, self.rows, self.cover = width, rows, cover   # cover: rows of floats 0..1


@functools.lru_cache(maxsize=None)
def rasterise(font, pixels, mode, codes):
    """-> (ascender, descender, line height, {code: Glyph}) for a tuple of codes."""
    text = subprocess.run([_helper(), font, str(pixels), mode] + [str(c) for c in codes],
                          check=True, capture_output=True, text=True).stdout.split("\n")
    _, asc, desc, height = text[0].split()
    glyphs, i = {}, 1
    steps = "0123456789abcdefghijklmnopqrstuvwxyz"
    while i < len(text) and text[i].startswith("G "):
        code, adv, left, top, w, h = map(int, text[i].split()[1:])
        rows = text[i + 1:i + 1 + h]
        if mode == "mono":
            cover = [[1.0 if ch == "#" else 0.0 for ch in r] for r in rows]
        else:
            cover = [[steps.index(ch) / 35.0 for ch in r] for r in rows]
        glyphs[code] = Glyph(code, adv, left, top, w, h, cover)
        i += 1 + h
    return int(asc), int(desc), int(height), glyphs

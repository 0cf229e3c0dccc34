#!/usr/bin/env python3
"""Regenerate every run-time data file of Quorbil v3.0 into data/.

    python3 tools/make_assets.py [OUTPUT_DIR]      (default: data/ beside tools/)

Writes the six pictures (qbackd, qback, qpause, qname, qsoft, qplay .bmp, all
with one shared 256-colour palette), the font datafile qbdataf.dat, the
thirteen sounds (qb*.wav) and the help text quohelp.txt.  The output is the
same byte for byte on every run.

Needs: Python 3 (standard library only), a C compiler (cc) and the FreeType
development files (Debian: gcc, libfreetype-dev, pkg-config), which build the
small glyph rasteriser tools/glyphs.c.  The fonts used are the DejaVu fonts
kept in tools/fonts/ with their licence.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from assetgen import pictures, quantise          # noqa: E402
from assetgen.bmp import write_bmp               # noqa: E402
from assetgen.fonts import make_datafile         # noqa: E402
from assetgen.helptext import make_help          # noqa: E402
from assetgen.sound import make_sounds           # noqa: E402
from assetgen.palette import fixed_entries       # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_pictures(out):
    # (file, picture, weight of its colours for the palette, screen origin, excluded indices)
    pics = [
        ("qbackd.bmp", pictures.tile(pictures.dark_tile), 6, (0, 0), ()),
        # the light tile must not use 215: the frame clean-up blackens 215 pixels
        ("qback.bmp", pictures.tile(pictures.light_tile), 6, (0, 0), (215,)),
        ("qpause.bmp", pictures.picture_pause(), 2, (40, 40), ()),
        ("qname.bmp", pictures.picture_name(), 1, (85, 31), ()),
        ("qsoft.bmp", pictures.picture_soft(), 1, (100, 370), ()),
        ("qplay.bmp", pictures.picture_play(), 1, (33, 33), ()),
    ]
    fixed = fixed_entries()
    palette = quantise.build_palette(fixed, [(img, wt) for _, img, wt, _, _ in pics])
    for name, img, _, origin, excluded in pics:
        allowed = [i for i in range(256) if i not in excluded]
        idx = quantise.to_indices(img, palette, allowed, origin=origin)
        write_bmp(os.path.join(out, name), img.w, img.h, idx, palette)
    return palette


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(ROOT, "data")
    os.makedirs(out, exist_ok=True)
    make_pictures(out)
    make_datafile(os.path.join(out, "qbdataf.dat"))
    make_sounds(out)
    make_help(os.path.join(out, "quohelp.txt"))
    shutil.copyfile(os.path.join(ROOT, "tools", "fonts", "LICENSE"), os.path.join(out, "fonts-LICENSE"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

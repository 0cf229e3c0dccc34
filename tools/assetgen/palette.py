"""The game's one 256-colour palette.

Colour roles (palette index: use):
  0 black outlines and frames            215 white highlight text
  35 ivory caption text                  72 dark slate empty cell
  108 grey-blue hole in a falling block  255 deep navy name field
  5 dark red warning (on the light background)
  202 steel outline of the score panel   189 steel-blue face of message panels
  210 gold and 30 aqua round-message lines
  213 cyan, 179 mint, 208 pink: high-score table titles (173 too, below)
  65 sky, 168 lavender, 59 apricot: help-page line colours
Bevelled faces f with their lighter f+6 and darker f-6 shades:
   83 red (player 1)      198 teal (player 2)     96 blue (player 3)
   23 magenta (player 4)  190 bronze              167 amber (173 = pale amber)
  189 steel (panels)      203 violet (INFO button)
The six square colours (83, 198, 96, 23, 190, 167) were picked by a search
for colours that stay apart for normal vision and for protan, deutan and
tritan vision, while every face keeps black and white labels readable.
All the other entries are filled from the pictures' own colours (median cut,
see quantise.py).  Components are kept to the 6 bits per channel that the
display uses: every byte is round(v6 * 255 / 63), so byte >> 2 == v6.
"""

FACES = {83: (255, 8, 0), 198: (0, 150, 125), 96: (0, 121, 255), 23: (243, 0, 178),
         190: (158, 117, 77), 167: (255, 182, 0), 189: (88, 108, 140), 203: (140, 100, 230)}

FIXED = {
    0: (0, 0, 0), 215: (255, 255, 255), 35: (250, 244, 222), 72: (22, 28, 46),
    108: (112, 120, 140), 255: (18, 26, 70), 5: (150, 0, 0), 202: (150, 165, 200),
    210: (255, 214, 90), 30: (150, 235, 255), 213: (120, 225, 255), 179: (150, 240, 150),
    208: (255, 170, 205), 65: (130, 200, 255), 168: (205, 170, 255), 59: (255, 180, 110),
}

# how far the lighter bevel moves toward white and the darker one toward black
LIGHTER, DARKER = 0.42, 0.50


def to6(c):
    """Nearest 6-bit colour, expressed as the bytes that keep it."""
    return tuple(round(round(v * 63 / 255) * 255 / 63) for v in c)


def _lin(v):
    v /= 255
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def _srgb(v):
    v = 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return max(0.0, min(255.0, 255 * v))


def lighter(c, t=LIGHTER):
    return tuple(_srgb(_lin(v) + (1 - _lin(v)) * t) for v in c)


def darker(c, t=DARKER):
    return tuple(_srgb(_lin(v) * (1 - t)) for v in c)


def fixed_entries():
    """{index: (r, g, b)} of every entry with a fixed role."""
    pal = {i: to6(c) for i, c in FIXED.items()}
    for f, c in FACES.items():
        for i, col in ((f, c), (f + 6, lighter(c)), (f - 6, darker(c))):
            assert i not in pal, "palette index %d has two roles" % i
            pal[i] = to6(col)
    return pal

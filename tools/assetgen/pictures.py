"""The six pictures of the game, painted in true colour.

Screen placement (the pictures are drawn over the light background, so
they repeat its pattern at their own offset and blend into it):
  qname  468x263 at (85, 31)     qsoft 439x85 at (100, 370)
  qplay  414x414 at (33, 33), the play field (40,40)-(440,440) inside its rim
  qpause 400x40, ten of them stacked over the field
  qback / qbackd 160x120 tiles of the light and the dark background
"""
import math

from .glyphs import BOLD, CONDENSED_BOLD, rasterise
from .image import Image, Mask, clamp, lit, mix, smooth, text_mask
from .palette import FACES, darker, lighter

TAU = 2 * math.pi
SQUARE_COLOURS = [FACES[i] for i in (83, 198, 96, 23, 190, 167)]
PASTELS = [(220, 216, 234), (213, 224, 234), (224, 221, 214), (215, 228, 226),
           (226, 216, 226), (216, 220, 236)]


def _cell(x, y):
    """Cell-local coordinates of the 40-px pillow pattern; cell edges lie at
    x = 20 (mod 40) and y = 20 (mod 40), away from the tile's own edges."""
    return (x - 20) % 40, (y - 20) % 40, ((x - 20) // 40) % 4, ((y - 20) // 40) % 3


def _pillow(u, v):
    """-> (inside 0..1, bevel -1..1) of a rounded square inset in its cell."""
    inset, r = 3, 6
    du = max(inset + r - u, u - (39 - inset - r), 0)
    dv = max(inset + r - v, v - (39 - inset - r), 0)
    d = math.hypot(du, dv) - r                # >0 outside the rounded square
    inside = smooth(0.5 - d)
    edge_l = smooth((inset + 2.5 - u) / 2) + smooth((inset + 2.5 - v) / 2)
    edge_d = smooth((u - (36.5 - inset)) / 2) + smooth((v - (36.5 - inset)) / 2)
    return inside, min(1.0, edge_l) - min(1.0, edge_d)


def light_tile(x, y):
    u, v, cx, cy = _cell(x, y)
    inside, bevel = _pillow(u, v)
    base = (204, 211, 228)
    face = PASTELS[(cx + 2 * cy) % 6]
    sheen = 7 * math.sin(TAU * (x / 160 + y / 120)) + 4 * math.cos(TAU * (2 * x / 160 - y / 120))
    gloss = 6 * (1 - v / 39)                  # each pillow a little lighter at its top
    c = mix(base, face, inside)
    k = sheen + inside * (gloss + 14 * bevel)
    return tuple(clamp(ch + k, 0, 250) for ch in c)


def dark_tile(x, y):
    u, v, cx, cy = _cell(x, y)
    inside, bevel = _pillow(u, v)
    base = (4, 6, 16)
    face = ((8, 12, 30), (7, 12, 32), (9, 11, 30))[(cx + cy) % 3]
    sheen = 1.5 * math.sin(TAU * (x / 160 + y / 120))
    c = mix(base, face, inside)
    k = sheen + inside * (1.5 * (1 - v / 39) + 5 * bevel)
    return tuple(clamp(ch + k * (0.6 + ch / 40)) for ch in c)


def tile(fn):
    return Image.from_fn(160, 120, fn)


def background(fn, w, h, ox, oy):
    return Image.from_fn(w, h, lambda x, y: fn(x + ox, y + oy))


# ------------------------------------------------------------ shared pieces
def square(img, x0, y0, size, colour, gloss=True, shadow=True, outline=(0, 0, 0)):
    """A game square: outline, two-pixel bevel, face with a soft gloss."""
    if shadow:
        m = Mask(size + 12, size + 12)
        for y in range(size):
            for x in range(size):
                m.a[(y + 6) * m.w + x + 6] = 1.0
        img.darken(m.blur(3), 0.35, x0 - 6 + 4, y0 - 6 + 5)
    light, dark = lighter(colour), darker(colour)
    b = max(2, size // 10)
    for y in range(size):
        for x in range(size):
            if x == 0 or y == 0 or x == size - 1 or y == size - 1:
                c = outline
            elif x <= b and y < size - x or y <= b and x < size - y:
                c = light
            elif x >= size - 1 - b or y >= size - 1 - b:
                c = dark
            else:
                t = (y - b) / max(1, size - 2 * b)
                c = mix(lighter(colour, 0.12), darker(colour, 0.12), t)
                if gloss:
                    g = smooth(1 - (y - b) / (size * 0.45)) * 0.28
                    c = mix(c, (255, 255, 255), g * (0.6 + 0.4 * (x / size)))
            img.set(x0 + x, y0 + y, c)


def lettering(img, mask, fill, outline=(20, 24, 48), out_r=3, shadow=(6, 7, 4, 0.45),
              bevel=2.0, gloss=0.0, top=None, bottom=None):
    """Embossed letters: soft shadow, dark outline, shaded fill through mask."""
    ring = mask.dilate(out_r).blur(1, 1) if out_r else None
    if shadow:
        dx, dy, r, k = shadow
        base = ring if ring is not None else mask
        img.darken(base.blur(r), k, dx, dy)
    if ring is not None:
        img.paint(ring, outline)
    height = mask.blur(2)
    x0, y0, x1, y1 = mask.bbox()
    top = y0 if top is None else top
    bottom = y1 if bottom is None else bottom
    for y in range(max(0, y0 - 1), min(img.h, y1 + 2)):
        for x in range(max(0, x0 - 1), min(img.w, x1 + 2)):
            a = mask.get(x, y)
            if a <= 0.002:
                continue
            c = fill(x, y) if callable(fill) else fill
            t = (y - top) / max(1, bottom - top)
            c = mix(lighter(c, 0.25), darker(c, 0.30), smooth(t))
            s = lit(height, x, y, depth=bevel * 6)
            c = mix(c, (255, 255, 255), min(1, s * 1.6)) if s > 0 else mix(c, (0, 0, 0), min(1, -s * 1.4))
            if gloss and t < 0.45:
                c = mix(c, (255, 255, 255), gloss * smooth((0.45 - t) / 0.3))
            img.blend(x, y, c, a)


# ------------------------------------------------------------ pictures
def picture_name():
    """qname: the title, glossy letters in the square colours, a tag line and a
    row of squares, over the light background."""
    img = background(light_tile, 468, 263, 85, 31)
    word, size, spacing = "Quorbil", 112, -3
    _, _, _, glyphs = rasterise(BOLD, size, "gray", tuple(sorted({ord(c) for c in word})))
    width = sum(glyphs[ord(c)].advance + spacing for c in word) - spacing
    x, baseline = (468 - width) // 2, 112
    colours = [FACES[i] for i in (83, 167, 198, 96, 23, 167, 83)]
    letters = []
    for ch in word:
        m = Mask(468, 263)
        m.add_glyph(glyphs[ord(ch)], x, baseline)
        letters.append(m)
        x += glyphs[ord(ch)].advance + spacing
    whole = Mask(468, 263, [min(1.0, sum(v)) for v in zip(*(m.a for m in letters))])

    def fill(px, py):
        best = max(range(len(letters)), key=lambda k: letters[k].get(px, py))
        return colours[best]
    lettering(img, whole, fill, outline=(18, 22, 46), out_r=4, shadow=(7, 8, 5, 0.5),
              bevel=2.2, gloss=0.35, top=baseline - 82, bottom=baseline)

    tag = text_mask(468, 263, CONDENSED_BOLD, 25, "the falling-block colour puzzle", 234, 170,
                    spacing=1, align="centre")
    img.paint(tag.blur(1, 1), (255, 255, 255), 1, 1, 0.8)
    img.paint(tag, (46, 54, 92))

    size, gap = 34, 14
    x = (468 - (6 * size + 5 * gap)) // 2
    for k, colour in enumerate(SQUARE_COLOURS):
        y = 196 + round(8 * math.sin(k * 1.1))
        square(img, x, y, size, colour)
        x += size + gap
    return img


def picture_soft():
    """qsoft: a small block emblem, the version and the byline."""
    img = background(light_tile, 439, 85, 100, 370)
    cells = [[83, 198, 96], [167, None, 23], [190, 83, 198]]
    for r, row in enumerate(cells):
        for c, face in enumerate(row):
            x, y = 24 + 21 * c, 10 + 21 * r
            if face is None:
                img.rect(x, y, x + 19, y + 19, (112, 120, 140))
                img.rect(x, y, x + 19, y, (60, 66, 84))
                img.rect(x, y, x, y + 19, (60, 66, 84))
            else:
                square(img, x, y, 20, FACES[face], shadow=False)
    frame = Mask(439, 85)
    for y in range(8, 75):
        for x in range(22, 89):
            if x in (22, 88) or y in (8, 74):
                frame.a[y * 439 + x] = 1.0
    img.darken(frame.blur(2), 0.25, 2, 3)
    ver = text_mask(439, 85, BOLD, 40, "Version 3.0", 110, 44)
    lettering(img, ver, (58, 70, 120), outline=(16, 20, 40), out_r=2, shadow=(3, 4, 3, 0.4),
              bevel=1.5, gloss=0.25)
    by = text_mask(439, 85, CONDENSED_BOLD, 17, "by the Quorbil team  -  1 to 4 players",
                   112, 70, spacing=0)
    img.paint(by.blur(1, 1), (255, 255, 255), 1, 1, 0.7)
    img.paint(by, (40, 48, 82))
    return img


def picture_play():
    """qplay: the steel rim round the field and the dark menu panel inside it,
    with dimmed squares of a game in progress at its sides."""
    w = h = 414
    steel = (150, 160, 186)

    def interior(x, y):
        d = math.hypot((x - 207) / 260, (y - 190) / 300)
        c = mix((34, 40, 96), (9, 11, 32), smooth(d * 1.25))
        u, v = (x - 8) % 20, (y - 8) % 20
        if u == 19 or v == 19:
            c = mix(c, (0, 0, 0), 0.25)
        elif u == 0 or v == 0:
            c = mix(c, (120, 130, 200), 0.06)
        glass = 0.10 * smooth(1 - (y - 7) / 150) * (0.5 + 0.5 * math.cos(TAU * (x - 207) / 800))
        return mix(c, (200, 210, 255), glass)

    def rim(x, y):
        d = min(x, y, 413 - x, 413 - y)
        topleft = (x < 7 and x <= y and x <= 413 - y) or (y < 7 and y < x and y <= 413 - x)
        t = (y + x * 0.3) / 540
        metal = mix(lighter(steel, 0.30), darker(steel, 0.35), t)
        if d == 0:
            return (24, 28, 44)
        if d in (1, 2):
            return lighter(metal, 0.45) if topleft else darker(metal, 0.45)
        if d in (3, 4):
            return metal
        if d == 5:
            return darker(metal, 0.55) if topleft else lighter(metal, 0.35)
        return (0, 0, 0)

    img = Image.from_fn(w, h, lambda x, y: interior(x, y) if 7 <= x <= 407 and 7 <= y <= 407
                        else rim(x, y))
    # a game in progress, dimmed: stacks at both sides, one block falling
    heights = [3, 5, 4, 6, 2, 4, 7, None, None, None, None, None, None, 5, 3, 6, 4, 2, 5, 4]
    order = [83, 198, 96, 23, 190, 167]
    for col, hgt in enumerate(heights):
        for row in range(hgt or 0):
            face = FACES[order[(col * 7 + row * 3 + col * row) % 6]]
            _dim_square(img, 8 + 20 * col, 388 - 20 * row, face)
    block = [[96, 96, None], [23, 167, 96], [23, None, 167]]
    for r in range(3):
        for c in range(3):
            x, y = 8 + 20 * (15 + c), 8 + 20 * (9 + r)
            if block[r][c] is None:
                img.rect(x, y, x + 19, y + 19, mix((112, 120, 140), (14, 18, 44), 0.55))
            else:
                _dim_square(img, x, y, FACES[block[r][c]])
    return img


def _dim_square(img, x, y, face):
    dim = mix(face, (14, 18, 44), 0.55)
    part = Image(20, 20)
    square(part, 0, 0, 20, dim, gloss=True, shadow=False, outline=(4, 5, 14))
    img.blit(part, x, y)


def picture_pause():
    """qpause: a dark slat with the word PAUSED and how to go on."""
    def slat(x, y):
        c = mix((44, 52, 112), (14, 16, 46), y / 39)
        if ((x + y) // 8) % 2 == 0:
            c = mix(c, (90, 100, 180), 0.10)
        if y == 0:
            c = (110, 124, 200)
        elif y == 39:
            c = (4, 4, 14)
        return c
    img = Image.from_fn(400, 40, slat)
    word = text_mask(400, 40, BOLD, 26, "PAUSED", 200, 30, spacing=3, align="centre")
    img.paint(word.dilate(2).blur(3), (90, 150, 255), 0, 0, 0.8)
    img.paint(word, lambda x, y: mix((255, 255, 255), (190, 210, 255), (y - 8) / 22))
    for text, x, align in (("press Enter", 14, "left"), ("to play on", 386, "right")):
        m = text_mask(400, 40, CONDENSED_BOLD, 14, text, x, 25, align=align)
        img.paint(m, (170, 184, 240))
    return img

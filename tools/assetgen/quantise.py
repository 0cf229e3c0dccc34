"""Reduction of the true-colour pictures to the shared palette.

build_palette() fills the palette entries that have no fixed role with a
weighted median cut over the colours the pictures use; to_indices() maps a
picture onto the palette with 8x8 ordered dithering, whose pattern repeats
every 8 pixels, so tiles of 160x120 stay seamless.
"""
from .palette import to6

BAYER = [[0, 32, 8, 40, 2, 34, 10, 42], [48, 16, 56, 24, 50, 18, 58, 26],
         [12, 44, 4, 36, 14, 46, 6, 38], [60, 28, 52, 20, 62, 30, 54, 22],
         [3, 35, 11, 43, 1, 33, 9, 41], [51, 19, 59, 27, 49, 17, 57, 25],
         [15, 47, 7, 39, 13, 45, 5, 37], [63, 31, 55, 23, 61, 29, 53, 21]]


def _dist(p, q):
    dr, dg, db = p[0] - q[0], p[1] - q[1], p[2] - q[2]
    rm = (p[0] + q[0]) / 2
    return (2 + rm / 256) * dr * dr + 4 * dg * dg + (2 + (255 - rm) / 256) * db * db


def histogram(images):
    """[(image, weight)] -> {6-bit colour: weight}."""
    hist = {}
    for img, weight in images:
        for r, g, b in zip(img.r, img.g, img.b):
            k = (round(r * 63 / 255), round(g * 63 / 255), round(b * 63 / 255))
            hist[k] = hist.get(k, 0) + weight
    return hist


def median_cut(hist, n, fixed):
    """n colours for hist, leaving out what the fixed entries already show well."""
    fixed6 = [tuple(round(v * 63 / 255) for v in c) for c in fixed]
    items = []
    for c, w in sorted(hist.items()):
        near = min(sum((a - b) ** 2 for a, b in zip(c, f)) for f in fixed6)
        if near > 2:
            items.append((c, w))
    boxes = [items]

    def spread(box):
        return max(max(c[k] for c, _ in box) - min(c[k] for c, _ in box) for k in range(3))

    def priority(box):
        return spread(box) * sum(w for _, w in box) ** 0.5

    while len(boxes) < n:
        cand = [b for b in boxes if len(b) > 1 and spread(b) > 0]
        if not cand:
            break
        box = max(cand, key=priority)
        boxes.remove(box)
        axis = max(range(3), key=lambda k: max(c[k] for c, _ in box) - min(c[k] for c, _ in box))
        box.sort(key=lambda cw: (cw[0][axis], cw[0]))
        half, acc, cut = sum(w for _, w in box) / 2, 0, 1
        for i, (_, w) in enumerate(box):
            acc += w
            if acc >= half:
                cut = max(1, min(len(box) - 1, i + 1))
                break
        boxes += [box[:cut], box[cut:]]
    out = []
    for box in boxes:
        tw = sum(w for _, w in box)
        out.append(to6(tuple(sum(c[k] * w for c, w in box) / tw * 255 / 63 for k in range(3))))
    return out


def build_palette(fixed, images):
    free = [i for i in range(256) if i not in fixed]
    colours = median_cut(histogram(images), len(free), list(fixed.values()))
    colours.sort(key=lambda c: (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2], c))
    pal = [None] * 256
    for i, c in fixed.items():
        pal[i] = c
    for k, i in enumerate(free):
        pal[i] = colours[k] if k < len(colours) else (0, 0, 0)
    return pal


def to_indices(img, palette, allowed, spread=10.0, origin=(0, 0)):
    """Palette indices of img with ordered dithering; allowed: usable indices.
    origin: screen position of the picture, so that the dither pattern lines
    up with the background it is drawn over."""
    cache, out = {}, bytearray(img.w * img.h)
    cands = [(i, palette[i]) for i in sorted(allowed)]
    ox, oy = origin
    i = 0
    for y in range(img.h):
        brow = BAYER[(y + oy) & 7]
        for x in range(img.w):
            t = (brow[(x + ox) & 7] + 0.5) / 64 - 0.5
            d = t * spread
            key = (round(min(255, max(0, img.r[i] + d)) * 63 / 255),
                   round(min(255, max(0, img.g[i] + d)) * 63 / 255),
                   round(min(255, max(0, img.b[i] + d)) * 63 / 255))
            idx = cache.get(key)
            if idx is None:
                c = tuple(v * 255 / 63 for v in key)
                idx = cache[key] = min(cands, key=lambda ic: (_dist(c, ic[1]), ic[0]))[0]
            out[i] = idx
            i += 1
    return bytes(out)

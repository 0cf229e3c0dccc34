"""True-colour drawing surfaces (sRGB floats 0..255) and coverage masks.

Pictures are painted here with gradients, lighting and soft shadows, then
reduced to the shared palette by quantise.py.
"""
import math


def clamp(v, lo=0.0, hi=255.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def smooth(t):
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return t * t * (3 - 2 * t)


class Image:
    def __init__(self, w, h, colour=(0, 0, 0)):
        self.w, self.h = w, h
        n = w * h
        self.r, self.g, self.b = [float(colour[0])] * n, [float(colour[1])] * n, [float(colour[2])] * n

    @classmethod
    def from_fn(cls, w, h, fn):
        img = cls(w, h)
        i = 0
        for y in range(h):
            for x in range(w):
                img.r[i], img.g[i], img.b[i] = fn(x, y)
                i += 1
        return img

    def get(self, x, y):
        i = y * self.w + x
        return self.r[i], self.g[i], self.b[i]

    def set(self, x, y, c):
        i = y * self.w + x
        self.r[i], self.g[i], self.b[i] = c

    def blend(self, x, y, c, a):
        if a <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        i = y * self.w + x
        if a >= 1:
            self.r[i], self.g[i], self.b[i] = c
        else:
            self.r[i] += (c[0] - self.r[i]) * a
            self.g[i] += (c[1] - self.g[i]) * a
            self.b[i] += (c[2] - self.b[i]) * a

    def shade(self, x, y, k):
        """Multiply (k < 1 darkens) or, for k > 1, lighten toward white."""
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        i = y * self.w + x
        if k <= 1:
            self.r[i] *= k
            self.g[i] *= k
            self.b[i] *= k
        else:
            t = min(1.0, k - 1)
            self.r[i] += (255 - self.r[i]) * t
            self.g[i] += (255 - self.g[i]) * t
            self.b[i] += (255 - self.b[i]) * t

    def rect(self, x0, y0, x1, y1, fn, a=1.0):
        """Fill (x0,y0)-(x1,y1) inclusive; fn is a colour or fn(x, y) -> colour."""
        for y in range(max(0, y0), min(self.h - 1, y1) + 1):
            for x in range(max(0, x0), min(self.w - 1, x1) + 1):
                self.blend(x, y, fn(x, y) if callable(fn) else fn, a)

    def paint(self, mask, colour, ox=0, oy=0, opacity=1.0):
        """Blend colour (or colour(x, y) in image coordinates) through a mask."""
        for my in range(mask.h):
            y = my + oy
            if not 0 <= y < self.h:
                continue
            row = my * mask.w
            for mx in range(mask.w):
                a = mask.a[row + mx] * opacity
                if a > 0.002:
                    x = mx + ox
                    if 0 <= x < self.w:
                        self.blend(x, y, colour(x, y) if callable(colour) else colour, a)

    def darken(self, mask, strength, ox=0, oy=0):
        for my in range(mask.h):
            y = my + oy
            if not 0 <= y < self.h:
                continue
            for mx in range(mask.w):
                a = mask.a[my * mask.w + mx] * strength
                if a > 0.002:
                    self.shade(mx + ox, y, 1 - a)

    def blit(self, src, ox, oy):
        for y in range(src.h):
            for x in range(src.w):
                if 0 <= x + ox < self.w and 0 <= y + oy < self.h:
                    self.set(x + ox, y + oy, src.get(x, y))


class Mask:
    def __init__(self, w, h, a=None):
        self.w, self.h = w, h
        self.a = a if a is not None else [0.0] * (w * h)

    def copy(self):
        return Mask(self.w, self.h, list(self.a))

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.a[y * self.w + x]
        return 0.0

    def add_glyph(self, glyph, x, baseline):
        for gy, row in enumerate(glyph.cover):
            y = baseline - glyph.top + gy
            if not 0 <= y < self.h:
                continue
            for gx, c in enumerate(row):
                px = x + glyph.left + gx
                if c and 0 <= px < self.w:
                    i = y * self.w + px
                    self.a[i] = min(1.0, self.a[i] + c)

    def _lines(self, fn, radius):
        w, h, a = self.w, self.h, self.a
        out = [0.0] * (w * h)
        for y in range(h):
            row = a[y * w:(y + 1) * w]
            out[y * w:(y + 1) * w] = fn(row, radius)
        cols = [0.0] * (w * h)
        for x in range(w):
            col = fn(out[x::w], radius)
            cols[x::w] = col
        return Mask(w, h, cols)

    @staticmethod
    def _box(line, r):
        n, out = len(line), [0.0] * len(line)
        acc = sum(line[0:min(n, r + 1)])
        for i in range(n):
            out[i] = acc / (2 * r + 1)
            if i + r + 1 < n:
                acc += line[i + r + 1]
            if i - r >= 0:
                acc -= line[i - r]
        return out

    @staticmethod
    def _max(line, r):
        n = len(line)
        return [max(line[max(0, i - r):i + r + 1]) for i in range(n)]

    def blur(self, radius, passes=2):
        m = self
        for _ in range(passes):
            m = m._lines(Mask._box, radius)
        return m

    def dilate(self, radius):
        return self._lines(Mask._max, radius)

    def scaled(self, k):
        return Mask(self.w, self.h, [min(1.0, v * k) for v in self.a])

    def minus(self, other):
        return Mask(self.w, self.h, [max(0.0, p - q) for p, q in zip(self.a, other.a)])

    def bbox(self):
        xs = [i % self.w for i, v in enumerate(self.a) if v > 0.05]
        ys = [i // self.w for i, v in enumerate(self.a) if v > 0.05]
        return min(xs), min(ys), max(xs), max(ys)


def text_mask(w, h, font, size, text, x, baseline, spacing=0, align="left"):
    """Coverage mask of a line of text (unhinted, anti-aliased)."""
    from .glyphs import rasterise
    codes = tuple(sorted({ord(c) for c in text}))
    _, _, _, glyphs = rasterise(font, size, "gray", codes)
    width = sum(glyphs[ord(c)].advance + spacing for c in text) - spacing
    if align == "centre":
        x -= width // 2
    elif align == "right":
        x -= width
    m = Mask(w, h)
    for c in text:
        g = glyphs[ord(c)]
        m.add_glyph(g, x, baseline)
        x += g.advance + spacing
    return m


def lit(height, x, y, light=(-0.6, -0.75), depth=1.0):
    """Lambert-like shade factor from a height mask: >0 faces the light."""
    dx = height.get(x + 1, y) - height.get(x - 1, y)
    dy = height.get(x, y + 1) - height.get(x, y - 1)
    nx, ny, nz = -dx * depth, -dy * depth, 1.0
    n = math.sqrt(nx * nx + ny * ny + nz * nz)
    lx, ly = light
    lz = math.sqrt(max(0.0, 1 - lx * lx - ly * ly))
    return (nx * lx + ny * ly + nz * lz) / n - lz

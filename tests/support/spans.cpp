/*
 * Scans a rectangle of a bitmap with getpixel, for the box around one colour or for the set of
 * colours in it.
 */
#include "spans.h"

#include <algorithm>

namespace qbtest {

Span spanOf(BITMAP *bmp, int colour, int x0, int y0, int x1, int y1)
{
    // The edges start inverted, so a lone match at (7, 3) sets left = right = 7.
    Span s;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (getpixel(bmp, x, y) == colour) {
                s.left = std::min(s.left, x);
                s.right = std::max(s.right, x);
                s.top = std::min(s.top, y);
                s.bottom = std::max(s.bottom, y);
            }
    return s;
}

std::set<int> coloursIn(BITMAP *bmp, int x0, int y0, int x1, int y1)
{
    std::set<int> seen;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            seen.insert(getpixel(bmp, x, y));
    return seen;
}

}  // namespace qbtest

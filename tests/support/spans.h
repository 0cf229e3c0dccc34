// Where a colour lies on a bitmap: for checking text placement and frames
// without depending on the shapes of the font's glyphs.
#ifndef QB_TESTS_SPANS_H
#define QB_TESTS_SPANS_H

#include <allegro.h>

#include <set>

namespace qbtest {

struct Span {
    int left = 10000, right = -1;  // right is -1 when the colour is absent
    int top = 10000, bottom = -1;
    bool found() const { return right >= 0; }
};

// The pixels of palette index colour within x0..x1, y0..y1 (inclusive).
Span spanOf(BITMAP *bmp, int colour, int x0, int y0, int x1, int y1);

// Every palette index within x0..x1, y0..y1 (inclusive).
std::set<int> coloursIn(BITMAP *bmp, int x0, int y0, int x1, int y1);

}  // namespace qbtest

#endif

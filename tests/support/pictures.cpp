/*
 * Copies pictures out of Allegro bitmaps into plain vectors of palette indices, row by row, and
 * compares indices by the colours they have in the game's palette.
 */
#include "pictures.h"

namespace qbtest {

Picture loadPicture(const std::string &name, RGB *pal)
{
    Picture p;
    BITMAP *b = loadDataBitmap(name, pal);
    if (!b)
        return p;
    p.w = b->w;
    p.h = b->h;
    p.depth = bitmap_color_depth(b);
    p.index.resize(p.w * p.h);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++)
            p.index[y * p.w + x] = getpixel(b, x, y);
    destroy_bitmap(b);
    return p;
}

const RGB *gamePalette()
{
    // Static storage starts as zeros, which is the black palette left when the load fails. The
    // initialiser of the second static makes the load happen once, on the first call.
    static PALETTE pal;
    static bool read = [] {
        loadPicture("qplay.bmp", pal);
        return true;
    }();
    (void)read;
    return pal;
}

bool sameColour(int index, int want)
{
    if (index < 0 || index > 255 || want < 0 || want > 255)
        return false;
    const RGB &a = gamePalette()[index], &b = gamePalette()[want];
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

}  // namespace qbtest

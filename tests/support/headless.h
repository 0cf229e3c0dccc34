// Allegro without a display, for tests that run the game's own procedures:
// the screen and the game's bitmaps are memory bitmaps, timers never run
// and rest() returns at once.
#ifndef QB_TESTS_HEADLESS_H
#define QB_TESTS_HEADLESS_H

#include <allegro.h>

#include <string>

namespace qbtest {

// Idempotent. Brings up Allegro with no system driver, makes screen, back,
// cleanBack and scoreBox memory bitmaps, and loads the palette, the tiles and
// the fonts from data/ (the built-in font stands in for any that are missing).
void headless();

// Directory of the game's run-time files in the source tree.
std::string dataDir();

// A picture of data/ loaded by the library (after headless()), its palette
// into pal when given; nullptr when it cannot be read. The caller frees it.
BITMAP *loadDataBitmap(const std::string &name, RGB *pal = nullptr);

// Palette index at (x, y) of an 8-bit bitmap.
inline int at(BITMAP *bmp, int x, int y) { return getpixel(bmp, x, y); }

}  // namespace qbtest

#endif

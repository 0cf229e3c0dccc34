// The game's pictures and palette as the tests read them from data/,
// through the library's own loader.
#ifndef QB_TESTS_PICTURES_H
#define QB_TESTS_PICTURES_H

#include "headless.h"

#include <string>
#include <vector>

namespace qbtest {

// A picture of data/ (loadDataBitmap, headless.h) as palette indices; w and h are 0 when it cannot be read.
struct Picture {
    int w = 0, h = 0, depth = 0;
    std::vector<int> index;
    int at(int x, int y) const { return index[y * w + x]; }
    explicit operator bool() const { return w > 0; }
};
Picture loadPicture(const std::string &name, RGB *pal = nullptr);

// The palette of every screen: the one stored in qplay.bmp, the picture the
// game loads last. All black when it cannot be read.
const RGB *gamePalette();

// Whether two palette indices show the same colour (entries may repeat a
// colour); false for -1, a pixel that is no palette colour.
bool sameColour(int index, int want);

}  // namespace qbtest

#endif

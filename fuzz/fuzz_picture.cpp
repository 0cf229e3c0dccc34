// Any bytes as "qpause.bmp": the game's loader checks the picture and, when
// it passes, hands it to the library; the picture it then holds is drawn,
// as the game draws its pictures.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "headless.h"
#include "platform/i_files.h"

namespace {

BITMAP *page;

uint32_t le(const uint8_t *p, int n)
{
    uint32_t v = 0;
    for (int k = n - 1; k >= 0; k--)
        v = (v << 8) | p[k];
    return v;
}

// Whether the library would ask for more than 64 MB to hold the picture,
// its pixels and a pointer to each row. Such a picture can be sound (a
// packed one says in two bytes that all its rows are blank), but the memory
// it asks for is more than the fuzzer lets one input have, so it is only
// checked.
bool tooBigToHold(const uint8_t *data, size_t size)
{
    if (size < 26)
        return false;
    bool windows = le(data + 14, 4) == 40;
    if (windows && size < 30)
        return false;
    uint64_t w = windows ? le(data + 18, 4) : le(data + 18, 2);
    uint64_t h = windows ? le(data + 22, 4) : le(data + 20, 2);
    return w * h * 4 + h * 8 > (64u << 20);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qbfuzz::startInScratchDir();
    qbfuzz::guardBitmaps();
    page = create_bitmap(640, 480);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bool passes = qb::bmpComplete(data, size);
    if (passes && tooBigToHold(data, size))
        return 0;
    qbfuzz::writeInput("qpause.bmp", data, size);
    PALETTE palette;
    BITMAP *picture = qb::load_bitmap("qpause.bmp", palette);
    if (!picture)
        return 0;
    if (!passes)
        qbfuzz::fault("a picture the check refuses was loaded");
    clear_bitmap(page);
    blit(picture, page, 0, 0, 0, 0, picture->w, picture->h);
    blit(picture, page, 0, 0, 600, 440, picture->w, picture->h);
    destroy_bitmap(picture);
    return 0;
}

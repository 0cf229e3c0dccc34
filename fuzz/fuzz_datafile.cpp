// Any bytes as "qbdataf.dat": the game's loader checks the file and, when
// it adds up, hands it to the library, which loads every object in it; every
// font it then holds is measured and drawn with every character, as the
// game's screens draw text.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "headless.h"
#include "platform/i_files.h"

namespace {

BITMAP *page;
char allCharacters[256];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qbfuzz::startInScratchDir();
    qbfuzz::guardBitmaps();
    page = create_bitmap(320, 200);
    for (int c = 1; c < 256; c++)
        allCharacters[c - 1] = static_cast<char>(c);
    allCharacters[255] = '\0';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qbfuzz::writeInput("qbdataf.dat", data, size);
    DATAFILE *dat = qb::load_datafile("qbdataf.dat");
    if (!dat)
        return 0;
    for (int n = 0; n < 3; n++) {
        if (dat[n].type != DAT_FONT)
            std::abort();  // the check lets only three fonts through
        FONT *f = static_cast<FONT *>(dat[n].dat);
        clear_bitmap(page);
        text_length(f, allCharacters);
        text_height(f);
        textout_ex(page, f, allCharacters, 0, 0, 215, -1);
        textout_centre_ex(page, f, "Quorbil", 160, 100, 35, -1);
        textout_ex(page, f, allCharacters, -300, 150, 1, 0);
    }
    unload_datafile(dat);
    return 0;
}

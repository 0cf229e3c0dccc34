/*
 * Sets up the game's global bitmaps, palette and font table in memory so that its procedures can
 * run with no display. Loading and set-up call each other: a load first makes sure that Allegro is
 * up, and the set-up loads its own pictures through the same function.
 */
#include "headless.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "state/state.h"

namespace qbtest {

std::string dataDir() { return std::string(QB_SOURCE_DIR) + "/data"; }

static DATAFILE standInFonts[4];

BITMAP *loadDataBitmap(const std::string &name, RGB *pal)
{
    headless();
    PALETTE scratch;
    std::string path = dataDir() + "/" + name;
    return load_bitmap(path.c_str(), pal ? pal : scratch);
}

void headless()
{
    static bool up = false;
    if (up)
        return;
    // Set before any work, because the loadDataBitmap calls below come back into this function and
    // must return at once instead of starting over.
    up = true;

    set_uformat(U_ASCII);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        std::abort();
    // Comes before the first create_bitmap or load, which take their depth from it; at 8 bits a
    // pixel stays a palette index.
    set_color_depth(8);
    text_mode(-1);

    screen = create_bitmap(640, 480);
    qb::back = create_bitmap(640, 480);
    qb::cleanBack = create_bitmap(640, 480);
    qb::scoreBox = create_bitmap(145, 414);
    clear_bitmap(screen);
    clear_bitmap(qb::back);

    qb::darkBack = loadDataBitmap("qbackd.bmp", qb::the_palette);
    qb::lightBack = loadDataBitmap("qback.bmp", qb::the_palette);
    qb::paused = loadDataBitmap("qpause.bmp", qb::the_palette);
    qb::playBox = loadDataBitmap("qplay.bmp", qb::the_palette);  // last: its palette is the game's

    std::string fonts = dataDir() + "/qbdataf.dat";
    qb::datafile = load_datafile(fonts.c_str());
    if (!qb::datafile) {
        for (int n = 0; n < 3; n++) {
            standInFonts[n].dat = font;
            standInFonts[n].type = DAT_FONT;
            standInFonts[n].size = 0;
            standInFonts[n].prop = nullptr;
        }
        // The end mark lets code that walks the table stop after the three fonts, as in a loaded
        // datafile.
        standInFonts[3].type = DAT_END;
        qb::datafile = standInFonts;
    }
}

}  // namespace qbtest

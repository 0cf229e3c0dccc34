/*
 * The first call starts Allegro with no display and fills the globals that drawing code uses;
 * later calls return at once.
 */
#include "bench_support.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "state/state.h"

namespace qbbench {

void headless()
{
    // Static because qb::datafile can still point here after the return.
    static DATAFILE builtIn[4];
    static bool up = false;
    if (up)
        return;
    up = true;

    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        std::abort();
    // Must precede the create_bitmap calls, which take the current colour depth.
    set_color_depth(8);
    text_mode(-1);
    screen = create_bitmap(640, 480);
    qb::back = create_bitmap(640, 480);
    qb::scoreBox = create_bitmap(145, 414);
    clear_bitmap(screen);
    clear_bitmap(qb::back);
    clear_to_color(qb::scoreBox, 189);

    std::string fonts = std::string(QB_SOURCE_DIR) + "/data/qbdataf.dat";
    qb::datafile = load_datafile(fonts.c_str());
    if (!qb::datafile) {
        for (int n = 0; n < 3; n++) {
            builtIn[n].dat = font;
            builtIn[n].type = DAT_FONT;
        }
        builtIn[3].type = DAT_END;
        qb::datafile = builtIn;
    }
}

}  // namespace qbbench

#include "shellscreens.h"

namespace qbtest {

int countIndex(const Screen &s, int x0, int y0, int x1, int y1, int want)
{
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            n += s[y * 640 + x] == want;
    return n;
}

bool waitForScreen(Game &g, const std::function<bool(const Screen &)> &test, int timeoutMs)
{
    return waitUntil([&] { return test(g.screenIndices()); }, timeoutMs, 100);
}

bool pointerPlaced(Game &g)
{
    // Where the menu, the player selection, the help topics, the
    // information page and the tables put it.
    static const Pointer spots[] = {{280, 279}, {175, 420}, {120, 440}, {610, 465}, {110, 460}};
    Pointer p = g.pointer();
    if (p == g.movedTo())
        return false;
    for (const Pointer &s : spots)
        if (p == s)
            return true;
    return false;
}

bool waitForFadedIn(Game &g, const std::function<bool(const Screen &)> &test, int timeoutMs)
{
    if (!waitForScreen(g, test, timeoutMs))
        return false;
    // Where the X server does not show the game's placing of the pointer
    // (seen with the game under a sound server's session), a second is
    // left for the end of the fade instead.
    waitUntil([&] { return pointerPlaced(g); }, 1000, 20);
    return true;
}

double pauseCover(const Screen &s, int fromStrip, int toStrip)
{
    static const Picture pause = loadPicture("qpause.bmp");
    if (pause.w != 400 || pause.h != 40)
        return 0;
    int hits = 0, all = 0;
    for (int k = fromStrip; k <= toStrip; k++)
        for (int y = 1; y < 40; y += 6)
            for (int x = 1; x < 400; x += 11, all++)
                hits += sameColour(s.at(40 + x, 40 + 40 * k + y), pause.at(x, y));
    return double(hits) / all;
}

bool showsTitle(const Screen &s)
{
    static const Picture title = loadPicture("qname.bmp");
    if (title.w != 468 || title.h != 263)
        return false;
    for (int y = 10; y < 263; y += 40)
        for (int x = 10; x < 468; x += 50)
            if (s[(31 + y) * 640 + 85 + x] != title.at(x, y))
                return false;
    return true;
}

bool showsSoundActive(const Screen &s)
{
    return showsTitle(s) && countIndex(s, 150, 320, 290, 348, 0) > 20 && countIndex(s, 150, 320, 290, 348, 5) == 0;
}

bool showsPlayerSelection(const Screen &s) { return s[300 * 640 + 60] == 72 && s[394 * 640 + 144] == 83; }

bool showsMenu(const Screen &s, int switchFace)
{
    // Inside each face, clear of the bevel and the label: (left + 4, top + 4).
    struct Face {
        int x, y, index;
    } faces[] = {{184, 44, switchFace}, {194, 263, 198}, {194, 293, 23},
                 {194, 323, 190},       {194, 383, 203}, {194, 413, 83}};
    for (const Face &f : faces)
        if (s[f.y * 640 + f.x] != f.index)
            return false;
    // The prompt in 215 above the buttons.
    return countIndex(s, 100, 120, 380, 200, 215) > 50;
}

}  // namespace qbtest

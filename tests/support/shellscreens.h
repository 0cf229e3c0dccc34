// What the title screen, the main menu and the help viewer of the real
// binary look like, as palette indices of its screenshots (xgame.h).
#ifndef QB_TESTS_SHELLSCREENS_H
#define QB_TESTS_SHELLSCREENS_H

#include <functional>
#include <string>
#include <vector>

#include "pictures.h"
#include "xgame.h"

namespace qbtest {

// Pixels of the screen inside (x0, y0)-(x1, y1) showing palette index want.
int countIndex(const Screen &s, int x0, int y0, int x1, int y1, int want);

// Takes screenshots until one satisfies the test; false after timeoutMs.
bool waitForScreen(Game &g, const std::function<bool(const Screen &)> &test, int timeoutMs);

// The same, and then waits for the end of the screen's fade-in: the colours
// come within reach of the test a little before the fade is over, and only
// then does the screen put the pointer on its first choice, ready for a
// click. So it waits, by the clock, until the pointer is at such a place and
// not where the test last put it (a second at most); for the screens that
// place it.
bool waitForFadedIn(Game &g, const std::function<bool(const Screen &)> &test, int timeoutMs);

// Whether the game has just put the pointer where one of its screens puts
// it (and the test did not).
bool pointerPlaced(Game &g);

// The title picture in its place (a grid of its pixels).
bool showsTitle(const Screen &s);
// The title with "Sound Active" in index 0 and "No Sound" (index 5) nowhere.
bool showsSoundActive(const Screen &s);
// The main menu: every button's face, the sound switch's as given.
bool showsMenu(const Screen &s, int switchFace = 198);
// The player selection: its panel and the "1" button's face.
bool showsPlayerSelection(const Screen &s);

// Share of the sample points of the field's strips fromStrip to toStrip
// (0 the top, 9 the bottom, 40 rows each) that show the pause picture.
double pauseCover(const Screen &s, int fromStrip = 0, int toStrip = 9);

// Where the main menu's buttons are clicked.
const int soundX = 240, soundY = 55;
const int playX = 240, playY = 274, highX = 240, highY = 304, helpX = 240, helpY = 334;
const int infoX = 240, infoY = 394, exitX = 240, exitY = 424;

}  // namespace qbtest

#endif

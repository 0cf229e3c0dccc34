// The game's windows as the X server and the window manager see them, read
// with xdotool, xprop and xwininfo.
#ifndef QB_TESTS_XWINDOWS_H
#define QB_TESTS_XWINDOWS_H

#include <string>
#include <vector>

namespace qbtest {

// What a shell command writes to standard output.
std::string run(const std::string &command);

// The top-level windows of the game's class ("quorbil", "Quorbil").
std::vector<unsigned long> gameWindows(const std::string &display);

// The one window of the game's class; 0 when none comes within timeoutMs.
unsigned long gameWindow(const std::string &display, int timeoutMs);

// xprop of a window, with the arguments given.
std::string xprop(const std::string &display, unsigned long id, const std::string &args);

// The windows the window manager manages (_NET_CLIENT_LIST).
std::vector<unsigned long> managedWindows(const std::string &display);

bool contains(const std::vector<unsigned long> &ids, unsigned long id);

// A window's place on the screen and its size; w is 0 when it is not known.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Area &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
Area areaOf(const std::string &display, unsigned long id);

// The children of a window.
std::vector<unsigned long> childrenOf(const std::string &display, unsigned long id);

}  // namespace qbtest

#endif

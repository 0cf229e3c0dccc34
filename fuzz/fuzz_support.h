// What every fuzz target does first: headless Allegro in a scratch
// directory, and the input written as the file the game opens by name. For
// the targets that run whole screens: the keyboard of the tests, and a mouse
// that clicks the buttons it is given, one after the other.
#ifndef QB_FUZZ_SUPPORT_H
#define QB_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qbfuzz {

// Headless Allegro with the test keyboard (tests/support/keyboard.h), then
// the working directory moved to a fresh scratch directory in $TMPDIR (by
// default /tmp).
void startInScratchDir();

// From here on every memory bitmap the library makes ends at a page that
// cannot be touched, so that a loader writing past a picture's last row
// stops the run there, which the sanitizer cannot see in the library's own
// code. The memory is counted as the library counts it.
void guardBitmaps();

// Writes the bytes as the file name, replacing what it held.
void writeInput(const char *name, const uint8_t *data, size_t size);

// The whole of a file, empty when it cannot be read.
std::vector<uint8_t> readFile(const char *name);

// The mouse of the screens: all on the game's own thread, no timing. Each
// click is pressed when the game shows or hides the pointer (which it does
// before it waits on checkMouse), and let go at the 200 ms pause that
// checkMouse takes with the button drawn pressed. Give only points inside
// buttons: a press beside them holds checkMouse for ever, which the
// fuzzer's time-out reports.
struct Point {
    int x, y;
};
void scriptClicks(const std::vector<Point> &clicks);
std::size_t clicksLeft();

// Prints the message and stops the program: libFuzzer keeps the input.
[[noreturn]] void fault(const char *what);

}  // namespace qbfuzz

#endif

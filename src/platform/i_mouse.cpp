#include "platform/i_mouse.h"

#include "platform/i_display.h"

#include <atomic>
#include <cstdint>

namespace qb {

namespace {

// The last press of a button in one word, so the input thread hands it
// over whole: its number (bits 33 to 63), whether it has been released
// (bit 32), and the pointer's place (x in bits 16 to 31, y in 0 to 15).
std::atomic<uint64_t> lastPress[2];
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the mouse callback takes no lock");

const uint64_t releasedBit = uint64_t(1) << 32;

uint32_t number(uint64_t press) { return uint32_t(press >> 33); }

// Seen by the game's thread alone: the number of the last press it took.
uint32_t taken[2];

void notePressOf(int b, int x, int y)
{
    uint64_t old = lastPress[b].load();
    uint64_t next;
    do {
        next = (uint64_t(number(old) + 1) << 33) | (uint64_t(uint16_t(x)) << 16) | uint16_t(y);
    } while (!lastPress[b].compare_exchange_weak(old, next));
}

void noteReleaseOf(int b)
{
    uint64_t old = lastPress[b].load();
    while (!(old & releasedBit) && !lastPress[b].compare_exchange_weak(old, old | releasedBit)) {
    }
}

}  // namespace

void notePress(int flags)
{
    if (flags & MOUSE_FLAG_LEFT_DOWN)
        notePressOf(0, mouse_x, mouse_y);
    if (flags & MOUSE_FLAG_LEFT_UP)
        noteReleaseOf(0);
    if (flags & MOUSE_FLAG_RIGHT_DOWN)
        notePressOf(1, mouse_x, mouse_y);
    if (flags & MOUSE_FLAG_RIGHT_UP)
        noteReleaseOf(1);
}

int install_mouse()
{
    int buttons = ::install_mouse();
    if (buttons >= 0)
        mouse_callback = notePress;
    return buttons;
}

void forgetPresses()
{
    for (int b = 0; b < 2; b++)
        taken[b] = number(lastPress[b].load());
}

bool pressCameAndWent(int button, int *x, int *y)
{
    int b = button == 2 ? 1 : 0;
    uint64_t press = lastPress[b].load();
    if (number(press) == taken[b] || !(press & releasedBit))
        return false;
    taken[b] = number(press);
    if (x)
        *x = int16_t(press >> 16);
    if (y)
        *y = int16_t(press);
    return true;
}

}  // namespace qb

// Presses of the mouse buttons as they arrive.
//
// The game's waits look at the held buttons (mouse_b) between two short
// sleeps. A click whose press and release reach the library together (a
// touchpad tap, a remote desktop's click, a quick finger) is over before the
// next look and was never seen. The library's input thread tells the mouse
// callback of every press and release as it takes them in; the callback
// notes the last press of each button with the pointer's place, and the
// waits ask for it when a look finds the button up.
#ifndef QB_PLATFORM_I_MOUSE_H
#define QB_PLATFORM_I_MOUSE_H

#include <allegro.h>

namespace qb {

// The library's install_mouse(), and from then on every press and release
// of the left and right buttons is noted as it arrives.
int install_mouse();

// The mouse callback: notes a press of a button (MOUSE_FLAG_LEFT_DOWN,
// MOUSE_FLAG_RIGHT_DOWN) with the place of the pointer (mouse_x, mouse_y),
// and its release (MOUSE_FLAG_LEFT_UP, MOUSE_FLAG_RIGHT_UP). Runs on the
// library's input thread, and on the game's when it places the pointer;
// it takes no lock.
void notePress(int flags);

// Forgets every press noted so far: at the start of a wait (what came and
// went before it does not count) and at a look that finds the button held
// (what was noted is that very press).
void forgetPresses();

// At a look that found the button (1 left, 2 right) up: true, once, when a
// press of it was noted since the last look and has been released, with
// the place it was pressed at (x and y may be null). A press whose release
// has not been noted yet is left for the next look.
bool pressCameAndWent(int button, int *x = nullptr, int *y = nullptr);

}  // namespace qb

#endif

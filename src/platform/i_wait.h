// Waiting for the player on a machine the game shares.
//
// The game's waits read held input (key[], mouse_b, the joystick after
// poll_joystick) over and over until the state they want shows up. On a
// machine of its own that could be a tight loop; here every such loop gives
// the processor back between two looks, through this one helper.
#ifndef QB_PLATFORM_I_WAIT_H
#define QB_PLATFORM_I_WAIT_H

namespace qb {

// One short wait between two looks at the input: 4 ms at most, less when
// the X server's keyboard or mouse events are taken into the library's
// state meanwhile (the display's presenter takes them in as they arrive,
// i_display.h), so a loop sees each change at once, and without input
// still within 4 ms (well inside one tick of the game's clock), and costs
// next to nothing while nothing happens. A click whose press and release the
// library takes in together never shows in the held state; the mouse
// callback notes it (i_mouse.h).
void waitForInput();

}  // namespace qb

#endif

// Waiting for the player on a machine the game shares.
//
// The game's waits read held input (key[], mouse_b, the joystick after
// poll_joystick) over and over until the state they want shows up. On a
// machine of its own that could be a tight loop; here every such loop gives
// the processor back between two looks, through this one helper.
#ifndef QB_PLATFORM_I_WAIT_H
#define QB_PLATFORM_I_WAIT_H

namespace qb {

// One short wait between two looks at the input: 4 ms. Allegro takes the
// X server's keyboard and mouse events into its state on its own thread
// every 10 ms, so a loop that looks every 4 ms sees each change within 4 ms
// of the library (well inside one tick of the game's clock) and costs next
// to nothing while nothing happens. A click whose press and release the
// library takes in together never shows in the held state; the mouse
// callback notes it (i_mouse.h).
void waitForInput();

}  // namespace qb

#endif

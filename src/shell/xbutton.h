// The bevelled box: one-pixel outline, flat face, two-pixel bevel.
// Every raised thing in the game is one: buttons, squares, panels.
#ifndef QB_SHELL_XBUTTON_H
#define QB_SHELL_XBUTTON_H

namespace qb {

// Draws into the back buffer. Corners inclusive; the bevel uses face + 6
// and face - 6, light on top and left unless mouse (pressed) is non-zero.
void button(int xs, int ys, int xe, int ye, int border, int face, int mouse);

}  // namespace qb

#endif

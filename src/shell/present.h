// How a composed screen reaches the player.
#ifndef QB_SHELL_PRESENT_H
#define QB_SHELL_PRESENT_H

namespace qb {

// Hides the pointer, copies back to the screen and, when a is non-zero,
// fades the palette in from black at speed a.
void showBack(int a);

}  // namespace qb

#endif

// The title screen that opens the game.
#ifndef QB_SHELL_TITLE_H
#define QB_SHELL_TITLE_H

namespace qb {

// The title pictures fade in with the music starting; the pictures are freed.
void showTitle();
// The title with the sound and joystick status, for three seconds at most.
void startUp();

}  // namespace qb

#endif

// The game's window as the desktop sees it: its title, icon, process and
// class, and its close button.
#ifndef QB_PLATFORM_I_WINDOW_H
#define QB_PLATFORM_I_WINDOW_H

namespace qb {

// Gives the window that is shown the game's own face; called after every
// change of the display mode.
void dressWindow();

}  // namespace qb

#endif

// The game's window as the desktop sees it: its title, icon, process and
// class, and its close button.
#ifndef QB_PLATFORM_I_WINDOW_H
#define QB_PLATFORM_I_WINDOW_H

namespace qb {

// Gives the window that is shown, the one the window manager manages, the
// game's own face: the title "Quorbil" (WM_NAME, _NET_WM_NAME), the game's
// icon at 64, 128 and 256 pixels (_NET_WM_ICON, and in WM_HINTS for older
// window managers), the process's number (_NET_WM_PID, with
// WM_CLIENT_MACHINE); its class stays what the start of the library named.
// Its close button then ends the game as SIGTERM does, once a score
// write-back under way is done (qb::endWhenWhole). Called after every
// change of the display mode; does nothing without an X display.
void dressWindow();

}  // namespace qb

#endif

// The signals that end the game: a logout's hang-up, Ctrl-C, Ctrl-\ and a
// plain kill (as a shutdown sends it to every program, and as the window's
// close button ends the game). The start of the library keeps for them the
// handling the game was started with, and the score file's write-back holds
// them, and the close button's end, until the file is whole.
#ifndef QB_PLATFORM_I_SIGNALS_H
#define QB_PLATFORM_I_SIGNALS_H

#include <csignal>

namespace qb {

inline constexpr int quitSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
inline constexpr int quitCount = sizeof quitSignals / sizeof quitSignals[0];

}  // namespace qb

#endif

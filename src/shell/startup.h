// Bringing the game up: library, devices, display, tick counter, resources.
#ifndef QB_SHELL_STARTUP_H
#define QB_SHELL_STARTUP_H

namespace qb {

// The game's start-up, called by the program's entry: library, devices,
// display, tick counter, resources and sound, and returns 0 with all of it
// loaded for the title screen and the menu that follow. A start-up failure
// ends the process here.
int main();

// The 100 Hz timer callback and the marker of where its code ends.
void inc_ynew();
void inc_ynew_end();

}  // namespace qb

#endif

// Bringing the game up: library, devices, display, tick counter, resources.
#ifndef QB_SHELL_STARTUP_H
#define QB_SHELL_STARTUP_H

namespace qb {

// The program: starts everything and runs the game; ends the process.
int main();

// The 100 Hz timer callback and the marker of where its code ends.
void inc_ynew();
void inc_ynew_end();

}  // namespace qb

#endif

// The round message and the end-of-game panel.
#ifndef QB_GAME_PANELS_H
#define QB_GAME_PANELS_H

namespace qb {

void message();  // opens a round; waits for Enter, joystick button 2 or the right button
void loser();    // closes a lost game; hands a non-zero score to the high-score tables

}  // namespace qb

#endif

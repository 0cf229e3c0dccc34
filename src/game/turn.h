// One player's round: the turns, the falling block under the player's
// control, and the pause.
#ifndef QB_GAME_TURN_H
#define QB_GAME_TURN_H

namespace qb {

// What one pass of the drop loop ended in.
enum { falling = 0, landed = 1, abandoned = 2 };

// Turns while playerContinue is 1. Returns 1 when the player left the game
// with Esc (the screen has faded out), 0 when the round is over or lost.
int turnLoop(int gameTime);

// Lets the block fall and follows the input until it lands (0) or Esc (1).
int dropLoop(int gameTime);

// One pass of the drop loop: timed fall, redraw, landing test, one input.
int dropPass(int gameTime);

// The end of a bonus round: the player's gain against the bests of the
// player and of the game; the score panel is redrawn when the player's
// best is beaten.
void bonusRecord();

// The pause screen: strips over the field until Enter, joystick button 2
// or the right button; then the field again.
void pauser();

}  // namespace qb

#endif

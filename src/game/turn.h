// One player's round: the turns, the falling block under the player's
// control, and the pause.
#ifndef QB_GAME_TURN_H
#define QB_GAME_TURN_H

namespace qb {

// How a pass of the drop loop ends: the block still falling, landed, or
// the game abandoned with Esc (the screen has faded out).
enum dropResult { falling, landed, abandoned };

// Turns while playerContinue is 1: abandoned when the player left the game
// with Esc, landed when the round is over or lost.
dropResult turnLoop(int gameTime);

// Lets the block fall and follows the input until it has landed or Esc.
dropResult dropLoop(int gameTime);

// One pass of the drop loop: timed fall, redraw, landing test, one input.
dropResult dropPass(int gameTime);

// The end of a bonus round: the player's gain against the bests of the
// player and of the game; the score panel is redrawn when the player's
// best is beaten.
void bonusRecord();

// The pause screen: strips over the field until Enter, joystick button 2
// or the right button; then the field again.
void pauser();

}  // namespace qb

#endif

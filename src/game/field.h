// The play field and the falling block.
#ifndef QB_GAME_FIELD_H
#define QB_GAME_FIELD_H

namespace qb {

void wipeScreen();    // every cell empty; the field area of back painted empty
void pickColors();    // a new random block in the spawn area (columns 8-10, rows 0-2)
void keyLeft();       // one column left, if the cells beside are empty
void keyRight();      // one column right, likewise
void keyDown();       // one row down, or topLeftY = 20 when it cannot
void keyUp();         // spins the block's outer ring one step anticlockwise
void cycle();         // every column settles under gravity
void checkForLose();  // a filled spawn area ends the player's game (or bonus round)
void screenDraw();    // field, square count and bonus label into back, then shown

}  // namespace qb

#endif

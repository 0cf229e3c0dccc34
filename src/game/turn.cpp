// One player's round: settle, clear, redraw, judge, then a new block that
// falls in time with the tick counter while the player steers it.
#include "game/turn.h"

#include "game/elimination.h"
#include "game/field.h"
#include "game/scorepanel.h"
#include "platform/i_mouse.h"
#include "platform/i_wait.h"
#include "shell/present.h"
#include "state/state.h"

namespace qb {

dropResult turnLoop(int gameTime)
{
    while (playerContinue == 1) {
        showBack(0);
        oldScore = score[player];
        cycle();
        eliminate();
        screenDraw();
        displayScore();
        checkForLose();

        // The quota wins even when the same turn filled the top.
        if (squares <= 0 || inGame[player] == 2) {
            playerContinue = 0;
            inGame[player] = 1;
            if (round == 4)
                bonusRecord();
            break;
        }
        if (inGame[player] == 0) {
            playerContinue = 0;
            break;
        }

        pickColors();
        topLeftX = 8;
        topLeftY = 0;
        yold = ynew;
        if (dropLoop(gameTime) == abandoned)
            return abandoned;
    }
    return landed;
}

void bonusRecord()
{
    int gain = score[player] - startBonus;
    if (gain > scoreBonus[player]) {
        scoreBonus[player] = gain;
        if (gain > bonusScore) {
            bonusScore = gain;
            bonusPlayer = player;
        }
        displayScore();
    }
}

// The inputs of a drop-loop pass, highest first (the type is the file's own).
namespace {
enum { noInput, downInput, spinInput, rightInput, leftInput, pauseInput, leaveInput };
}  // namespace

// The highest input held right now.
static int heldInput()
{
    if (key[KEY_DOWN] || joy_down)
        return downInput;
    if (key[KEY_UP] || joy_b1 || joy_up || (mouse_b & 1))
        return spinInput;
    if (key[KEY_RIGHT] || joy_right)
        return rightInput;
    if (key[KEY_LEFT] || joy_left)
        return leftInput;
    if (key[KEY_ENTER] || joy_b2 || (mouse_b & 2))
        return pauseInput;
    if (key[KEY_ESC])
        return leaveInput;
    return noInput;
}

static int passInput = noInput;  // what the last pass acted on

// After a pass that found nothing held the screen already shows what the
// next pass would draw, until the player does something or the next timed
// fall is due; wait for either, looking at the input all the time. (With a
// fall interval below 0 a fall is always due: no wait at all.)
static void waitForInputOrFall(int gameTime)
{
    while (!(ynew > yold + gameTime) && heldInput() == noInput) {
        waitForInput();
        poll_joystick();
    }
}

dropResult dropLoop(int gameTime)
{
    dropResult pass;
    do {
        pass = dropPass(gameTime);
        if (pass == falling && passInput == noInput)
            waitForInputOrFall(gameTime);
    } while (pass == falling);
    return pass;
}

dropResult dropPass(int gameTime)
{
    // A late fall does not make up for lost time: one row at most.
    if (ynew > yold + gameTime) {
        yold = ynew;
        keyDown();
    }
    screenDraw();
    poll_joystick();
    if (topLeftY > 16)
        return landed;

    // One input a pass, the highest held; the sound plays even when the
    // block cannot move.
    passInput = heldInput();
    switch (passInput) {
    case downInput:
        keyDown();
        play_sample(drop, 30, 125, 1000, 0);
        rest(50);
        break;
    case spinInput:
        keyUp();
        play_sample(spin, 125, 125, 2000, 0);
        rest(100);
        break;
    case rightInput:
        keyRight();
        play_sample(drop, 30, 125, 1500, 0);
        rest(100);
        break;
    case leftInput:
        keyLeft();
        play_sample(drop, 30, 125, 1500, 0);
        rest(100);
        break;
    case pauseInput:
        rest(100);
        pauser();
        break;
    case leaveInput:
        fade_out(4);
        return abandoned;
    }
    return falling;
}

void pauser()
{
    // Drawn straight onto the screen; back still holds the field.
    for (int k = 0; k < 10; k++) {
        blit(paused, screen, 0, 0, 40, 40 + 40 * k, 400, 40);
        play_sample(pause1, 220, 125, 1200, 0);
        rest(100);
    }
    // The right press that paused the game is not the one that ends it.
    poll_joystick();
    forgetPresses();
    while (!key[KEY_ENTER] && !joy_b2 && !(mouse_b & 2) && !pressCameAndWent(2)) {
        waitForInput();
        poll_joystick();
    }
    for (int k = 9; k >= 0; k--) {
        play_sample(pause1, 220, 125, 1200, 0);
        blit(back, screen, 40, 40 + 40 * k, 40, 40 + 40 * k, 400, 40);
        rest(100);
    }
    rest(100);
    showBack(0);
}

}  // namespace qb

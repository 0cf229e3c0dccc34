// One player's round: settle, clear, redraw, judge, then a new block that
// falls in time with the tick counter while the player steers it.
#include "game/turn.h"

#include "game/elimination.h"
#include "game/field.h"
#include "game/scorepanel.h"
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

dropResult dropLoop(int gameTime)
{
    dropResult pass;
    do
        pass = dropPass(gameTime);
    while (pass == falling);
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
    if (key[KEY_DOWN] || joy_down) {
        keyDown();
        play_sample(drop, 30, 125, 1000, 0);
        rest(50);
    } else if (key[KEY_UP] || joy_b1 || joy_up || (mouse_b & 1)) {
        keyUp();
        play_sample(spin, 125, 125, 2000, 0);
        rest(100);
    } else if (key[KEY_RIGHT] || joy_right) {
        keyRight();
        play_sample(drop, 30, 125, 1500, 0);
        rest(100);
    } else if (key[KEY_LEFT] || joy_left) {
        keyLeft();
        play_sample(drop, 30, 125, 1500, 0);
        rest(100);
    } else if (key[KEY_ENTER] || joy_b2 || (mouse_b & 2)) {
        rest(100);
        pauser();
    } else if (key[KEY_ESC]) {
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
    poll_joystick();
    while (!key[KEY_ENTER] && !joy_b2 && !(mouse_b & 2))
        poll_joystick();
    for (int k = 9; k >= 0; k--) {
        play_sample(pause1, 220, 125, 1200, 0);
        blit(back, screen, 40, 40 + 40 * k, 40, 40 + 40 * k, 400, 40);
        rest(100);
    }
    rest(100);
    showBack(0);
}

}  // namespace qb

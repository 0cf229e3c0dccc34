// The round message that opens every round, and the panel that closes a
// lost game.
#include "game/panels.h"

#include <cstdio>

#include "game/field.h"
#include "platform/i_keyboard.h"
#include "platform/i_mouse.h"
#include "platform/i_wait.h"
#include "scores/qualify.h"
#include "shell/present.h"
#include "shell/xbutton.h"
#include "state/state.h"

namespace qb {

void message()
{
    // Room for any int in every line (the level and the minimum grow with
    // the passes and have no upper limit).
    char mess[7][64];
    static const int yshift[7] = {115, 160, 200, 220, 240, 280, 320};
    static const int messColor[7] = {35, 210, 30, 30, 30, 215, 0};

    showBack(0);
    play_sample(level1, 220, 125, 1200, 0);

    snprintf(mess[0], sizeof mess[0], "PLAYER %d", player);
    snprintf(mess[1], sizeof mess[1], "Level %2d           Round %d", level, round);
    snprintf(mess[2], sizeof mess[2], "This round has %d colors.", round + 2);
    snprintf(mess[3], sizeof mess[3], "You need a minimum");
    snprintf(mess[4], sizeof mess[4], "of %2d squares per group.", minLine);
    snprintf(mess[5], sizeof mess[5], "Hit ENTER to start ...");
    snprintf(mess[6], sizeof mess[6], "GOOD LUCK !");

    button(105, 105, 375, 355, 0, 189, 0);
    button(110, 110, 370, 150, 0, color[player], 0);
    showBack(0);

    // The lines go straight to the screen: the next copy of back takes
    // them away together with the boxes that wipeScreen paints over.
    for (int i = 0; i < 7; i++)
        textout_centre(screen, gameFont(1), mess[i], 240, yshift[i], messColor[i]);

    poll_joystick();
    clear_keybuf();
    forgetPresses();
    for (;;) {
        if (key[KEY_ENTER])
            break;
        if (joy_b2)
            break;
        if (mouse_b & 2)
            break;
        if (pressCameAndWent(2))  // a right click over between two looks
            break;
        waitForInput();
        poll_joystick();
    }
    clear_keybuf();
    wipeScreen();
    rest(500);
}

void loser()
{
    play_sample(gong1, 220, 125, 1200, 0);
    button(85, 105, 395, 195, 0, 189, 0);
    textout_centre(back, gameFont(1), "Sorry, End Of Game.", 240, 115, 35);
    textout_centre(back, gameFont(0), "TRY AGAIN !", 240, 150, 35);
    showBack(0);
    rest(3000);
    wipeScreen();
    clear_keybuf();
    if (score[player] != 0)
        checkHigh();
}

}  // namespace qb

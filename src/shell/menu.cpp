/*
 * Runs the main menu as an endless loop: compose the screen in back, show it, wait for a pick, run
 * the chosen activity and start over when it returns. playerPick comes before play because it
 * records the number of players in multi and inGame. The sound switch is handled inside the loop
 * and changes its own row of the button table.
 */
#include "shell/menu.h"

#include <cstdio>
#include <cstdlib>

#include "game/field.h"
#include "game/flow.h"
#include "scores/tables.h"
#include "shell/backgrounds.h"
#include "shell/buttons.h"
#include "shell/help.h"
#include "shell/present.h"
#include "state/state.h"

namespace qb {

const int soundRow = menuRows, playRow = menuRows + 1, highRow = menuRows + 2,
          helpRow = menuRows + 3, infoRow = menuRows + 5, exitRow = menuRows + 6;
const int menuX = 190, menuY = 259;
const int pickX = 140, pickY = 390;

const char pickText[4][40] = {
    "Select the number of player",
    "by clicking on the appropriate box.",
    "Multi-player games are played",
    "by alternating rounds.",
};
// The first two lines of pickText take the first colour, the last two the second, by r / 2.
const int pColor[2] = {215, 35};

// Changes only the table; the new label and face appear when the loop in menu() next draws the
// buttons.
static void setSwitch(const char *text, int face)
{
    std::snprintf(pButton[soundRow].text, sizeof pButton[soundRow].text, "%s", text);
    pButton[soundRow].face = face;
}

void menu()
{
    static int on = 1;  // the sound switch
    static int a = 4;   // fade-in speed of the next showing; 0: none

    for (;;) {
        refreshLight();
        blit(playBox, back, 0, 0, 33, 33, 414, 414);
        showButton(menuRows, playerRows, menuX, menuY);
        textout_centre(back, gameFont(0), "Please click on", 240, 120, 215);
        textout_centre(back, gameFont(0), "a menu item.", 240, 160, 215);
        showBack(a);
        // Back to the normal fade; only the sound switch sets 0 again, which redraws the menu
        // without one.
        a = 4;

        // The pointer starts inside PLAY, which covers x 190 to 290 and y 259 to 289.
        position_mouse(280, 279);
        show_mouse(screen);
        int pick = checkMouse(menuRows, playerRows, menuX, menuY);
        show_mouse(NULL);

        // The sound switch keeps the menu and its music; PLAY goes straight
        // on to the player selection over the menu; the rest fade out.
        if (pick >= highRow)
            fade_out(4);
        if (pick >= playRow)
            stop_sample(start1);

        switch (pick) {
        case soundRow:
            if (on == 1) {
                remove_sound();
                setSwitch("Sound Off", 83);
                on = 0;
            } else {
                setSwitch("Sound On", 198);
                // Switching off removed the sound system, so it must be installed again before the
                // music can restart.
                install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL);
                play_sample(start1, 255, 125, 1000, 1);
                on = 1;
            }
            a = 0;
            break;
        case playRow:
            playerPick();
            fade_out(4);
            play();
            break;
        case highRow:
            high();
            break;
        case helpRow:
            help(0);
            break;
        case infoRow:
            help(2);
            break;
        case exitRow:
            std::exit(97);
        }
    }
}

void playerPick()
{
    wipeScreen();
    showButton(playerRows, tableRows, pickX, pickY);
    for (int r = 0; r < 4; r++)
        textout_centre(back, gameFont(1), pickText[r], 240, 70 + 40 * r, pColor[r / 2]);
    showBack(0);

    position_mouse(175, 420);
    show_mouse(screen);
    int pick = checkMouse(playerRows, tableRows, pickX, pickY);
    show_mouse(NULL);

    // Rows 7 to 10 give 1 to 4 players: row 9 gives 9 - 7 + 1 = 3, and entries 1 to 3 of inGame
    // are set.
    multi = pick - playerRows + 1;
    for (int p = 1; p <= multi; p++)
        inGame[p] = 1;
}

}  // namespace qb

/*
 * Lets the player page through the five high-score tables. high() loops on checkMouse: a pick
 * repaints background and buttons in back, highScore draws the chosen table over them, and
 * showBack copies the result to the screen, until OK ends the loop. The table number, less one,
 * indexes categories, highTitle and highColor, so these must keep the order of the table buttons.
 */
#include "scores/tables.h"

#include <cstdio>
#include <cstring>

#include "scores/category.h"
#include "scores/scorefile.h"
#include "shell/backgrounds.h"
#include "shell/buttons.h"
#include "shell/present.h"
#include "state/state.h"

namespace qb {

const char highTitle[5][35] = {
    "All-Time High Scores",
    "Most Points For Single Group",
    "Most Points For Multiple Group",
    "Highest Bonus Round Scores",
    "High Scores For This Month",
};
const int highColor[5] = {215, 213, 173, 179, 208};

const int buttonX = 20, buttonY = 440;

static void drawButtons()
{
    refreshDark();
    showButton(tableRows, helpRows, buttonX, buttonY);
}

void high()
{
    drawButtons();
    showBack(4);
    position_mouse(110, 460);
    for (;;) {
        show_mouse(screen);
        int pick = checkMouse(tableRows, helpRows, buttonX, buttonY);
        if (pick == tableOk)
            break;
        show_mouse(NULL);
        // The fresh background wipes the previous table, which highScore would otherwise draw
        // over.
        drawButtons();
        // Rows 11 to 15 become tables 1 to 5: a pick of 13 gives 13 - 11 + 1 = 3.
        highScore(pick - tableRows + 1);
        showBack(0);
        show_mouse(screen);
    }
    fade_out(4);
}

void highScore(int hpick)
{
    const int t = hpick - 1;
    const category &c = categories[t];

    char aName[15][30];
    int32_t aScore[15], aDate[15];
    readScores();
    for (int a = 0; a < 15; a++) {
        nameOf(list[a].*c.name, aName[a]);
        aScore[a] = list[a].*c.score;
        aDate[a] = list[a].*c.date;
    }

    textout_centre(back, gameFont(0), highTitle[t], 320, 0, highColor[t]);

    // Once a player's result has coloured a row, a second identical row stays plain or goes to
    // another player with the same name and score.
    bool flag[5] = {false, false, false, false, false};
    for (int a = 0; a < 15; a++) {
        int y = 45 + 25 * a;

        int rowColor = highColor[t];
        for (int h = 1; h <= multi; h++) {
            int32_t value = playerValue(t, h);
            if (std::strcmp(aName[a], playName[h]) == 0 && aScore[a] == value &&
                aDate[a] == highDate && value != 0 && !flag[h]) {
                rowColor = color[h];
                flag[h] = true;
                break;
            }
        }

        // Dates are packed in decimal: 19990412 gives day 12, month 4 and year 1999.
        int day = aDate[a] % 100;
        int mon = (aDate[a] / 100) % 100;
        int year = aDate[a] / 10000;

        // Big enough for any three 32-bit numbers the file may hold.
        char rank[16], points[16], when[48];
        std::snprintf(rank, sizeof rank, "%d.", a + 1);
        std::snprintf(points, sizeof points, "%d", static_cast<int>(aScore[a]));
        std::snprintf(when, sizeof when, "%2d - %3d - %4d", day, mon, year);
        const char *name = aName[a];

        // In the monthly table an entry from another month becomes an empty row; year 0 also
        // suppresses its date below.
        if (hpick == 5 && mon != d.da_mon) {
            name = blankName;
            std::strcpy(points, "0");
            year = 0;
        }

        textout_right(back, gameFont(1), rank, 50, y, rowColor);
        textout(back, gameFont(1), name, 130, y, rowColor);
        textout_right(back, gameFont(1), points, 430, y, rowColor);
        if (year != 0)
            textout_right(back, gameFont(2), when, 610, y + 5, rowColor);
    }
}

}  // namespace qb

/*
 * Ranks one player's results against the five tables held in list and inserts those that earn a
 * place. checkHigh() loads the file, runs enter() per table and writes everything back. The first
 * table reached asks for a name through getNames(), which feeds keys to getText() until it returns
 * 99.
 */
#include "scores/qualify.h"

#include <cstdio>
#include <cstring>

#include "platform/i_keyboard.h"
#include "scores/category.h"
#include "scores/scorefile.h"
#include "shell/present.h"
#include "shell/xbutton.h"
#include "state/state.h"

namespace qb {

char text[30] = "----------";

const int allTime = 0, month = 4;

// Whether the player's value takes place i of table t.
static bool qualifies(int t, const data &entry, int32_t value)
{
    const category &c = categories[t];
    if (t == allTime)
        return entry.*c.score <= value;
    // Dividing by 100 drops the date's last two digits, so an entry from an earlier month yields
    // its place even to a lower score.
    if (t == month)
        return entry.*c.score <= value || entry.*c.date / 100 < highDate / 100;
    // Without the zero test, a 0 would tie with the zero scores of a fresh table and enter it.
    return entry.*c.score <= value && value != 0;
}

static void enter(int t)
{
    const category &c = categories[t];
    int32_t value = playerValue(t, player);
    int i = 0;
    while (i < 15 && !qualifies(t, list[i], value))
        i++;
    if (i == 15)
        return;

    if (std::strcmp(playName[player], blankName) == 0)
        getNames();

    // Works upward from the bottom so no entry is overwritten before it is copied: with i = 12, 13
    // moves to 14, then 12 to 13, and the old last entry drops out.
    for (int b = 14; b > i; b--) {
        char name[30];
        nameOf(list[b - 1].*c.name, name);
        copyName(list[b].*c.name, name);
        list[b].*c.score = list[b - 1].*c.score;
        list[b].*c.date = list[b - 1].*c.date;
    }
    copyName(list[i].*c.name, playName[player]);
    list[i].*c.score = value;
    list[i].*c.date = highDate;

    if (t == allTime && i == 0)
        code = scoreCode(list[0].hScore);
}

void checkHigh()
{
    openScores();
    for (int t = 0; t < 5; t++)
        enter(t);
    closeScores();
}

void getNames()
{
    clear_keybuf();
    play_sample(shigh, 220, 125, 1000, 0);

    char line1[40];
    std::snprintf(line1, sizeof line1, "Player #%d, please type", player);
    const char *line2 = "your name and hit enter.";

    button(65, 105, 415, 275, 0, color[player], 0);
    showBack(0);
    textout_centre(back, gameFont(1), line1, 240, 120, 35);
    textout_centre(back, gameFont(1), line2, 240, 150, 35);
    rect(back, 134, 199, 346, 241, 35);
    rectfill(back, 135, 200, 345, 240, 255);
    showBack(0);

    // The field starts empty, whatever the buffer held from the last name.
    int count = 0;
    text[0] = '\0';
    for (;;) {
        count = getText(count);
        if (count == 99)
            break;
        // Measured after the key is added; a character that takes the name past 200 pixels is
        // removed again, undrawn.
        if (text_length(gameFont(0), text) > 200) {
            count--;
            text[count] = '\0';
        } else {
            rectfill(screen, 135, 200, 345, 240, 255);
            textout_centre(screen, gameFont(0), text, 240, 200, 215);
        }
    }

    std::strcpy(playName[player], text);
    std::strcpy(text, blankName);
}

int getText(int count)
{
    int ch = readkey() & 0xff;
    if (ch == 13) {
        if (count != 0) {
            text[count] = '\0';
            return 99;
        }
    } else if (ch == 8) {
        if (count != 0) {
            count--;
            text[count] = '\0';
        }
    } else if (ch >= 32 && ch <= 126) {
        // Stops at 29 characters, leaving text's 30th byte for the terminator and keeping counts
        // clear of 99.
        if (count < 29) {
            text[count] = static_cast<char>(ch);
            count++;
            text[count] = '\0';
        }
    }
    return count;
}

}  // namespace qb

#include "shell/help.h"

#include <cstdio>

#include "shell/backgrounds.h"
#include "shell/buttons.h"
#include "shell/present.h"
#include "state/state.h"

namespace qb {

char storybuf[17][60];

static FILE *fp;  // the help file, open only while a page is read

const char helpFile[] = "quohelp.txt";
const int pageRows = 16;
const int showColor[9] = {83, 96, 203, 65, 198, 173, 168, 59, 83};

// Sections 0 and 1 are never shown and 2 is the information page; the
// topics have the sections after it, in the order of their buttons.
const int firstTopicSection = 3;
const int helpX = 20, helpY = 420;

void readPage(int k)
{
    fp = std::fopen(helpFile, "r");

    // Skip the sections before k: every line (or piece of a line) that
    // starts with '*' closes one.
    int separators = 0;
    while (fp && separators < k && std::fgets(storybuf[0], sizeof storybuf[0], fp))
        if (storybuf[0][0] == '*')
            separators++;

    // Rows past the end of the file stay empty; so does a row the read
    // failed on, whose buffer the C library leaves undefined.
    for (int r = 0; r < pageRows; r++) {
        storybuf[r][0] = '\0';
        if (fp && separators == k && !std::fgets(storybuf[r], sizeof storybuf[r], fp))
            storybuf[r][0] = '\0';
    }

    if (fp)
        std::fclose(fp);
    fp = nullptr;
}

void showHelp(int moveColor)
{
    for (int r = 0; r < pageRows; r++) {
        const char *row = storybuf[r];
        if (row[0] == '*')
            return;
        int y = 10 + 21 * r;

        show_mouse(NULL);
        textout_centre(screen, gameFont(1), row, 320, y, 215);
        show_mouse(screen);

        rest(40);

        // Capitals, digits, blanks and the like start a new colour; a line
        // that begins in lower case carries on the colour of the one before.
        if (static_cast<signed char>(row[0]) <= 'Z') {
            moveColor++;
            if (moveColor > 7)
                moveColor = 0;
        }
        // Pages from "Players" on may open in lower case, with the index
        // still past the colours: it starts over at the first, as it does
        // after the eighth.
        if (moveColor < 0 || moveColor > 8)
            moveColor = 0;

        show_mouse(NULL);
        textout_centre(screen, gameFont(1), row, 320, y, showColor[moveColor]);
        show_mouse(screen);
    }
}

void help(int b)
{
    refreshDark();
    int start = b == 0 ? helpRows : helpOk;
    showButton(start, rowsEnd, helpX, helpY);
    showBack(4);
    if (b == 0)
        position_mouse(120, 440);
    else
        position_mouse(610, 465);

    int k = b;  // the section waiting to be shown; 0: none
    for (;;) {
        if (k == 0) {
            show_mouse(screen);
            int pick = checkMouse(start, rowsEnd, helpX, helpY);
            show_mouse(NULL);
            if (pick == helpOk) {
                fade_out(4);
                return;
            }
            k = firstTopicSection + pick - helpRows;
        }
        readPage(k);
        showHelp(k);
        k = 0;
    }
}

}  // namespace qb

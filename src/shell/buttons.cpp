/*
 * Draws buttons from one table and turns mouse presses into row numbers. A screen passes a range
 * of rows and an offset to showButton, copies back to the screen, then calls checkMouse with the
 * same range and offset so that the tested areas match the drawn ones. The pressed look travels
 * through the global mouse: checkMouse sets it, showButton draws by it, and buttonLabel clears it.
 */
#include "shell/buttons.h"

#include "platform/i_mouse.h"
#include "platform/i_wait.h"
#include "shell/present.h"
#include "shell/xbutton.h"
#include "state/state.h"

namespace qb {

// The row constants in the header depend on this order, so inserting a row means moving them. The
// table is not const because the menu rewrites the text and face of row 0.
placeButton pButton[28] = {
    {-10, -219, 110, -189, 0, 198, "Sound On"},
    {0, 0, 100, 30, 0, 198, "PLAY"},
    {0, 30, 100, 60, 0, 23, "HIGH"},
    {0, 60, 100, 90, 0, 190, "HELP"},
    {0, 0, 0, 0, 0, 0, ""},
    {0, 120, 100, 150, 0, 203, "INFO"},
    {0, 150, 100, 180, 0, 83, "EXIT"},
    {0, 0, 50, 50, 0, 83, "1"},
    {50, 0, 100, 50, 0, 198, "2"},
    {100, 0, 150, 50, 0, 96, "3"},
    {150, 0, 200, 50, 0, 23, "4"},
    {0, 0, 100, 30, 0, 23, "High"},
    {100, 0, 220, 30, 0, 23, "Singles"},
    {220, 0, 330, 30, 0, 23, "Multi."},
    {330, 0, 440, 30, 0, 23, "Bonus"},
    {440, 0, 550, 30, 0, 23, "Month"},
    {550, 0, 600, 30, 0, 96, "OK"},
    {0, 0, 110, 28, 0, 190, "General"},
    {110, 0, 220, 28, 0, 190, "Levels"},
    {220, 0, 330, 28, 0, 190, "Scores"},
    {330, 0, 430, 28, 0, 190, "Bonus"},
    {430, 0, 550, 28, 0, 190, "Strategy"},
    {0, 28, 120, 56, 0, 190, "Controls"},
    {120, 28, 230, 56, 0, 190, "Players"},
    {230, 28, 340, 56, 0, 190, "Highs"},
    {340, 28, 440, 56, 0, 190, "Web"},
    {440, 28, 550, 56, 0, 190, "Misc."},
    {550, 0, 600, 56, 0, 96, "OK"},
};

int mouse = 0;

const int bColor[2] = {0, 215};
const int noButton = 4;

void showButton(int start, int end, int xplace, int yplace)
{
    for (int a = start; a < end; a++) {
        if (a == noButton)
            continue;
        const placeButton &b = pButton[a];
        button(b.xs + xplace, b.ys + yplace, b.xe + xplace, b.ye + yplace, b.border, b.face, mouse);
        buttonLabel(a, xplace, yplace);
    }
}

void buttonLabel(int a, int xplace, int yplace)
{
    const placeButton &b = pButton[a];
    int pressed = mouse != 0;
    // PLAY placed at (190, 259) has its label centred on x = 190 + 50 = 240 with its top at 259 +
    // 15 - 14 = 260; pressed, it moves two pixels right.
    textout_centre(back, gameFont(1), b.text,
                   b.xs + xplace + (b.xe - b.xs) / 2 + 2 * pressed,
                   b.ys + yplace + (b.ye - b.ys) / 2 - 14, bColor[pressed]);
    mouse = 0;
}

bool buttonHit(int a, int xplace, int yplace, int x, int y)
{
    const placeButton &b = pButton[a];
    // Edges are excluded, so a point on the border shared by two neighbours, such as x = 100
    // between rows 11 and 12, selects neither.
    return a != noButton && b.xs + xplace < x && x < b.xe + xplace && b.ys + yplace < y &&
           y < b.ye + yplace;
}

int checkMouse(int start, int end, int xplace, int yplace)
{
    // Presses made before the call must not pick a button here.
    forgetPresses();
    for (;;) {
        // Held outside every button, the press is tested again and again:
        // sliding onto a button while it is held selects that button. A
        // press that came and went since the last look counts as a press
        // where it was made, followed by its release.
        int x, y;
        bool pressed = mouse_b & 1;
        if (pressed) {
            forgetPresses();
            x = mouse_x;
            y = mouse_y;
        } else {
            pressed = pressCameAndWent(1, &x, &y);
        }
        for (int a = start; pressed && a < end; a++) {
            if (!buttonHit(a, xplace, yplace, x, y))
                continue;
            mouse = 1;
            showButton(a, a + 1, xplace, yplace);
            showBack(0);
            play_sample(click, 220, 125, 1400, 0);
            rest(200);
            // Returning only after the release keeps a held button from selecting something on the
            // next screen.
            while (mouse_b & 1)
                waitForInput();
            // The pressed drawing has set mouse back to 0, so this one shows the button raised.
            showButton(a, a + 1, xplace, yplace);
            showBack(0);
            return a;
        }
        waitForInput();
    }
}

}  // namespace qb

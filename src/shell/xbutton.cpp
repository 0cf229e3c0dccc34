/*
 * Draws a bevelled box into back whose light and dark edges swap when it is pressed.
 */
#include "shell/xbutton.h"

#include "state/state.h"

namespace qb {

void button(int xs, int ys, int xe, int ye, int border, int face, int mouse)
{
    // For face 198 light is 204 and dark 192; pressed, they trade places.
    int step = mouse == 0 ? 6 : -6;
    int light = face + step;
    int dark = face - step;

    rect(back, xs, ys, xe, ye, border);
    rectfill(back, xs + 3, ys + 3, xe - 3, ye - 3, face);
    hline(back, xs + 1, ys + 1, xe - 1, light);
    hline(back, xs + 1, ys + 2, xe - 2, light);
    vline(back, xs + 1, ys + 2, ye - 1, light);
    vline(back, xs + 2, ys + 2, ye - 2, light);
    // The dark lines come last and so own the corner pixels they share with the light ones.
    hline(back, xs + 2, ye - 2, xe - 1, dark);
    hline(back, xs + 1, ye - 1, xe - 1, dark);
    vline(back, xe - 2, ys + 2, ye - 2, dark);
    vline(back, xe - 1, ys + 1, ye - 2, dark);
}

}  // namespace qb

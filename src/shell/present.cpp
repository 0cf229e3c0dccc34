/*
 * Copies back to the screen, leaving the pointer hidden for callers to show again.
 */
#include "shell/present.h"

#include "state/state.h"

namespace qb {

void showBack(int a)
{
    show_mouse(NULL);
    blit(back, screen, 0, 0, 0, 0, 640, 480);
    if (a != 0)
        fade_in(the_palette, a);
}

}  // namespace qb

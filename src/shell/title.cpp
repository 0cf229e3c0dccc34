/*
 * Shows the title pictures, then adds the sound and joystick status and waits briefly. showTitle
 * leaves its composition in back, and startUp writes the status over it. The sequence can run only
 * once, because loadBacks and showTitle free their source pictures.
 */
#include "shell/title.h"

#include <allegro.h>

#include "shell/backgrounds.h"
#include "shell/present.h"
#include "state/state.h"

namespace qb {

void showTitle()
{
    play_sample(start1, 255, 125, 1000, 1);  // loops until an activity is picked
    loadBacks();
    refreshLight();
    blit(title, back, 0, 0, 85, 31, 468, 263);
    blit(title2, back, 0, 0, 100, 370, 439, 85);
    showBack(2);
    rest(1500);
    destroy_bitmap(title);
    destroy_bitmap(title2);
    title = nullptr;
    title2 = nullptr;
}

void startUp()
{
    showTitle();

    // Both flags are 0 on success, so non-zero picks the "No" text.
    if (soundCard)
        textout_centre(back, gameFont(1), "No Sound", 220, 320, 5);
    else
        textout_centre(back, gameFont(1), "Sound Active", 220, 320, 0);
    if (joyStick)
        textout_centre(back, gameFont(1), "No Joystick", 420, 320, 5);
    else
        textout_centre(back, gameFont(1), "Joystick Active", 420, 320, 0);
    showBack(0);

    // Three seconds at most; Enter or the left button cuts it short.
    for (int t = 0; t < 30; t++) {
        if (key[KEY_ENTER] || (mouse_b & 1))
            break;
        rest(100);
    }
    fade_out(2);
}

}  // namespace qb

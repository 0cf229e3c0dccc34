#include "platform/i_keyboard.h"

#include "platform/i_wait.h"

namespace qb {

void clear_keybuf()
{
    // Without a keyboard handler readkey() takes nothing out, and there is
    // no input thread to race with.
    if (!keyboard_driver) {
        ::clear_keybuf();
        return;
    }
    // The buffer holds 63 keys; the bound keeps a key storm from holding
    // the game here, and is far more than a player can type meanwhile.
    for (int taken = 0; taken < 1024 && keypressed(); taken++)
        ::readkey();
}

int readkey()
{
    // Without a keyboard driver the library answers at once: nothing to
    // wait for here.
    if (keyboard_driver)
        while (!keypressed())
            waitForInput();
    return ::readkey();
}

}  // namespace qb

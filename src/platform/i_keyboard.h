// The key buffer as the game reads and empties it: a wait for a key that
// gives the processor back, and a clear that is safe while the input thread
// adds keys.
//
// Allegro guards its key buffer with a plain counter that clear_keybuf() on
// the game's thread and the input thread's key handler both raise and lower
// without atomic operations. When the two meet, the counter can be left
// raised, and from then on the handler takes the buffer for busy and drops
// every key for good: a name prompt that never sees a letter again.
#ifndef QB_PLATFORM_I_KEYBOARD_H
#define QB_PLATFORM_I_KEYBOARD_H

#include <allegro.h>

namespace qb {

// Empties the key buffer the way readkey() takes keys out of it, from the
// reading end only, so it never touches the counter the input thread uses.
// Keys pressed before the call are gone afterwards.
void clear_keybuf();

// The library's readkey(), waiting as the game's other waits do (the
// library's own wait looks at the key buffer every millisecond).
int readkey();

}  // namespace qb

#endif

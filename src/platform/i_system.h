// What the game expects of the machine beneath Allegro, made good on Linux:
// the calendar date record, the interrupt-time memory locks, binary file
// flags, and the few library calls whose plain Linux behaviour would not
// tell the player the truth or would fall over on a missing sample.
//
// Game code lives in namespace qb; the functions declared here hide the
// library's own inside it, so the game's calls read as they always have.
#ifndef QB_PLATFORM_I_SYSTEM_H
#define QB_PLATFORM_I_SYSTEM_H

#include <allegro.h>
#include "platform/i_joystick.h"
#include <fcntl.h>
#include <cstdint>

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace qb {

// Today's date as the game keeps it: year, day, month, in that order.
struct date {
    int16_t da_year;
    int8_t da_day;
    int8_t da_mon;
};

// Fills the record from the local calendar.
void getdate(struct date *dt);

// Locking code and data for interrupt-time use: Linux pages never move
// under a timer callback, so there is nothing to do and nothing can fail.
int _go32_dpmi_lock_data(void *address, unsigned long size);
int _go32_dpmi_lock_code(void *address, unsigned long size);

// Digital sound as the player hears it: 0 only when a real output driver
// was found. Allegro's silent fallback driver counts as no sound.
int install_sound(int digi, int midi, const char *cfg_path);

// A sample whose file could not be loaded plays nothing. (Taking the
// sample non-const makes these the better match for the game's own samples.)
void play_sample(SAMPLE *spl, int vol, int pan, int freq, int loop);
void stop_sample(SAMPLE *spl);

// Gives Ctrl-C, Ctrl-\ and a plain kill back the handling the game was
// started with. Call it right after allegro_init().
void restoreQuitSignals();

}  // namespace qb

#endif

// What the game expects of the machine beneath Allegro, made good on Linux:
// the calendar date record, the interrupt-time memory locks, binary file
// flags, and the few library calls whose plain Linux behaviour would not
// tell the player the truth, would fall over on a missing sample, or would
// start the library or the display otherwise than a player expects.
//
// Game code lives in namespace qb; the functions declared here hide the
// library's own inside it, so the game's calls read as they always have.
#ifndef QB_PLATFORM_I_SYSTEM_H
#define QB_PLATFORM_I_SYSTEM_H

#include <allegro.h>
#include "platform/i_display.h"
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

// A sample whose file could not be loaded plays nothing. The game's samples
// are not const, so these are the better match for them than the library's
// (found too, through the SAMPLE type); a const sample would go to the
// library's unguarded call instead, so that call does not build: it is
// ambiguous between the library's and the deleted one here.
void play_sample(SAMPLE *spl, int vol, int pan, int freq, int loop);
void play_sample(const SAMPLE *spl, int vol, int pan, int freq, int loop) = delete;
void stop_sample(SAMPLE *spl);
void stop_sample(const SAMPLE *spl) = delete;

// What the library's allegro_init() stands for, made good. Text is plain
// 8-bit, one byte one character, whatever bytes a name or help line holds;
// and Ctrl-C, Ctrl-\ and a plain kill keep the handling the game was
// started with, instead of the library's, which shuts the library down
// inside the signal handler. The window the library makes then carries the
// game's own name and class (X11's WM_CLASS "quorbil", "Quorbil"), the class
// the menu entry names as its StartupWMClass.
int _install_allegro_version_check(int system_id, int *errno_ptr,
                                   int (*atexit_ptr)(void (*func)(void)), int version);

// The 640x480 picture on the display (platform/i_display.h), and when the
// desktop refuses it the library's window of that size.
int set_gfx_mode(int card, int w, int h, int v_w, int v_h);

}  // namespace qb

#endif

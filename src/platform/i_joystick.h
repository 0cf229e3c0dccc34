// The joystick or gamepad as a Linux player has it: the kernel's joystick
// device (/dev/input/js0) through Allegro's Linux driver, the D-pad of
// today's pads steering like the stick, and a pad pulled out mid-game
// leaving the game to the keyboard and mouse.
//
// The game reads the first joystick through the library's old flags
// (joy_left, joy_b2 and so on). The library's flags follow the left stick
// only; the flags declared here take their place inside namespace qb and
// are filled in by poll_joystick().
#ifndef QB_PLATFORM_I_JOYSTICK_H
#define QB_PLATFORM_I_JOYSTICK_H

#include <allegro.h>

#undef joy_left
#undef joy_right
#undef joy_up
#undef joy_down
#undef joy_b1
#undef joy_b2

namespace qb {

// 0 only when a joystick was actually found. The library's old call of the
// same name asks for a joystick type Linux does not have and so never
// opens the joystick device; this one lets the library find it.
int initialise_joystick();

// Reads the joystick's new state into the flags below. A direction counts
// when the left stick or the D-pad points that way. Once the pad's device
// fails to read (the pad was pulled out) every flag stays 0.
int poll_joystick();

extern int joy_left, joy_right, joy_up, joy_down;
extern int joy_b1, joy_b2;

}  // namespace qb

#endif

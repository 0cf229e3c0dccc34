// The game's own ALSA output for the library's digital sound.
//
// The library's ALSA driver is run by its background thread every 10 ms:
// each time the device has room it writes the period it mixed the time
// before and mixes the next, so a new sound waited for the next mix, one
// more period, the whole device buffer and then the sound server's cycle
// (about 90 ms from a key to the sink through a desktop's sound server).
// Its periods must hold more than the 10 ms of its tick, or the mixing
// falls behind and the music drops out.
//
// This driver keeps the library's mixer (every voice's volume, pan, rate,
// loop and ramp are mixed by the library's own code, as before) but writes
// to ALSA from a thread of its own that the device wakes when it has room
// for a period, mixes that period just then and writes it at once, so the
// periods can be short and the device buffer small.
#ifndef QB_PLATFORM_I_SOUND_H
#define QB_PLATFORM_I_SOUND_H

namespace qb {

// Puts the driver first in the library's list of digital drivers, under
// the library's ALSA driver's id (so `digi_card = ALSA` in a player's
// configuration picks it as well). Call after allegro_init(), before
// install_sound(); calling it again does nothing. It reads the library's
// `[sound]` settings as the library's driver does: `alsa_device` (the PCM,
// "default" by default), `alsa_fragsize` (frames a period) and
// `alsa_numfrags` (periods in the device), `sound_freq`, `sound_bits`,
// `sound_stereo`. With `alsa_output = library` it leaves the library's own
// ALSA driver in its place, for measuring the one against the other.
void registerAlsaDriver();

}  // namespace qb

#endif

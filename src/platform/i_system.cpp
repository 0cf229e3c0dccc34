#include "platform/i_system.h"

#include <unistd.h>
#include <xalleg.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

namespace qb {

namespace {

// allegro_init() answers these signals by shutting the library down inside
// the signal handler while its display and sound threads still run: now and
// then that aborts or hangs the game instead of ending it, and a signal the
// game was started to ignore (a launch in the background) is then ignored
// with the library gone, so the next drawing crashes. Nothing needs tidying
// by hand when the process ends (the X server takes the window back, the
// sound system its device), so the quit signals keep what they were at
// start-up.
const int quitSignals[] = {SIGINT, SIGQUIT, SIGTERM};
const int quitCount = sizeof quitSignals / sizeof quitSignals[0];

const char windowName[] = "quorbil";
const char windowClass[] = "Quorbil";

// Read before main() runs, so before allegro_init() replaces them.
const struct StartActions {
    struct sigaction action[quitCount];
    StartActions()
    {
        for (int i = 0; i < quitCount; i++)
            sigaction(quitSignals[i], nullptr, &action[i]);
    }
} startActions;

}  // namespace

int _install_allegro_version_check(int system_id, int *errno_ptr,
                                   int (*atexit_ptr)(void (*func)(void)), int version)
{
    set_uformat(U_ASCII);
    // The window's class ties it to the game's menu entry (its
    // StartupWMClass), so a dock or task bar shows the game's own name and
    // icon for it. The library makes its window while it starts, with the
    // name and class it holds then; named any later, only an inner window
    // that window managers never look at would get them.
    xwin_set_window_name(windowName, windowClass);
    int result = ::_install_allegro_version_check(system_id, errno_ptr, atexit_ptr, version);
    for (int i = 0; i < quitCount; i++)
        sigaction(quitSignals[i], &startActions.action[i], nullptr);
    return result;
}

int set_gfx_mode(int card, int w, int h, int v_w, int v_h)
{
    int result = ::set_gfx_mode(card, w, h, v_w, v_h);
    if (result != 0 && card == GFX_AUTODETECT)
        result = ::set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, v_w, v_h);
    return result;
}

void getdate(struct date *dt)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    dt->da_year = static_cast<int16_t>(local.tm_year + 1900);
    dt->da_day = static_cast<int8_t>(local.tm_mday);
    dt->da_mon = static_cast<int8_t>(local.tm_mon + 1);
}

int _go32_dpmi_lock_data(void *, unsigned long) { return 0; }
int _go32_dpmi_lock_code(void *, unsigned long) { return 0; }

namespace {

// Allegro's ALSA driver keeps five periods of 1024 frames in the device and
// mixes one period ahead of them: through a desktop's sound server a key's
// sound came about 170 ms after the press. Four periods of 512 frames
// (46 ms at 44.1 kHz) bring that to about 90 ms; with fewer, the music
// drops out for a moment now and then. The driver mixes one period each
// time its 10 ms background tick finds room for one, so a period must hold
// more than 10 ms of sound (441 frames at 44.1 kHz) for the mixing to keep
// up at all: the period is the power of two above that at the mixing rate
// (512 frames at 44.1 or 48 kHz), as the driver picks its own sizes. A
// setting in the player's own configuration (~/.allegrorc, allegro.cfg) is
// kept as it is. The settings go in as the library's override data, which
// it never writes back to a file.
void askForAShortAlsaBuffer()
{
    static bool asked = false;
    if (asked)
        return;
    asked = true;
    std::string settings = "[sound]\n";
    if (!get_config_string("sound", "alsa_fragsize", nullptr)) {
        int rate = get_config_int("sound", "sound_freq", 44100);
        int tick = (rate > 0 ? rate : 44100) / 100, frames = 1;
        while (frames <= tick)
            frames <<= 1;
        settings += "alsa_fragsize = " + std::to_string(frames) + "\n";
    }
    if (!get_config_string("sound", "alsa_numfrags", nullptr))
        settings += "alsa_numfrags = 4\n";
    override_config_data(settings.c_str(), static_cast<int>(settings.size()));
}

}  // namespace

int install_sound(int digi, int midi, const char *cfg_path)
{
    askForAShortAlsaBuffer();
    // Probing for a sound device makes the sound libraries complain on
    // standard error about every device that is not there; the title
    // screen tells the player the outcome, so keep the probe quiet.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int quiet = open("/dev/null", O_WRONLY);
    if (saved >= 0 && quiet >= 0)
        dup2(quiet, STDERR_FILENO);
    int result = ::install_sound(digi, midi, cfg_path);
    std::fflush(stderr);
    if (saved >= 0 && quiet >= 0)
        dup2(saved, STDERR_FILENO);
    if (quiet >= 0)
        close(quiet);
    if (saved >= 0)
        close(saved);
    if (result == 0 && digi_card == DIGI_NONE)
        return -1;
    return result;
}

void play_sample(SAMPLE *spl, int vol, int pan, int freq, int loop)
{
    if (spl)
        ::play_sample(spl, vol, pan, freq, loop);
}

void stop_sample(SAMPLE *spl)
{
    if (spl)
        ::stop_sample(spl);
}

}  // namespace qb

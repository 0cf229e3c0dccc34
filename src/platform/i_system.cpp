#include "platform/i_system.h"

#include "platform/i_sound.h"
#include "platform/i_window.h"

#include <unistd.h>
#include <xalleg.h>

#include <csignal>
#include <cstdio>
#include <ctime>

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
    if (result == 0)
        dressWindow();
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

int install_sound(int digi, int midi, const char *cfg_path)
{
    // The game's own ALSA output goes first (src/platform/i_sound.h).
    registerAlsaDriver();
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

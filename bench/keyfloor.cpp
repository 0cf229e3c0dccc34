// The floor of a key's sound: the least a program can do between a key
// press and its sound at the sink, with the game's buffer (three periods of
// 256 frames, 44.1 kHz, 16-bit stereo, on ALSA's default device). A window
// of its own takes the keys; the device is kept fed with silence, and each
// KeyPress starts a 40 ms tone in the very next period mixed. X and ALSA
// only, one thread. Run by bench/keytosound.sh (keytosound --floor).
// With KEYFLOOR_LOOK_MS set, it looks at the keys only that often (the
// library reads the X server's events every 10 ms), to show what such a
// look costs. KEYFLOOR_PERIOD and KEYFLOOR_PERIODS give it another buffer,
// to be set beside the game's own (alsa_fragsize, alsa_numfrags).
#include <X11/Xlib.h>
#include <alsa/asoundlib.h>
#include <poll.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const unsigned rate = 44100;
snd_pcm_uframes_t period = 256;
unsigned periods = 3;
const long toneFrames = rate / 25;

int fail(const char *why)
{
    std::fprintf(stderr, "keyfloor: %s\n", why);
    return 1;
}

}  // namespace

int main()
{
    if (const char *p = std::getenv("KEYFLOOR_PERIOD"))
        period = static_cast<snd_pcm_uframes_t>(std::atol(p));
    if (const char *p = std::getenv("KEYFLOOR_PERIODS"))
        periods = static_cast<unsigned>(std::atol(p));
    if (period < 16 || periods < 2)
        return fail("KEYFLOOR_PERIOD of 16 frames or more, and KEYFLOOR_PERIODS of 2 or more");
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return fail("no display");
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 640, 480, 0, 0, 0);
    XSelectInput(d, w, KeyPressMask | ExposureMask);
    XMapRaised(d, w);
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == Expose)
            break;
    }
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XFlush(d);

    snd_pcm_t *pcm;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return fail("cannot open the default device");
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t size = period;
    unsigned count = periods, r = rate;
    snd_pcm_uframes_t buffer = 0;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 || snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, 2) < 0 || snd_pcm_hw_params_set_rate_near(pcm, hw, &r, nullptr) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm, hw, &size, nullptr) < 0 ||
        snd_pcm_hw_params_set_periods_near(pcm, hw, &count, nullptr) < 0 || snd_pcm_hw_params(pcm, hw) < 0 ||
        snd_pcm_hw_params_get_buffer_size(hw, &buffer) < 0)
        return fail("the device refused its settings");
    snd_pcm_sw_params_t *sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer);
    snd_pcm_sw_params_set_avail_min(pcm, sw, size);
    if (snd_pcm_sw_params(pcm, sw) < 0)
        return fail("the device refused its settings");
    int n = snd_pcm_poll_descriptors_count(pcm);
    if (n <= 0)
        return fail("no poll descriptors");
    std::vector<pollfd> fds(static_cast<size_t>(n) + 1);
    snd_pcm_poll_descriptors(pcm, fds.data(), static_cast<unsigned>(n));
    fds.back() = pollfd{ConnectionNumber(d), POLLIN, 0};
    snd_pcm_prepare(pcm);
    const char *lookText = std::getenv("KEYFLOOR_LOOK_MS");
    const auto look = std::chrono::milliseconds(lookText ? std::atoi(lookText) : 0);
    auto nextLook = std::chrono::steady_clock::now();
    if (look.count() > 0)
        fds.back().fd = -1;  // the keys on the clock, not when they come

    std::vector<short> mixed(size * 2);
    long toneLeft = 0, tonePos = 0;
    for (;;) {
        bool lookNow = look.count() == 0 || std::chrono::steady_clock::now() >= nextLook;
        if (look.count() > 0 && lookNow)
            nextLook += look;
        while (lookNow && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == KeyPress) {
                toneLeft = toneFrames;
                tonePos = 0;
            }
        }
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
        if (avail < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(avail), 1) < 0)
                return fail("the device was lost");
            continue;
        }
        if (avail >= static_cast<snd_pcm_sframes_t>(size)) {
            for (snd_pcm_uframes_t i = 0; i < size; i++) {
                short v = 0;
                if (toneLeft > 0) {
                    v = static_cast<short>(12000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(tonePos++) / r));
                    toneLeft--;
                }
                mixed[2 * i] = mixed[2 * i + 1] = v;
            }
            snd_pcm_sframes_t put = snd_pcm_writei(pcm, mixed.data(), size);
            if (put < 0 && snd_pcm_recover(pcm, static_cast<int>(put), 1) < 0)
                return fail("the device was lost");
            continue;
        }
        if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(pcm);
        int timeoutMs = 1000;
        if (look.count() > 0)
            timeoutMs = static_cast<int>(std::max<long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(nextLook - std::chrono::steady_clock::now())
                           .count()));
        if (poll(fds.data(), fds.size(), timeoutMs) <= 0 || fds.back().revents)
            continue;
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(pcm, fds.data(), static_cast<unsigned>(n), &revents);
        if (!(revents & (POLLOUT | POLLERR))) {
            // Woken with no room (PipeWire's plugin): a quarter of a period.
            timespec quarter{0, static_cast<long>(size * 250000000UL / r)};
            nanosleep(&quarter, nullptr);
        }
    }
}

#include "platform/i_sound.h"

#include <alsa/asoundlib.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace qb {

namespace {

// A period of at least 5 ms at the mixing rate (256 frames at 44.1 or
// 48 kHz), rounded up to a power of two as the library's driver rounds its
// own, and three of them in the device.
const int shortestPeriodMs = 5;
const int periodsInTheDevice = 3;

using Clock = std::chrono::steady_clock;

struct Output {
    snd_pcm_t *pcm = nullptr;
    std::string device;
    unsigned rate = 0;
    snd_pcm_uframes_t period = 0, buffer = 0;
    int bits = 16, channels = 2, frameBytes = 4, isSigned = 1;
    std::vector<unsigned char> mixed;  // one period, as the device takes it
    std::vector<pollfd> fds;           // the device's, then the stop event
    int stopEvent = -1;
    std::atomic<bool> stopping{false};
    pthread_t thread{};
    bool running = false;
    char desc[256] = "";
};

Output out;
DIGI_DRIVER driver;

// The library's mixer locks itself only around a mix and the release of a
// voice: a voice set up, started, moved or stopped by the game's thread
// while the feeding thread mixes it could be mixed half old and half new
// (a new sample's data with the old one's length). Every voice call of the
// driver and every mix take this lock, so each is whole to the other.
std::mutex voiceLock;

template <auto F>
struct Locked;
template <typename R, typename... A, R (*F)(A...)>
struct Locked<F> {
    static R call(A... a)
    {
        std::lock_guard<std::mutex> hold(voiceLock);
        return F(a...);
    }
};

const char *soundSetting(const char *name, const char *otherwise)
{
    return get_config_string("sound", name, otherwise);
}

void setError(const char *text)
{
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text(text));
}

void closePcm()
{
    if (out.pcm)
        snd_pcm_close(out.pcm);
    out.pcm = nullptr;
}

// Opens the PCM the configuration names: false, with the library's error
// text set, when it cannot be.
bool openPcm()
{
    out.device = soundSetting("alsa_device", "default");
    if (snd_pcm_open(&out.pcm, out.device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        out.pcm = nullptr;
        setError("Can not open card/pcm device");
        return false;
    }
    return true;
}

int detect(int input)
{
    if (input || !openPcm())
        return FALSE;
    closePcm();
    return TRUE;
}

// Waits for the stop event at most `us` microseconds: true when it came.
bool stopWithinUs(long us)
{
    pollfd stop{out.stopEvent, POLLIN, 0};
    timespec wait{us / 1000000, us % 1000000 * 1000};
    return ppoll(&stop, 1, &wait, nullptr) > 0 || out.stopping.load();
}
bool stopWithin(int ms) { return stopWithinUs(ms * 1000L); }

// After an underrun (or a suspend) the device is made ready again; the
// next writes fill it and start it.
void recover(int err)
{
    if (snd_pcm_recover(out.pcm, err, 1) < 0)
        stopWithin(10);  // a device gone: do not spin on it
}

// Writes the period just mixed. Whatever the device would not take after
// an underrun is dropped: the music goes on from the next period.
void writePeriod()
{
    const unsigned char *p = out.mixed.data();
    snd_pcm_sframes_t left = static_cast<snd_pcm_sframes_t>(out.period);
    while (left > 0 && !out.stopping.load()) {
        snd_pcm_sframes_t n = snd_pcm_writei(out.pcm, p, static_cast<snd_pcm_uframes_t>(left));
        if (n == -EAGAIN) {
            snd_pcm_wait(out.pcm, 10);
            continue;
        }
        if (n < 0) {
            recover(static_cast<int>(n));
            return;
        }
        p += n * out.frameBytes;
        left -= n;
    }
}

// The device wakes the thread when it has room for a period; the period is
// mixed then, by the library's mixer, and written at once. A device that
// always has room (ALSA's null device under a file recording) would be fed
// as fast as the mixer runs: from the last time the device made the thread
// wait, no more than the clock's worth of frames plus one buffer go in.
void *feed(void *)
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    const int pcmFds = static_cast<int>(out.fds.size()) - 1;
    const int timeoutMs = 1000;
    Clock::time_point since = Clock::now();
    long fedSince = 0;
    while (!out.stopping.load()) {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(out.pcm);
        if (avail < 0) {
            recover(static_cast<int>(avail));
            since = Clock::now();
            fedSince = 0;
            continue;
        }
        if (avail >= static_cast<snd_pcm_sframes_t>(out.period)) {
            auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since);
            long allowed = static_cast<long>(elapsed.count() * out.rate / 1000000) + static_cast<long>(out.buffer);
            if (fedSince >= allowed) {
                if (stopWithin(static_cast<int>((fedSince - allowed) * 1000 / out.rate) + 1))
                    break;
                continue;
            }
            {
                std::lock_guard<std::mutex> hold(voiceLock);
                _mix_some_samples(reinterpret_cast<uintptr_t>(out.mixed.data()), 0, out.isSigned);
            }
            writePeriod();
            fedSince += static_cast<long>(out.period);
            continue;
        }
        // Less than a period of room: the device is full and sets the pace.
        if (snd_pcm_state(out.pcm) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(out.pcm);
        since = Clock::now();
        fedSince = 0;
        int ready = poll(out.fds.data(), out.fds.size(), timeoutMs);
        if (ready < 0 && errno != EINTR)
            stopWithin(10);
        if (ready <= 0)
            continue;
        if (out.fds.back().revents)
            break;
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(out.pcm, out.fds.data(), static_cast<unsigned>(pcmFds), &revents);
        if (!(revents & (POLLOUT | POLLERR))) {
            // Woken with no room: PipeWire's plugin leaves its descriptor
            // ready from the time it had room until the server's next
            // cycle, however much was written since. Polling again at once
            // would spin; a quarter of a period on the clock instead.
            if (stopWithinUs(static_cast<long>(out.period * 250000 / out.rate) + 1))
                break;
        } else if (revents & POLLERR) {
            snd_pcm_state_t state = snd_pcm_state(out.pcm);
            if (state == SND_PCM_STATE_XRUN)
                recover(-EPIPE);
            else if (state == SND_PCM_STATE_SUSPENDED)
                recover(-ESTRPIPE);
            else
                stopWithin(10);
        }
    }
    return nullptr;
}

// Unsigned samples where the device takes them, as the library's driver
// picks (a recording in a file holds the same bytes as before), else signed.
bool pickFormat(snd_pcm_hw_params_t *hw, snd_pcm_format_t *format)
{
    const snd_pcm_format_t eight[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S8};
    const snd_pcm_format_t sixteen[] = {SND_PCM_FORMAT_U16, SND_PCM_FORMAT_S16};
    const snd_pcm_format_t *choice = out.bits == 8 ? eight : sixteen;
    for (int i = 0; i < 2; i++)
        if (snd_pcm_hw_params_test_format(out.pcm, hw, choice[i]) == 0) {
            *format = choice[i];
            out.isSigned = snd_pcm_format_signed(choice[i]) == 1;
            return true;
        }
    return false;
}

// Sets up the device as the configuration asks: false, with the library's
// error text set, when it cannot be.
bool setUpPcm()
{
    if (!openPcm())
        return false;
    out.bits = _sound_bits == 8 ? 8 : 16;
    out.channels = _sound_stereo ? 2 : 1;
    out.frameBytes = out.bits / 8 * out.channels;
    out.rate = _sound_freq > 0 ? static_cast<unsigned>(_sound_freq) : 44100;
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(get_config_int("sound", "alsa_fragsize", 0));
    if (period == 0) {
        snd_pcm_uframes_t least = out.rate * shortestPeriodMs / 1000;
        period = 1;
        while (period < least)
            period <<= 1;
    }
    unsigned periods = static_cast<unsigned>(get_config_int("sound", "alsa_numfrags", periodsInTheDevice));
    if (periods < 2)
        periods = 2;

    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_format_t format;
    if (snd_pcm_hw_params_any(out.pcm, hw) < 0 || !pickFormat(hw, &format)) {
        setError("Unsupported sample format");
        return false;
    }
    if (snd_pcm_hw_params_set_access(out.pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(out.pcm, hw, format) < 0 ||
        snd_pcm_hw_params_set_channels(out.pcm, hw, static_cast<unsigned>(out.channels)) < 0 ||
        snd_pcm_hw_params_set_rate_near(out.pcm, hw, &out.rate, nullptr) < 0 ||
        snd_pcm_hw_params_set_period_size_near(out.pcm, hw, &period, nullptr) < 0 ||
        snd_pcm_hw_params_set_periods_near(out.pcm, hw, &periods, nullptr) < 0 ||
        snd_pcm_hw_params(out.pcm, hw) < 0 ||
        snd_pcm_hw_params_get_period_size(hw, &out.period, nullptr) < 0 ||
        snd_pcm_hw_params_get_buffer_size(hw, &out.buffer) < 0 || out.period == 0) {
        setError("The sound device refused its settings");
        return false;
    }
    snd_pcm_sw_params_t *sw;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(out.pcm, sw) < 0 ||
        snd_pcm_sw_params_set_start_threshold(out.pcm, sw, out.buffer) < 0 ||
        snd_pcm_sw_params_set_avail_min(out.pcm, sw, out.period) < 0 || snd_pcm_sw_params(out.pcm, sw) < 0) {
        setError("The sound device refused its settings");
        return false;
    }
    int count = snd_pcm_poll_descriptors_count(out.pcm);
    if (count <= 0) {
        setError("Invalid poll descriptors count");
        return false;
    }
    out.fds.assign(static_cast<size_t>(count) + 1, pollfd{});
    if (snd_pcm_poll_descriptors(out.pcm, out.fds.data(), static_cast<unsigned>(count)) < 0) {
        setError("Invalid poll descriptors count");
        return false;
    }
    return true;
}

void tearDown()
{
    closePcm();
    if (out.stopEvent >= 0)
        close(out.stopEvent);
    out.stopEvent = -1;
    std::vector<unsigned char>().swap(out.mixed);
    std::vector<pollfd>().swap(out.fds);
}

int init(int input, int voices)
{
    if (input) {
        setError("Input is not supported");
        return -1;
    }
    if (!setUpPcm()) {
        tearDown();
        return -1;
    }
    out.mixed.assign(out.period * static_cast<size_t>(out.frameBytes), 0);
    out.stopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (out.stopEvent < 0) {
        setError("Can not start the sound thread");
        tearDown();
        return -1;
    }
    out.fds.back() = pollfd{out.stopEvent, POLLIN, 0};
    driver.voices = voices;
    if (_mixer_init(static_cast<int>(out.period) * out.channels, static_cast<int>(out.rate), out.channels == 2,
                    out.bits == 16, &driver.voices) != 0) {
        setError("Can not init software mixer");
        tearDown();
        return -1;
    }
    snd_pcm_prepare(out.pcm);
    out.stopping = false;
    if (pthread_create(&out.thread, nullptr, feed, nullptr) != 0) {
        setError("Can not start the sound thread");
        _mixer_exit();
        tearDown();
        return -1;
    }
    out.running = true;
    std::snprintf(out.desc, sizeof out.desc, "ALSA, device '%s': %d bits, %s, %u Hz, %lu frames x %lu",
                  out.device.c_str(), out.bits, out.channels == 2 ? "stereo" : "mono", out.rate,
                  static_cast<unsigned long>(out.period), static_cast<unsigned long>(out.buffer / out.period));
    driver.desc = out.desc;
    return 0;
}

void exitDriver(int input)
{
    if (input || !out.running)
        return;
    out.stopping = true;
    uint64_t one = 1;
    if (write(out.stopEvent, &one, sizeof one) < 0) {
        // The flag alone stops the thread within its poll's timeout.
    }
    pthread_join(out.thread, nullptr);
    out.running = false;
    snd_pcm_drop(out.pcm);
    _mixer_exit();
    tearDown();
}

int bufferSize()
{
    return static_cast<int>(out.period);
}

void fillDriver()
{
    driver.id = DIGI_ALSA;
    driver.name = driver.desc = driver.ascii_name = "ALSA";
    driver.max_voices = MIXER_MAX_SFX;
    driver.def_voices = MIXER_DEF_SFX;
    driver.detect = detect;
    driver.init = init;
    driver.exit = exitDriver;
    driver.buffer_size = bufferSize;
    driver.init_voice = Locked<_mixer_init_voice>::call;
    driver.release_voice = Locked<_mixer_release_voice>::call;
    driver.start_voice = Locked<_mixer_start_voice>::call;
    driver.stop_voice = Locked<_mixer_stop_voice>::call;
    driver.loop_voice = Locked<_mixer_loop_voice>::call;
    driver.get_position = Locked<_mixer_get_position>::call;
    driver.set_position = Locked<_mixer_set_position>::call;
    driver.get_volume = Locked<_mixer_get_volume>::call;
    driver.set_volume = Locked<_mixer_set_volume>::call;
    driver.ramp_volume = Locked<_mixer_ramp_volume>::call;
    driver.stop_volume_ramp = Locked<_mixer_stop_volume_ramp>::call;
    driver.get_frequency = Locked<_mixer_get_frequency>::call;
    driver.set_frequency = Locked<_mixer_set_frequency>::call;
    driver.sweep_frequency = Locked<_mixer_sweep_frequency>::call;
    driver.stop_frequency_sweep = Locked<_mixer_stop_frequency_sweep>::call;
    driver.get_pan = Locked<_mixer_get_pan>::call;
    driver.set_pan = Locked<_mixer_set_pan>::call;
    driver.sweep_pan = Locked<_mixer_sweep_pan>::call;
    driver.stop_pan_sweep = Locked<_mixer_stop_pan_sweep>::call;
    driver.set_echo = Locked<_mixer_set_echo>::call;
    driver.set_tremolo = Locked<_mixer_set_tremolo>::call;
    driver.set_vibrato = Locked<_mixer_set_vibrato>::call;
}

}  // namespace

void registerAlsaDriver()
{
    if (!_unix_digi_driver_list)
        return;
    for (_DRIVER_INFO *d = _unix_digi_driver_list; d->driver; d++)
        if (d->driver == &driver)
            return;
    fillDriver();
    _unix_register_digi_driver(DIGI_ALSA, &driver, TRUE, TRUE);
}

}  // namespace qb

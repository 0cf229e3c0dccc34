#include "platform/i_sound.h"

#include <alsa/asoundlib.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qb {

namespace {

// A period of at least 5 ms at the mixing rate (256 frames at 44.1 or
// 48 kHz), rounded up to a power of two as the library's driver rounds its
// own, and three of them in the device.
const int shortestPeriodMs = 5;
const long periodsInTheDevice = 3;
// What the player's settings are held to: a period of at least 64 frames,
// and a buffer of two periods at least and half a second at most.
const long fewestFrames = 64;
const long fewestPeriods = 2;
const int longestBufferMs = 500;
// After an underrun the buffer is a period longer, up to this many periods
// (and half a second), for the rest of the session.
const long mostPeriodsAfterUnderruns = 8;
// A device lost (its sound server stopped or restarted) is opened again
// after a pause that grows from the first to the longest.
const int firstPauseMs = 250, longestPauseMs = 2000;
// How long one wait for room in the device may last.
const int roomTimeoutMs = 1000;

using Clock = std::chrono::steady_clock;

struct Output {
    snd_pcm_t *pcm = nullptr;
    std::string device;
    unsigned rate = 0;                  // the mixer's: a device opened again must take it
    snd_pcm_uframes_t period = 0;       // frames mixed and written at a time
    long periods = periodsInTheDevice;  // periods asked of the device
    snd_pcm_uframes_t buffer = 0;       // the device's buffer, in frames
    int bits = 16, channels = 2, frameBytes = 4, isSigned = 1;
    std::vector<unsigned char> mixed;  // one period, as the device takes it
    std::vector<pollfd> fds;           // the device's, then the stop event
    int stopEvent = -1;
    std::atomic<bool> stopping{false};
    // Frames written since the device was set up or last recovered: more
    // than its buffer holds, and it has played since. The periods it had
    // before an underrun lengthened the buffer, until it has played with
    // the longer one (0 when it was not lengthened).
    long written = 0;
    long lengthenedFrom = 0;
    // Whether the device has been full since it was set up: one that always
    // has room (ALSA's null device) never runs dry.
    bool filled = false;
    pthread_t thread{};
    bool running = false;
    char desc[256] = "";
};

Output out;
DIGI_DRIVER driver;

// Periods in the device for the rest of the session, once an underrun has
// asked for more than the settings give (0 until then).
long sessionPeriods = 0;

// Standard error as the player has it: the library's probe of the sound
// devices sends it to /dev/null while the driver starts.
int playersStderr = -1;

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

// The player's whole-number setting `name`, held within [least, most]: one
// too small (or not a number) gives `otherwise` when it is not above zero
// and `least` when it is, one too large gives `most`. A value replaced is
// said once on standard error, with the value used.
long boundedSetting(const char *name, long otherwise, long least, long most)
{
    const char *text = soundSetting(name, nullptr);
    if (!text)
        return std::clamp(otherwise, least, most);
    errno = 0;
    char *end = nullptr;
    long long value = std::strtoll(text, &end, 0);
    bool number = end != text && errno == 0;
    long used = !number || value <= 0 ? otherwise : value < least ? least : value > most ? most : static_cast<long>(value);
    used = std::clamp(used, least, most);
    if (!number || value != used) {
        static std::set<std::string> said;
        std::string line = std::string("quorbil: sound setting ") + name + " = " + text + " is out of bounds; using " +
                           std::to_string(used) + "\n";
        if (said.insert(line).second && playersStderr >= 0 && write(playersStderr, line.data(), line.size()) < 0) {
            // Nowhere to say it: the bounded value is used all the same.
        }
    }
    return used;
}

// The period and the periods in the device, from the settings within their
// bounds, and the periods after underruns.
void chooseBuffer()
{
    long least = static_cast<long>(out.rate) * shortestPeriodMs / 1000, shortest = 1;
    while (shortest < least)
        shortest <<= 1;
    long longestBuffer = static_cast<long>(out.rate) * longestBufferMs / 1000;
    out.period = static_cast<snd_pcm_uframes_t>(
        boundedSetting("alsa_fragsize", shortest, fewestFrames, longestBuffer / fewestPeriods));
    long mostPeriods = longestBuffer / static_cast<long>(out.period);
    out.periods = boundedSetting("alsa_numfrags", periodsInTheDevice, fewestPeriods, mostPeriods);
    if (sessionPeriods > out.periods)
        out.periods = std::min(sessionPeriods, mostPeriods);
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

// Sleeps `us` microseconds, or less when the game stops the sound: true
// then.
bool sleepUs(long us)
{
    pollfd stop{out.stopEvent, POLLIN, 0};
    timespec wait{us / 1000000, us % 1000000 * 1000};
    return ppoll(&stop, 1, &wait, nullptr) > 0 || out.stopping.load();
}
bool sleepMs(long ms) { return sleepUs(ms * 1000); }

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

// Sets up the open device for the mixer's rate and period (the rate taken
// as near as the device has it the first time, `again` false, and exactly
// after that) and the periods asked for: false, with the library's error
// text set, when it cannot be.
bool configurePcm(bool again)
{
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_format_t format;
    if (snd_pcm_hw_params_any(out.pcm, hw) < 0 || !pickFormat(hw, &format)) {
        setError("Unsupported sample format");
        return false;
    }
    snd_pcm_uframes_t period = out.period;
    unsigned periods = static_cast<unsigned>(out.periods);
    unsigned rate = out.rate;
    snd_pcm_uframes_t devicePeriod = 0;
    if (snd_pcm_hw_params_set_access(out.pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(out.pcm, hw, format) < 0 ||
        snd_pcm_hw_params_set_channels(out.pcm, hw, static_cast<unsigned>(out.channels)) < 0 ||
        (again ? snd_pcm_hw_params_set_rate(out.pcm, hw, rate, 0) : snd_pcm_hw_params_set_rate_near(out.pcm, hw, &rate, nullptr)) < 0 ||
        snd_pcm_hw_params_set_period_size_near(out.pcm, hw, &period, nullptr) < 0 ||
        snd_pcm_hw_params_set_periods_near(out.pcm, hw, &periods, nullptr) < 0 || snd_pcm_hw_params(out.pcm, hw) < 0 ||
        snd_pcm_hw_params_get_period_size(hw, &devicePeriod, nullptr) < 0 ||
        snd_pcm_hw_params_get_buffer_size(hw, &out.buffer) < 0 || devicePeriod == 0) {
        setError("The sound device refused its settings");
        return false;
    }
    out.rate = rate;
    // The mixer's period is the device's from the first opening on: a
    // device opened again with another period of its own is fed the same.
    if (!again)
        out.period = devicePeriod;
    if (out.buffer < 2 * out.period) {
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
    out.fds.back() = pollfd{out.stopEvent, POLLIN, 0};
    snd_pcm_prepare(out.pcm);
    out.written = 0;
    out.filled = false;
    return true;
}

// Opens the device and sets it up, as it is the first time or again.
bool setUpPcm(bool again)
{
    out.lengthenedFrom = 0;
    return openPcm() && configurePcm(again);
}

// What a step of the feeding leaves it to do next.
enum class Next { goOn, stop, reopen, lengthen };

void mixPeriod()
{
    std::lock_guard<std::mutex> hold(voiceLock);
    _mix_some_samples(reinterpret_cast<uintptr_t>(out.mixed.data()), 0, out.isSigned);
}

// The feeding's pace by the clock. A device that always has room (ALSA's
// null device under a file recording) would be fed as fast as the mixer
// runs: from the last time the device made the thread wait, no more than
// the clock's worth of frames plus one buffer go in.
struct Pace {
    Clock::time_point since = Clock::now();
    long fed = 0;
    void restart()
    {
        since = Clock::now();
        fed = 0;
    }
    // Microseconds to wait before the next period may go in; 0 when it may
    // go in now.
    long aheadUs() const
    {
        auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count();
        long allowed = static_cast<long>(elapsed * out.rate / 1000000) + static_cast<long>(out.buffer);
        return fed < allowed ? 0 : (fed - allowed) * 1000000L / static_cast<long>(out.rate) + 1000;
    }
};

// A plain sleep of the pacing, for a device with room that is ahead of the
// clock.
Next sleepUntilTheClockCatchesUp(long us)
{
    return sleepUs(us) ? Next::stop : Next::goOn;
}

bool playedSinceSetUp()
{
    return out.written > static_cast<long>(out.buffer);
}

// The device lost. When it is lost right after an underrun lengthened its
// buffer, before it has played with the longer one, the underrun was the
// loss (a sound server gone away can have its device report one) and the
// buffer is as it was.
Next deviceLost()
{
    if (out.lengthenedFrom && !playedSinceSetUp())
        sessionPeriods = out.periods = out.lengthenedFrom;
    out.lengthenedFrom = 0;
    return Next::reopen;
}

// After an underrun the buffer grows by a period, within its bound, for
// the rest of the session.
Next lengthenAfterUnderrun()
{
    long longest = static_cast<long>(out.rate) * longestBufferMs / 1000 / static_cast<long>(out.period);
    if (out.periods >= std::min(mostPeriodsAfterUnderruns, longest))
        return Next::goOn;
    out.lengthenedFrom = out.periods;
    sessionPeriods = out.periods + 1;
    return Next::lengthen;
}

// An error of the device. An underrun (or a suspend) is recovered from:
// the device made ready again, the next writes fill and start it. Anything
// else, or a recovery that comes round again before the device has played
// since the last (a sound server gone away can have its device report a
// recovery that did nothing), means the device is lost.
Next recoverFromUnderrun(int err)
{
    if ((err != -EPIPE && err != -ESTRPIPE) || !playedSinceSetUp() || snd_pcm_recover(out.pcm, err, 1) < 0)
        return deviceLost();
    out.written = 0;
    return err == -EPIPE ? lengthenAfterUnderrun() : Next::goOn;
}

// A device that has been full and has played, and now has nothing left
// to play, ran dry without saying so (a sound server's plugin can play
// silence in the frames' place): an underrun all the same. (A late feed is
// not taken for one: setting the device up again with a longer buffer
// leaves a gap of its own of a server's cycle or two, more than a short
// late feed costs, and through the pulse plugin the device's room says too
// little to tell.)
bool ranDry(snd_pcm_sframes_t avail)
{
    return out.filled && playedSinceSetUp() && avail >= static_cast<snd_pcm_sframes_t>(out.buffer) &&
           snd_pcm_state(out.pcm) == SND_PCM_STATE_RUNNING;
}

// Woken with no room: PipeWire's plugin leaves its descriptor ready from
// the time it had room until the server's next cycle, however much was
// written since. Polling again at once would spin; the thread sleeps on
// the clock instead, until the device has played what it lacks of a
// period's room, and a quarter of a period at least.
Next sleepOffASpuriousWake()
{
    snd_pcm_sframes_t avail = snd_pcm_avail_update(out.pcm);
    long lacking = static_cast<long>(out.period) - std::max(0L, static_cast<long>(avail));
    long frames = std::max(lacking, static_cast<long>(out.period) / 4);
    return sleepUs(frames * 1000000L / static_cast<long>(out.rate) + 1) ? Next::stop : Next::goOn;
}

// Waits until the device has room for a period (or says why it cannot).
Next waitForRoom()
{
    if (snd_pcm_state(out.pcm) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(out.pcm);
    int ready = poll(out.fds.data(), out.fds.size(), roomTimeoutMs);
    if (ready < 0)
        return errno == EINTR || !sleepMs(10) ? Next::goOn : Next::stop;
    if (ready == 0)
        return Next::goOn;  // a server that has stopped for a while
    if (out.fds.back().revents)
        return Next::stop;
    unsigned short revents = 0;
    if (snd_pcm_poll_descriptors_revents(out.pcm, out.fds.data(), static_cast<unsigned>(out.fds.size() - 1),
                                         &revents) < 0)
        return Next::reopen;
    if (revents & POLLERR) {
        snd_pcm_state_t state = snd_pcm_state(out.pcm);
        if (state == SND_PCM_STATE_XRUN)
            return recoverFromUnderrun(-EPIPE);
        if (state == SND_PCM_STATE_SUSPENDED)
            return recoverFromUnderrun(-ESTRPIPE);
        return Next::reopen;
    }
    if (revents & POLLOUT)
        return Next::goOn;
    return sleepOffASpuriousWake();
}

// Writes the period just mixed. Whatever the device would not take after
// an underrun is dropped: the music goes on from the next period.
Next writePeriod()
{
    const unsigned char *p = out.mixed.data();
    snd_pcm_sframes_t left = static_cast<snd_pcm_sframes_t>(out.period);
    while (left > 0) {
        if (out.stopping.load())
            return Next::stop;
        snd_pcm_sframes_t n = snd_pcm_writei(out.pcm, p, static_cast<snd_pcm_uframes_t>(left));
        if (n == -EAGAIN) {
            Next next = waitForRoom();
            if (next != Next::goOn)
                return next;
            continue;
        }
        if (n < 0)
            return recoverFromUnderrun(static_cast<int>(n));
        p += n * out.frameBytes;
        left -= n;
        out.written += n;
        if (playedSinceSetUp())
            out.lengthenedFrom = 0;
    }
    return Next::goOn;
}

// Feeds the device until the game stops the sound, the device is lost or
// an underrun asks for a longer buffer: the device wakes the thread when
// it has room for a period, and the period is mixed then, by the library's
// mixer, and written at once.
Next feedDevice()
{
    Pace pace;
    for (;;) {
        if (out.stopping.load())
            return Next::stop;
        snd_pcm_sframes_t avail = snd_pcm_avail_update(out.pcm);
        Next next = Next::goOn;
        if (avail < 0) {
            next = recoverFromUnderrun(static_cast<int>(avail));
            pace.restart();
        } else if (ranDry(avail)) {
            out.written = 0;
            next = lengthenAfterUnderrun();
        } else if (avail >= static_cast<snd_pcm_sframes_t>(out.period)) {
            long aheadUs = pace.aheadUs();
            if (aheadUs > 0) {
                next = sleepUntilTheClockCatchesUp(aheadUs);
            } else {
                mixPeriod();
                next = writePeriod();
                pace.fed += static_cast<long>(out.period);
            }
        } else {
            out.filled = true;
            pace.restart();
            next = waitForRoom();
        }
        if (next != Next::goOn)
            return next;
    }
}

// The device gone: it is closed, and opened again after pauses growing
// from a quarter of a second to two. Meanwhile the library's voices are
// mixed at the clock's pace and the periods dropped, so the game plays on,
// silent, and when the device is back the music goes on where it would
// have been. False when the game stops the sound first.
bool reopenAfterPauses()
{
    closePcm();
    Clock::time_point mixedTo = Clock::now();
    for (int pause = firstPauseMs;; pause = std::min(2 * pause, longestPauseMs)) {
        if (sleepMs(pause))
            return false;
        auto behind = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - mixedTo).count();
        long periods = static_cast<long>(behind * out.rate / 1000000 / static_cast<long>(out.period));
        for (long i = 0; i < periods; i++)
            mixPeriod();
        mixedTo += std::chrono::microseconds(periods * static_cast<long>(out.period) * 1000000L / out.rate);
        if (setUpPcm(true))
            return true;
        closePcm();
    }
}

void *feed(void *)
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        Next next = feedDevice();
        if (next == Next::stop)
            break;
        if (next == Next::lengthen) {
            // The device set up again at once with a longer buffer (the
            // underrun has already broken the sound).
            out.periods = sessionPeriods;
            snd_pcm_drop(out.pcm);
            if (configurePcm(true))
                continue;
        }
        if (!reopenAfterPauses())
            break;
    }
    return nullptr;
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
    out.bits = _sound_bits == 8 ? 8 : 16;
    out.channels = _sound_stereo ? 2 : 1;
    out.frameBytes = out.bits / 8 * out.channels;
    out.rate = _sound_freq > 0 ? static_cast<unsigned>(_sound_freq) : 44100;
    chooseBuffer();
    out.stopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (out.stopEvent < 0) {
        setError("Can not start the sound thread");
        tearDown();
        return -1;
    }
    if (!setUpPcm(false)) {
        tearDown();
        return -1;
    }
    out.mixed.assign(out.period * static_cast<size_t>(out.frameBytes), 0);
    driver.voices = voices;
    if (_mixer_init(static_cast<int>(out.period) * out.channels, static_cast<int>(out.rate), out.channels == 2,
                    out.bits == 16, &driver.voices) != 0) {
        setError("Can not init software mixer");
        tearDown();
        return -1;
    }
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
        // The flag alone stops the thread within its wait's time-out.
    }
    pthread_join(out.thread, nullptr);
    out.running = false;
    if (out.pcm)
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
    // The library's own ALSA driver, where the settings ask for it: the
    // two are measured side by side.
    if (ustricmp(soundSetting("alsa_output", ""), "library") == 0)
        return;
    fillDriver();
    playersStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    _unix_register_digi_driver(DIGI_ALSA, &driver, TRUE, TRUE);
}

}  // namespace qb

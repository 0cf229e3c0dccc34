// A desktop's sound server for the real game, and what reaches its sink:
// PipeWire with WirePlumber and pipewire-pulse, started afresh in a scratch
// directory (pipewire_session.sh), a null sink whose monitor is recorded
// with each cycle's time by the server's own clock (sinkrecord.c), and key
// presses sent at the X server at known times, so a press and the sound it
// makes can be put on one clock.
#ifndef QB_TESTS_SOUNDSERVER_H
#define QB_TESTS_SOUNDSERVER_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xgame.h"

namespace qbtest {

using SteadyTime = std::chrono::steady_clock::time_point;

// The session, in dir (its runtime directory, home and configuration are
// made there); stopped with everything it started when this goes.
class SoundServer {
  public:
    explicit SoundServer(const std::string &dir);
    ~SoundServer();
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;
    // True once the null sink is the session's default sink (the session
    // manager has set it up and the PulseAudio server answers), within the
    // time-out.
    bool ok() const { return ok_; }
    // What a client of the session needs in its environment.
    std::string runtimeDir() const { return dir_ + "/run"; }
    // What a shell command run as a client of the session prints.
    std::string ask(const std::string &command) const;
    // The property of the session's node of that name (pw-cli info), or "".
    std::string nodeProperty(const std::string &node, const std::string &property) const;
    // The session's own log, to show when something fails.
    std::string log() const;
    // PipeWire sent the signal, and the session's daemons kept from
    // starting again until comeBack(): true once PipeWire has ended,
    // within the time-out.
    bool goAway(int sig);
    // The daemons started again: true once the null sink is the default
    // sink again, within the time-out.
    bool comeBack();

  private:
    std::string dir_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

// The sink's monitor recorded from now on: 48 kHz, 16-bit signed, the
// louder channel of each frame kept. Each cycle of the server's graph
// comes with the time the graph started it, on the monotonic clock the
// tests' steady clock reads; a frame reached the sink at its cycle's start
// and its place within the cycle at the sink's rate.
class MonitorRecording {
  public:
    static const int rate = 48000;
    explicit MonitorRecording(const SoundServer &server);
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording &) = delete;
    MonitorRecording &operator=(const MonitorRecording &) = delete;

    long frames() const;
    // The frame that reached the sink at time t (by the arrivals so far),
    // and the time frame n reached it.
    long frameAt(SteadyTime t) const;
    SteadyTime timeOf(long n) const;
    // Waits until the recording holds the frames up to time t; false after
    // timeoutMs.
    bool waitFor(SteadyTime t, int timeoutMs) const;

    // The largest magnitude in frames [from, to).
    int loudest(long from, long to) const;
    // The first frame in [from, to) louder than level, or -1.
    long firstAbove(long from, long to, int level) const;
    // The longest run of frames in [from, to) no louder than level (and,
    // when asked, the frame where it starts).
    long longestQuiet(long from, long to, int level, long *where = nullptr) const;
    // The runs of frames in [from, to) no louder than level and longer than
    // `frames`.
    long quietRunsOver(long from, long to, int level, long frames) const;

  private:
    void readAll(int fd);
    // The time frame 0 would have reached the sink, by the cycle that holds
    // frame n (the first cycle for a frame before it, the last for one
    // after it).
    SteadyTime origin(long n) const;

    pid_t pid_ = -1;
    std::thread reader_;
    mutable std::mutex lock_;
    std::vector<int16_t> frames_;
    struct Arrival {
        long first;  // the first frame of a cycle
        SteadyTime at;  // the cycle's start
    };
    std::vector<Arrival> arrivals_;
};

// The resident memory of a process in kB, -1 once it has gone.
long residentKbOf(pid_t pid);

// Key presses and releases sent straight to the X server (its XTEST
// extension), each answered before the call returns: the server has handed
// the event to its clients by then.
class XKeys {
  public:
    explicit XKeys(const std::string &display);
    ~XKeys();
    XKeys(const XKeys &) = delete;
    XKeys &operator=(const XKeys &) = delete;
    bool ok() const { return display_ != nullptr; }
    // The time just before the press was sent: the event is made after it.
    SteadyTime press(const char *keysym);
    void release(const char *keysym);

  private:
    void send(const char *keysym, bool down);
    void *x11_ = nullptr, *xtst_ = nullptr, *display_ = nullptr;
};

// The game in dir on the display, on the server, its ALSA default device
// what the .asoundrc of its scratch home says (and, when given, Allegro's
// configuration file ~/.allegrorc there).
std::unique_ptr<Game> gameOnSoundServer(const std::string &dir, const std::string &display,
                                        const SoundServer &server, const std::string &asoundrc,
                                        const std::string &allegrorc = "", const std::string &binary = QB_BINARY);

// Levels of the recording: what the server's resampling and mixing leave in
// a quiet stretch, and what even the softest sound of the game (the moves,
// at volume 30) rises above.
const int quietLevel = 64, heardLevel = 300;

// From the title (any click ends it) through the menu, PLAY and one player
// to a block falling in the first round, its level sound over. An empty
// string, or what did not come.
std::string startRound(Game &game, const MonitorRecording &rec);

// Waits until the last ms milliseconds of the recording were quiet; false
// after timeoutMs.
bool waitForQuiet(const MonitorRecording &rec, int ms, int timeoutMs);

// Taps Left and Right in turn, presses times, each a short tap after the
// last move's sound, at moments spread over the sound system's cycles; each
// tap's time from the press to the first frame of its sound at the sink, in
// ms, goes to delays. An empty string, or what went wrong.
std::string timeMoves(const MonitorRecording &rec, XKeys &keys, int presses, std::vector<double> &delays);

}  // namespace qbtest

#endif

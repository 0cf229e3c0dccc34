/*
 * Runs a private PipeWire session, records what its sink plays, and measures how long after a key
 * press the game is heard. Child programs run in process groups of their own, so that stopping one
 * takes its helpers along. A reader thread turns the recorder's pipe into frames_ and arrivals_,
 * which lock_ guards, and the queries convert between frame numbers and steady-clock times through
 * them. timeMoves joins the parts: it needs a round already started by startRound, presses keys
 * through XKeys, and looks up each press in the recording.
 */
#include "soundserver.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "shellscreens.h"
#include "waits.h"

namespace qbtest {

namespace {

using Clock = std::chrono::steady_clock;

// A program started in a process group of its own, with the variables
// given added to its environment and its output into outPath (or a pipe,
// whose reading end goes to *readEnd).
pid_t startGroup(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                 const std::string &outPath, int *readEnd = nullptr)
{
    int fds[2] = {-1, -1};
    if (readEnd && pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // putenv keeps the pointer it is given, so each string is copied and never freed.
        for (const std::string &e : env)
            putenv(strdup(e.c_str()));
        // Opened even when standard output goes to the pipe, because standard error goes here in
        // both cases.
        int err = open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(readEnd ? fds[1] : err, 1);
        dup2(err, 2);
        if (readEnd)
            close(fds[0]);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. The parent still has a valid pid then, so a pid above 0
        // does not prove that the program runs.
        _exit(127);
    }
    if (readEnd) {
        // As long as the parent held this writing end, a reader would never see the end of the
        // pipe.
        close(fds[1]);
        *readEnd = fds[0];
    }
    return pid;
}

// Ends a process group started above: asked first, then told.
void stopGroup(pid_t pid)
{
    if (pid <= 0)
        return;
    // The negative number addresses the whole group, which has its leader's pid as its id.
    kill(-pid, SIGTERM);
    auto end = Clock::now() + std::chrono::seconds(5);
    // waitpid gives 0 while the leader still runs; its pid or an error ends the loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > end) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        sleepMs(10);
    }
    kill(-pid, SIGKILL);  // whatever of the group is left
}

std::string output(const std::string &command)
{
    // Stays empty when the command cannot be started; its exit status is not reported.
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

}  // namespace

SoundServer::SoundServer(const std::string &dir) : dir_(dir)
{
    // A started shell is not yet a working server: ok_ also needs the default sink to answer by
    // name within 30 s.
    pid_ = startGroup({"sh", QB_PIPEWIRE_SESSION, dir}, {}, dir + "/session.log");
    ok_ = pid_ > 0 && waitUntil([&] { return ask("pactl get-default-sink") == "quorbil-sink\n"; }, 30000, 100);
}

std::string SoundServer::ask(const std::string &command) const
{
    // The assignments go in front of the command, so in a pipeline they would reach its first
    // program only.
    return output("XDG_RUNTIME_DIR=" + runtimeDir() + " HOME=" + dir_ + "/home " + command + " 2>/dev/null");
}

std::string SoundServer::nodeProperty(const std::string &node, const std::string &property) const
{
    // "id 48, type PipeWire:Interface:Node/3" comes before the node's name.
    std::istringstream nodes(ask("pw-cli ls Node"));
    std::string line, id;
    while (std::getline(nodes, line)) {
        // Each id line is remembered until a name matches. In "\tid 48, type" the comma is at 6,
        // so 6 - 4 = 2 characters from position 4 give "48".
        if (line.compare(0, 4, "\tid ") == 0)
            id = line.substr(4, line.find(',') - 4);
        else if (line.find("node.name = \"" + node + "\"") != std::string::npos)
            break;
    }
    // The stream has failed only if the list ran out without a match; the break leaves it good.
    if (!nodes)
        return "";
    std::istringstream info(ask("pw-cli info " + id));
    std::string key = property + " = \"";
    while (std::getline(info, line)) {
        size_t at = line.find(key);
        if (at != std::string::npos) {
            std::string value = line.substr(at + key.size());
            return value.substr(0, value.find('"'));
        }
    }
    return "";
}

SoundServer::~SoundServer() { stopGroup(pid_); }

bool SoundServer::goAway(int sig)
{
    // In place before the daemon gets the signal, and left there until comeBack removes it.
    std::ofstream(dir_ + "/held") << "";
    // A missing file leaves -1 and an unreadable number gives 0. Both must be turned away below,
    // since kill would take them for groups of processes.
    pid_t daemon = -1;
    std::ifstream(dir_ + "/pipewire.pid") >> daemon;
    if (daemon <= 0 || kill(daemon, sig) != 0)
        return false;
    // Signal 0 only asks whether the process exists. A dead daemon counts as existing until its
    // parent has reaped it.
    return waitUntil([&] { return kill(daemon, 0) != 0; }, 10000);
}

bool SoundServer::comeBack()
{
    // Nothing here starts the daemon; the sink answering again is the sign that it is back.
    std::remove((dir_ + "/held").c_str());
    return waitUntil([&] { return ask("pactl get-default-sink") == "quorbil-sink\n"; }, 30000, 50);
}

std::string SoundServer::log() const
{
    std::ifstream in(dir_ + "/session.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

MonitorRecording::MonitorRecording(const SoundServer &server)
{
    int fd = -1;
    // The pipe carries the recorded cycles; the recorder's error messages are thrown away.
    pid_ = startGroup({QB_SINKRECORD, "quorbil-sink"}, {"XDG_RUNTIME_DIR=" + server.runtimeDir()}, "/dev/null", &fd);
    if (pid_ > 0)
        reader_ = std::thread([this, fd] { readAll(fd); });
}

MonitorRecording::~MonitorRecording()
{
    // The recorder has to end before the join: only when the pipe's writing end closes does read
    // return 0 and the thread finish.
    stopGroup(pid_);
    if (reader_.joinable())
        reader_.join();
}

// Cycle after cycle: a header of 16 bytes (the cycle's start in nanoseconds
// of the monotonic clock, the frames that follow), then the frames.
void MonitorRecording::readAll(int fd)
{
    // A read can end in the middle of a cycle; rest keeps the unfinished bytes for the next one.
    std::vector<unsigned char> buf(1 << 16), rest;
    for (;;) {
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        rest.insert(rest.end(), buf.begin(), buf.begin() + n);
        size_t used = 0;
        // Held over all the cycles of one read, so that a query never sees an arrival without its
        // frames.
        std::lock_guard<std::mutex> hold(lock_);
        while (rest.size() - used >= 16) {
            const unsigned char *h = rest.data() + used;
            uint64_t at = 0;
            uint32_t count = 0;
            // From the last byte down, as the numbers are little-endian.
            for (int i = 7; i >= 0; i--)
                at = at << 8 | h[i];
            for (int i = 3; i >= 0; i--)
                count = count << 8 | h[8 + i];
            // A cycle of 1024 frames takes 16 + 4096 = 4112 bytes; with fewer there, its header is
            // parsed again after the next read.
            if (rest.size() - used < 16 + count * 4u)
                break;
            // Taken before the frames are added, so the size is the number of the cycle's first
            // frame.
            arrivals_.push_back({static_cast<long>(frames_.size()),
                                 SteadyTime(std::chrono::duration_cast<SteadyTime::duration>(
                                     std::chrono::nanoseconds(static_cast<int64_t>(at))))});
            for (size_t i = used + 16; i < used + 16 + count * 4u; i += 4) {
                // The cast restores the sign: bytes 00 80 make 0x8000, which is -32768.
                int16_t l = static_cast<int16_t>(rest[i] | rest[i + 1] << 8);
                int16_t r = static_cast<int16_t>(rest[i + 2] | rest[i + 3] << 8);
                // Only the louder channel is kept, with its sign, so a sound on one side alone
                // still counts.
                frames_.push_back(std::abs(l) > std::abs(r) ? l : r);
            }
            used += 16 + count * 4u;
        }
        rest.erase(rest.begin(), rest.begin() + static_cast<long>(used));
    }
    close(fd);
}

long MonitorRecording::frames() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<long>(frames_.size());
}

// The time frame 0 would have had if the cycle holding frame n had been preceded by unbroken
// sound. A cycle starting with frame 48000 at T gives T - 1 s at 48000 frames a second. Before
// anything is recorded it is the present moment.
SteadyTime MonitorRecording::origin(long n) const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (arrivals_.empty())
        return Clock::now();
    // Finds the first cycle that starts after n; the one before it holds n.
    auto after = std::upper_bound(arrivals_.begin(), arrivals_.end(), n,
                                  [](long frame, const Arrival &a) { return frame < a.first; });
    const Arrival &a = after == arrivals_.begin() ? arrivals_.front() : *(after - 1);
    return a.at - std::chrono::nanoseconds(a.first * 1000000000LL / rate);
}

SteadyTime MonitorRecording::timeOf(long n) const
{
    // Counts from the frame's own cycle, so gaps between earlier cycles do not shift it. With a
    // cycle starting at frame 1024 at T, frame 1072 is at T + 1 ms. origin takes the lock, which
    // must not be held here already.
    return origin(n) + std::chrono::nanoseconds(n * 1000000000LL / rate);
}

// The reverse of timeOf. The result can lie outside the recording: negative for a time before the
// first cycle, past the last frame for a time not yet recorded. The queries below cut their ranges
// to what is there.
long MonitorRecording::frameAt(SteadyTime t) const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (arrivals_.empty())
        return 0;
    auto after = std::upper_bound(arrivals_.begin(), arrivals_.end(), t,
                                  [](SteadyTime when, const Arrival &a) { return when < a.at; });
    const Arrival &a = after == arrivals_.begin() ? arrivals_.front() : *(after - 1);
    return a.first + static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(t - a.at).count() * rate /
                                       1000000000LL);
}

bool MonitorRecording::waitFor(SteadyTime t, int timeoutMs) const
{
    // frameAt is worked out anew at each try, since a newly arrived cycle can change which frame
    // belongs to t. Both calls lock for themselves.
    return waitUntil([&] { return frames() > frameAt(t); }, timeoutMs);
}

int MonitorRecording::loudest(long from, long to) const
{
    std::lock_guard<std::mutex> hold(lock_);
    int most = 0;
    // The range leaves out to. Frames not recorded yet are skipped, so an empty range gives 0,
    // just as silence does.
    for (long i = std::max(from, 0L); i < std::min(to, static_cast<long>(frames_.size())); i++)
        most = std::max(most, std::abs(static_cast<int>(frames_[static_cast<size_t>(i)])));
    return most;
}

long MonitorRecording::firstAbove(long from, long to, int level) const
{
    std::lock_guard<std::mutex> hold(lock_);
    for (long i = std::max(from, 0L); i < std::min(to, static_cast<long>(frames_.size())); i++)
        if (std::abs(static_cast<int>(frames_[static_cast<size_t>(i)])) > level)
            return i;
    // Also the answer when the loud frame has not been recorded yet; call waitFor first where that
    // matters.
    return -1;
}

long MonitorRecording::longestQuiet(long from, long to, int level, long *where) const
{
    std::lock_guard<std::mutex> hold(lock_);
    long run = 0, most = 0;
    for (long i = std::max(from, 0L); i < std::min(to, static_cast<long>(frames_.size())); i++) {
        run = std::abs(static_cast<int>(frames_[static_cast<size_t>(i)])) <= level ? run + 1 : 0;
        // Set only when a run beats the longest so far, so the first of equal runs wins, and
        // without a quiet frame *where is left alone. A run of 3 ending at frame 12 starts at 12 -
        // 3 + 1 = 10.
        if (run > most && where)
            *where = i - run + 1;
        most = std::max(most, run);
    }
    return most;
}

long MonitorRecording::quietRunsOver(long from, long to, int level, long frames) const
{
    std::lock_guard<std::mutex> hold(lock_);
    long run = 0, runs = 0;
    for (long i = std::max(from, 0L); i < std::min(to, static_cast<long>(frames_.size())); i++) {
        run = std::abs(static_cast<int>(frames_[static_cast<size_t>(i)])) <= level ? run + 1 : 0;
        // Exactly one past the limit, so that a long run counts once: with frames 2, a run of 5 is
        // counted at its third frame only.
        if (run == frames + 1)
            runs++;
    }
    return runs;
}

long residentKbOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The few calls of the X library and its XTEST extension used here, found
// at run time (the machine has the libraries, not necessarily their headers).
namespace {
using OpenDisplay = void *(*)(const char *);
using CloseDisplay = int (*)(void *);
using StringToKeysym = unsigned long (*)(const char *);
using KeysymToKeycode = unsigned char (*)(void *, unsigned long);
using Sync = int (*)(void *, int);
using FakeKeyEvent = int (*)(void *, unsigned int, int, unsigned long);

// The caller states the function's type, and nothing compares it with the library's.
template <typename F> F call(void *lib, const char *name) { return reinterpret_cast<F>(dlsym(lib, name)); }
}  // namespace

XKeys::XKeys(const std::string &display)
{
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    // display_ stays unset when a library, the extension's function or the display is not to be
    // had; send needs it set.
    if (x11_ && xtst_ && call<FakeKeyEvent>(xtst_, "XTestFakeKeyEvent"))
        display_ = call<OpenDisplay>(x11_, "XOpenDisplay")(display.c_str());
}

XKeys::~XKeys()
{
    // Closed while libX11 is still loaded, as the closing is done by its code.
    if (display_)
        call<CloseDisplay>(x11_, "XCloseDisplay")(display_);
    if (xtst_)
        dlclose(xtst_);
    if (x11_)
        dlclose(x11_);
}

void XKeys::send(const char *keysym, bool down)
{
    unsigned long sym = call<StringToKeysym>(x11_, "XStringToKeysym")(keysym);
    unsigned char code = call<KeysymToKeycode>(x11_, "XKeysymToKeycode")(display_, sym);
    call<FakeKeyEvent>(xtst_, "XTestFakeKeyEvent")(display_, code, down ? 1 : 0, 0);
    // Pushes the request out of the library's buffer and waits until the server has handled it;
    // the 0 keeps queued events.
    call<Sync>(x11_, "XSync")(display_, 0);
}

SteadyTime XKeys::press(const char *keysym)
{
    // Read before the event is sent, so the key cannot have gone down earlier than the time
    // returned.
    SteadyTime before = Clock::now();
    send(keysym, true);
    return before;
}

void XKeys::release(const char *keysym) { send(keysym, false); }

std::unique_ptr<Game> gameOnSoundServer(const std::string &dir, const std::string &display,
                                        const SoundServer &server, const std::string &asoundrc,
                                        const std::string &allegrorc, const std::string &binary)
{
    std::string home = dir + "/home";
    mkdir(home.c_str(), 0755);
    // Both files are written before the game starts, and HOME below points the game at them.
    std::ofstream(home + "/.asoundrc") << asoundrc;
    if (!allegrorc.empty())
        std::ofstream(home + "/.allegrorc") << allegrorc;
    return std::make_unique<Game>(dir, display, binary,
                                  std::vector<std::string>{"HOME=" + home, "XDG_RUNTIME_DIR=" + server.runtimeDir(),
                                                           "LD_PRELOAD=" + std::string(QB_PRELOAD_SCRIPTED_RANDOM),
                                                           "QB_RANDOM=1,0"});
}

bool waitForQuiet(const MonitorRecording &rec, int ms, int timeoutMs)
{
    return waitUntil([&] {
        SteadyTime now = Clock::now();
        // Waits until the recording has reached now; otherwise frames still on their way would
        // pass for silence.
        return rec.waitFor(now, 5000) &&
               rec.loudest(rec.frameAt(now - std::chrono::milliseconds(ms)), rec.frameAt(now)) < quietLevel;
    }, timeoutMs, 20);
}

// Goes from the title to a running round, each step waiting for its screen before the next input.
// Returns an empty string on success, or else what was missing.
std::string startRound(Game &game, const MonitorRecording &rec)
{
    auto menu = [](const Screen &s) { return showsMenu(s); };
    game.click(300, 300);
    if (!waitForFadedIn(game, menu, 8000))
        return "no menu";
    game.click(playX, playY);
    if (!waitForFadedIn(game, showsPlayerSelection, 5000))
        return "no player selection";
    game.click(165, 415);
    // The same point is checked twice: index 189 shows the round message, and 72 after Return
    // shows it gone.
    if (!game.waitForIndex(110, 345, 189, 5000))
        return "no round message";
    game.key("Return");
    if (!game.waitForIndex(110, 345, 72, 3000))
        return "the round did not start";
    // The level sound must be over, or it would be taken for the sound of the first move.
    if (!waitForQuiet(rec, 300, 10000))
        return "the level sound did not end";
    return "";
}

// Presses first and measures afterwards, when the recording covers every press. Delays in
// milliseconds are appended to what the vector holds, and those found before a failure stay in it.
std::string timeMoves(const MonitorRecording &rec, XKeys &keys, int presses, std::vector<double> &delays)
{
    using Ms = std::chrono::milliseconds;
    const int rate = MonitorRecording::rate;
    // The fixed seed gives the same series of offsets, 0 to 59 ms, in every run.
    std::mt19937 jitter(19);
    std::vector<SteadyTime> times;
    SteadyTime pressed = Clock::now();
    for (int i = 0; i < presses; i++) {
        // After the game's wait that follows a move (100 ms) and the move's
        // sound (40 ms), at a moment never the same, so that the presses
        // fall anywhere in the sound system's cycles. Twenty moves are over
        // before the block lands (8 s).
        std::this_thread::sleep_until(pressed + Ms(200 + static_cast<int>(jitter() % 60)));
        if (!waitForQuiet(rec, 50, 10000))
            return "no quiet stretch before press " + std::to_string(i + 1);
        // Alternating directions keep the block from being driven to one side.
        const char *key = i % 2 ? "Right" : "Left";
        pressed = keys.press(key);
        // A tap the library sees held (it reads the X server's events every
        // 10 ms, later on a busy machine), and let go before the game's
        // wait after the move is over: one move.
        sleepMs(80);
        keys.release(key);
        times.push_back(pressed);
        // Lets the sound begin before the next round of the loop, whose wait for quiet could
        // otherwise end in the silence before it. A timeout is not reported here; the second loop
        // finds the missing sound.
        waitUntil([&] {
            rec.waitFor(Clock::now(), 5000);
            return rec.firstAbove(rec.frameAt(pressed), rec.frameAt(pressed + Ms(500)), quietLevel) >= 0;
        }, 1000);
    }
    // Each frame is put on the clock once the recording has gone on for a
    // while after it: a busy machine can hold up every read for a time, and
    // the arrivals on both sides of a frame say when it reached the sink.
    if (!rec.waitFor(pressed + Ms(2500), 10000))
        return "the recording stalled";
    for (size_t i = 0; i < times.size(); i++) {
        long at = rec.frameAt(times[i]);
        // rate / 20 frames are 50 ms. A sound there would make the onset found next doubtful.
        if (rec.loudest(at - rate / 20, at) >= quietLevel)
            return "a sound before press " + std::to_string(i + 1);
        long onset = rec.firstAbove(at, rec.frameAt(times[i] + Ms(500)), quietLevel);
        if (onset < 0)
            return "no sound within 500 ms of press " + std::to_string(i + 1);
        // The onset need only pass quietLevel, so faint noise could set it off; within 40 ms (rate
        // / 25 frames) the sound must also pass heardLevel.
        if (rec.loudest(onset, onset + rate / 25) <= heardLevel)
            return "press " + std::to_string(i + 1) + " made only a faint sound";
        delays.push_back(std::chrono::duration<double, std::milli>(rec.timeOf(onset) - times[i]).count());
    }
    return "";
}

}  // namespace qbtest

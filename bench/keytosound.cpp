// From a key press to its sound at a sound server's sink, on the real game:
// a PipeWire session of its own (WirePlumber, pipewire-pulse, a null sink),
// the game on a private Xvfb with its ALSA default device sent to the
// server through PipeWire's ALSA plugin or the pulse plugin, and taps of
// Left and Right in a round, each timed from the press at the X server to
// the first frame of the move's sound at the sink (tests/support/
// soundserver.h says how the two are put on one clock). Also, over the
// title's music (10 s, or --music seconds): the longest silence, the
// silences over 5 ms and over 20 ms, and the processor time of the game and
// of the session's daemons (PipeWire, WirePlumber, pipewire-pulse). Run by
// bench/keytosound.sh. With --floor yes (or the path of another build of
// it), the floor program (keyfloor.cpp) in the game's place, timed the same
// way, with no music and no round.
//
//   keytosound [--binary PATH] [--presses N] [--route pipewire|pulse]
//              [--allegrorc TEXT] [--music SECONDS] [--floor yes|PATH]
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "shellscreens.h"
#include "soundserver.h"
#include "xgame.h"

namespace {

int fail(const std::string &why)
{
    std::fprintf(stderr, "keytosound: %s\n", why.c_str());
    return 1;
}

// Processor seconds a process has used so far, by its threads living now:
// the scheduler's own count of each thread's time on a processor (exact,
// where the clock ticks of /proc/PID/stat are a sample a hundred times a
// second). Each thread's share goes into `threads`, by its name, if given.
double processSeconds(pid_t pid, std::map<std::string, double> *threads = nullptr)
{
    double seconds = 0;
    std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR *tasks = opendir(base.c_str());
    while (dirent *e = tasks ? readdir(tasks) : nullptr) {
        if (e->d_name[0] == '.')
            continue;
        std::string task = base + "/" + e->d_name;
        double ns = 0;
        if (!(std::ifstream(task + "/schedstat") >> ns))
            continue;
        seconds += ns / 1e9;
        if (threads) {
            std::string comm;
            std::getline(std::ifstream(task + "/comm"), comm);
            (*threads)[comm + " " + e->d_name] += ns / 1e9;
        }
    }
    if (tasks)
        closedir(tasks);
    return seconds;
}

// Processor seconds used so far by the session's daemons: the processes
// named so whose environment points at the session's runtime directory.
double daemonsSeconds(const std::string &runtimeDir)
{
    const std::string names[] = {"pipewire", "wireplumber", "pipewire-pulse"};
    const std::string want = "XDG_RUNTIME_DIR=" + runtimeDir;
    double seconds = 0;
    DIR *procs = opendir("/proc");
    while (dirent *e = procs ? readdir(procs) : nullptr) {
        std::string base = std::string("/proc/") + e->d_name;
        std::string comm;
        std::getline(std::ifstream(base + "/comm"), comm);
        if (std::find(std::begin(names), std::end(names), comm) == std::end(names))
            continue;
        std::stringstream env;
        env << std::ifstream(base + "/environ").rdbuf();
        std::string var;
        bool ours = false;
        while (std::getline(env, var, '\0'))
            ours = ours || var == want;
        if (ours)
            seconds += processSeconds(std::atoi(e->d_name));
    }
    if (procs)
        closedir(procs);
    return seconds;
}

int report(const std::string &what, std::vector<double> delays)
{
    std::sort(delays.begin(), delays.end());
    size_t n = delays.size();
    double median = n % 2 ? delays[n / 2] : (delays[n / 2 - 1] + delays[n / 2]) / 2;
    std::printf("route %s: %zu presses, press to sound at the sink: min %.1f median %.1f max %.1f ms\n", what.c_str(),
                n, delays.front(), median, delays.back());
    std::printf("each, ms:");
    for (double d : delays)
        std::printf(" %.1f", d);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string binary = QB_BINARY, route = "pipewire", allegrorc;
    int presses = 20, music = 10;
    std::string floor;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--binary")
            binary = argv[i + 1];
        else if (opt == "--presses")
            presses = std::atoi(argv[i + 1]);
        else if (opt == "--route")
            route = argv[i + 1];
        else if (opt == "--allegrorc")
            allegrorc = argv[i + 1];
        else if (opt == "--floor")
            floor = std::string(argv[i + 1]) == "yes" ? QB_KEYFLOOR : argv[i + 1];
        else if (opt == "--music")
            music = std::max(1, std::atoi(argv[i + 1]));
        else
            return fail("unknown option " + opt);
    }
    if (route != "pipewire" && route != "pulse")
        return fail("the route is pipewire or pulse");

    qbtest::XServer x;
    if (!x.ok())
        return fail("no Xvfb");
    std::string dir = qbtest::gameDirWithout();
    qbtest::SoundServer server(qbtest::scratchDir("pipewire"));
    if (!server.ok())
        return fail("the sound server did not come up:\n" + server.log());
    qbtest::MonitorRecording rec(server);
    if (!qbtest::waitUntil([&] { return rec.frames() > 0; }, 10000))
        return fail("nothing recorded");
    auto game = qbtest::gameOnSoundServer(dir, x.display(), server,
                                          "pcm.!default {\n    type " + route + "\n}\n", allegrorc,
                                          floor.empty() ? binary : floor);
    qbtest::XKeys keys(x.display());
    std::vector<double> delays;
    if (!floor.empty()) {
        qbtest::sleepMs(2000);  // its window up and its device fed
        if (!game->running())
            return fail("the floor ended");
        std::string why = qbtest::timeMoves(rec, keys, presses, delays);
        if (!why.empty())
            return fail("the floor: " + why);
        return report(route + " (floor)", delays);
    }
    if (!qbtest::waitForScreen(*game, qbtest::showsSoundActive, 20000)) {
        bool title = qbtest::showsTitle(game->screenIndices());
        return fail(title ? "the title without \"Sound Active\"" : "no title");
    }

    auto from = std::chrono::steady_clock::now(), to = from + std::chrono::seconds(music);
    std::map<std::string, double> threads0, threads1;
    double game0 = processSeconds(game->pid(), &threads0), daemons0 = daemonsSeconds(server.runtimeDir());
    if (!rec.waitFor(to, (music + 10) * 1000))
        return fail("the recording stalled");
    double game1 = processSeconds(game->pid(), &threads1), daemons1 = daemonsSeconds(server.runtimeDir());
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    long start = rec.frameAt(from), end = rec.frameAt(to), where = start;
    long gap = rec.longestQuiet(start, end, 8, &where);
    const long ms = qbtest::MonitorRecording::rate / 1000;
    long over5 = rec.quietRunsOver(start, end, 8, 5 * ms), over20 = rec.quietRunsOver(start, end, 8, 20 * ms);
    std::printf("route %s: %d s of the title's music: longest silence %.1f ms (%.2f s in), %ld over 5 ms, %ld over "
                "20 ms; the game %.2f %% of a core, the daemons %.2f %%\n",
                route.c_str(), music, gap * 1000.0 / qbtest::MonitorRecording::rate,
                (where - start) / double(qbtest::MonitorRecording::rate), over5, over20,
                100 * (game1 - game0) / took, 100 * (daemons1 - daemons0) / took);
    std::printf("the game's threads, %% of a core:");
    for (const auto &[name, seconds] : threads1)
        std::printf(" %s %.2f", name.c_str(), 100 * (seconds - threads0[name]) / took);
    std::printf("\n");
    std::fflush(stdout);

    std::string why = qbtest::startRound(*game, rec);
    if (!why.empty())
        return fail(why);
    why = qbtest::timeMoves(rec, keys, presses, delays);
    if (!why.empty())
        return fail(why);
    report(route, delays);
    game->key("Escape", 300);
    return 0;
}

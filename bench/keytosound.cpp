// From a key press to its sound at a sound server's sink, on the real game:
// a PipeWire session of its own (WirePlumber, pipewire-pulse, a null sink),
// the game on a private Xvfb with its ALSA default device sent to the
// server through PipeWire's ALSA plugin or the pulse plugin, and taps of
// Left and Right in a round, each timed from the press at the X server to
// the first frame of the move's sound at the sink (tests/support/
// soundserver.h says how the two are put on one clock). Also the longest
// silence in 10 s of the title's music. Run by bench/keytosound.sh.
//
//   keytosound [--binary PATH] [--presses N] [--route pipewire|pulse]
//              [--allegrorc TEXT]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

}  // namespace

int main(int argc, char **argv)
{
    std::string binary = QB_BINARY, route = "pipewire", allegrorc;
    int presses = 20;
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
                                          "pcm.!default {\n    type " + route + "\n}\n", allegrorc, binary);
    if (!qbtest::waitForScreen(*game, qbtest::showsSoundActive, 20000)) {
        bool title = qbtest::showsTitle(game->screenIndices());
        return fail(title ? "the title without \"Sound Active\"" : "no title");
    }

    auto from = std::chrono::steady_clock::now(), to = from + std::chrono::seconds(10);
    if (!rec.waitFor(to, 20000))
        return fail("the recording stalled");
    long start = rec.frameAt(from), where = start;
    long gap = rec.longestQuiet(start, rec.frameAt(to), 8, &where);

    std::string why = qbtest::startRound(*game, rec);
    if (!why.empty())
        return fail(why);
    qbtest::XKeys keys(x.display());
    std::vector<double> delays;
    why = qbtest::timeMoves(rec, keys, presses, delays);
    if (!why.empty())
        return fail(why);
    std::sort(delays.begin(), delays.end());
    size_t n = delays.size();
    double median = n % 2 ? delays[n / 2] : (delays[n / 2 - 1] + delays[n / 2]) / 2;
    std::printf("route %s: %zu presses, press to sound at the sink: min %.1f median %.1f max %.1f ms; "
                "longest silence in 10 s of music %.1f ms (%.2f s in)\n",
                route.c_str(), n, delays.front(), median, delays.back(), gap * 1000.0 / qbtest::MonitorRecording::rate,
                (where - start) / double(qbtest::MonitorRecording::rate));
    std::printf("each, ms:");
    for (double d : delays)
        std::printf(" %.1f", d);
    std::printf("\n");
    game->key("Escape", 300);
    return 0;
}

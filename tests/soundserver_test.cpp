// The real game on a desktop's sound server: PipeWire with WirePlumber and
// pipewire-pulse, a session of their own in a scratch directory, reached
// the two ways a desktop's ALSA default device reaches it (PipeWire's own
// ALSA plugin, and the pulse plugin through pipewire-pulse), each set by
// the game's own ~/.asoundrc in a scratch home. What the session's null
// sink plays is recorded from its monitor: the title's music, and the
// sound of each move against the moment its key was pressed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "scratch.h"
#include "shellscreens.h"
#include "soundserver.h"
#include "xgame.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;
using qbtest::heardLevel;
using qbtest::MonitorRecording;
using qbtest::quietLevel;
using qbtest::Screen;

// The music never stays within a few steps of silence for a millisecond; a
// gap the server fills is silence.
const int gapLevel = 8;
// A key's sound reaches the sink within this, in the median of 20 moves,
// timed by the sound server's own clock. With the game's own output the
// medians were 27 to 34 ms on an idle machine and up to 41 ms with every
// core busy (the buffer then a period or two longer), each route; a floor
// program with the same buffer answers in 21 to 23 ms, the library's own
// ALSA driver in 150 to 190 ms. The median of 20 holds a few late presses.
const int boundMs = 50;

struct Route {
    const char *name;
    const char *asoundrc;  // what the game's ~/.asoundrc says
};
void PrintTo(const Route &route, std::ostream *os) { *os << route.name; }
const Route routes[] = {
    {"PipeWireAlsaPlugin", "pcm.!default {\n    type pipewire\n}\n"},
    {"PulsePlugin", "pcm.!default {\n    type pulse\n}\n"},
};

class OnTheSoundServer : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(x_.ok());
        dir_ = qbtest::gameDirWithout();
        server_ = std::make_unique<qbtest::SoundServer>(qbtest::scratchDir("pipewire"));
        ASSERT_TRUE(server_->ok()) << "the sound server did not come up:\n" << server_->log();
        rec_ = std::make_unique<MonitorRecording>(*server_);
        ASSERT_TRUE(qbtest::waitUntil([&] { return rec_->frames() > 0; }, 10000)) << "nothing recorded";
    }
    void TearDown() override
    {
        if (HasFailure() && server_)
            std::fprintf(stderr, "sound server log:\n%s\n", server_->log().c_str());
    }
    void start(const std::string &asoundrc, const std::string &allegrorc = "")
    {
        game_ = qbtest::gameOnSoundServer(dir_, x_.display(), *server_, asoundrc, allegrorc);
        ASSERT_TRUE(qbtest::waitForScreen(*game_, qbtest::showsSoundActive, 20000)) << "\"Sound Active\" in index 0";
    }
    // The game started, and its title's music heard at the sink.
    void startWithMusic(const std::string &asoundrc)
    {
        ASSERT_NO_FATAL_FAILURE(start(asoundrc));
        auto music = recordFor(1000);
        ASSERT_GT(rec_->loudest(music.first, music.second), heardLevel) << "no music during the title";
    }
    // From the title to the menu, its switch "Sound On", and EXIT.
    void leaveFromTheTitle()
    {
        game_->click(300, 300);
        ASSERT_TRUE(qbtest::waitForFadedIn(*game_, [](const Screen &s) { return qbtest::showsMenu(s, 198); }, 8000))
            << "no menu with \"Sound On\"";
        game_->click(qbtest::exitX, qbtest::exitY);
        EXPECT_EQ(game_->wait(5000).status, 97);
    }
    // The frames that reached the sink during the next ms milliseconds.
    std::pair<long, long> recordFor(int ms)
    {
        auto from = Clock::now(), to = from + Ms(ms);
        EXPECT_TRUE(rec_->waitFor(to, ms + 10000)) << "the recording stalled";
        return {rec_->frameAt(from), rec_->frameAt(to)};
    }

    qbtest::XServer x_;
    std::string dir_;
    std::unique_ptr<qbtest::SoundServer> server_;
    std::unique_ptr<MonitorRecording> rec_;
    std::unique_ptr<qbtest::Game> game_;
};

class EachRoute : public OnTheSoundServer, public ::testing::WithParamInterface<Route> {};

// "Sound Active"; ten seconds of the title's music without a gap; then in a
// round, each of twenty taps of Left or Right moves the block and its sound
// reaches the sink; the median time from press to sound is within the bound.
TEST_P(EachRoute, MusicWithoutAGapAndAMovesSoundSoonAfterItsKey)
{
    ASSERT_NO_FATAL_FAILURE(start(GetParam().asoundrc));
    double cpu0 = game_->cpuSeconds();
    auto music = recordFor(10000);
    double cpu1 = game_->cpuSeconds();
    ASSERT_TRUE(cpu0 >= 0 && cpu1 >= 0) << "the game ended";
    // The title's music costs the game a few hundredths of a core; an
    // output thread that polled its device without waiting would take
    // most of one.
    std::printf("%s: the title with its music: %.1f %% of a core\n", GetParam().name, 10 * (cpu1 - cpu0));
    EXPECT_LE((cpu1 - cpu0) / 10, 0.35) << "share of a core with the title's music";
    EXPECT_GT(rec_->loudest(music.first, music.second), heardLevel) << "no music during the title";
    EXPECT_LE(rec_->longestQuiet(music.first, music.second, gapLevel), MonitorRecording::rate / 50)
        << "a gap in the music (frames of silence at 48 kHz)";

    ASSERT_EQ(qbtest::startRound(*game_, *rec_), "");
    qbtest::XKeys keys(x_.display());
    ASSERT_TRUE(keys.ok());
    std::vector<double> delays;
    ASSERT_EQ(qbtest::timeMoves(*rec_, keys, 20, delays), "");
    std::sort(delays.begin(), delays.end());
    double median = (delays[9] + delays[10]) / 2;
    std::printf("%s: press to sound at the sink, ms: min %.1f median %.1f max %.1f\n", GetParam().name,
                delays.front(), median, delays.back());
    EXPECT_LE(median, boundMs) << "median press to sound, ms";

    game_->keyDown("Escape");
    bool menu = qbtest::waitForFadedIn(*game_, [](const Screen &s) { return qbtest::showsMenu(s); }, 8000);
    game_->keyUp("Escape");
    ASSERT_TRUE(menu);
    game_->click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game_->wait(5000).status, 97);
}

// The sound server killed while the title's music plays, and kept away for
// a while: the game plays on, silent, its processor share small and its
// memory steady. Started again, the server hears the music again within
// seconds, with no input from the player, and the title and the Sound
// switch are as they were.
TEST_P(EachRoute, TheServerKilledAndStartedAgain)
{
    ASSERT_NO_FATAL_FAILURE(startWithMusic(GetParam().asoundrc));
    pid_t game = game_->pid();

    rec_.reset();
    ASSERT_TRUE(server_->goAway(SIGKILL)) << "PipeWire did not end";
    EXPECT_TRUE(qbtest::showsSoundActive(game_->screenIndices())) << "the title's status line changed";
    // A moment for the game to find the server gone, then a stretch without it.
    qbtest::sleepMs(1000);
    double cpu0 = game_->cpuSeconds();
    long rss0 = qbtest::residentKbOf(game);
    const int goneMs = 5000;
    qbtest::sleepMs(goneMs);
    double cpu1 = game_->cpuSeconds();
    long rss1 = qbtest::residentKbOf(game);
    ASSERT_TRUE(cpu0 >= 0 && cpu1 >= 0 && rss0 > 0 && rss1 > 0) << "the game ended";
    double share = (cpu1 - cpu0) / (goneMs / 1000.0);
    std::printf("%s: server gone: %.1f %% of a core, resident %ld -> %ld kB\n", GetParam().name, 100 * share, rss0,
                rss1);
    EXPECT_LE(share, 0.15) << "share of a core with the server gone";
    EXPECT_LE(rss1 - rss0, 2048) << "kB of memory grown with the server gone";

    ASSERT_TRUE(server_->comeBack()) << "the sound server did not come back:\n" << server_->log();
    auto back = Clock::now();
    rec_ = std::make_unique<MonitorRecording>(*server_);
    ASSERT_TRUE(qbtest::waitUntil([&] { return rec_->frames() > 0; }, 10000)) << "nothing recorded";
    long heard = -1;
    qbtest::waitUntil([&] {
        long now = rec_->frameAt(Clock::now());
        heard = rec_->firstAbove(0, now, heardLevel);
        return heard >= 0;
    }, 10000, 50);
    ASSERT_GE(heard, 0) << "no music within 10 s of the server's return";
    double afterMs = std::chrono::duration<double, std::milli>(rec_->timeOf(heard) - back).count();
    std::printf("%s: music again %.0f ms after the server's return\n", GetParam().name, afterMs);
    EXPECT_LE(afterMs, 3000) << "ms from the server's return to the music";
    // And it stays: a device opened anew may run dry once in its first
    // moments and take its longer buffer, a silence of a period or so, but
    // the music does not break up again.
    auto again = recordFor(3000);
    EXPECT_LE(rec_->longestQuiet(again.first, again.second, gapLevel), MonitorRecording::rate / 10)
        << "a gap in the music after the server's return (frames)";
    leaveFromTheTitle();
}

// The game stopped for a fifth of a second (SIGSTOP) and continued: the
// device ran dry meanwhile, and the music is back at once, with no gap in
// it from half a second after the game went on.
TEST_P(EachRoute, StoppedAFifthOfASecondTheMusicGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(startWithMusic(GetParam().asoundrc));
    game_->signal(SIGSTOP);
    qbtest::sleepMs(200);
    game_->signal(SIGCONT);
    auto resumed = Clock::now();
    auto soon = recordFor(500);
    EXPECT_GT(rec_->loudest(soon.first, soon.second), heardLevel) << "no music within 0.5 s of going on";
    auto after = recordFor(4000);
    long where = 0;
    long gap = rec_->longestQuiet(after.first, after.second, gapLevel, &where);
    EXPECT_LE(gap, MonitorRecording::rate / 50)
        << "a gap in the music (frames) from "
        << std::chrono::duration<double>(rec_->timeOf(where) - resumed).count() << " s after going on";
    leaveFromTheTitle();
}

INSTANTIATE_TEST_SUITE_P(Routes, EachRoute, ::testing::ValuesIn(routes),
                         [](const ::testing::TestParamInfo<Route> &info) { return std::string(info.param.name); });

// What routes the game to the sound server is its own ~/.asoundrc, not the
// machine's ALSA configuration (which on a desktop may send every default
// device to PipeWire as well): with the home's default device sent to a
// file, the session running and reachable, the music is in the file and the
// sink hears nothing.
TEST_F(OnTheSoundServer, TheHomesAsoundrcIsWhatRoutesTheGame)
{
    std::string file = dir_ + "/default.raw";
    ASSERT_NO_FATAL_FAILURE(
        start("pcm.!default {\n    type file\n    slave.pcm \"null\"\n    format \"raw\"\n    file \"" + file + "\"\n}\n"));
    struct stat st {};
    ASSERT_TRUE(qbtest::waitUntil([&] { return stat(file.c_str(), &st) == 0 && st.st_size > 100000; }, 10000))
        << "the music did not reach the file";
    auto stretch = recordFor(1000);
    EXPECT_LT(rec_->loudest(stretch.first, stretch.second), quietLevel) << "the sink heard the game";
    leaveFromTheTitle();
}

// The game's ALSA output asks for short periods; the player's own settings
// in Allegro's configuration file are kept within bounds: a period of 64
// frames at least, a buffer of two periods at least and half a second at
// most. A value replaced is named on standard error with the value used.
// The server shows the period the game's stream asked for as the latency
// of its node.
struct BufferSettings {
    const char *name;
    const char *allegrorc;
    const char *latency;               // the node's, at 44.1 kHz
    std::vector<std::string> said;     // the lines on standard error
};
void PrintTo(const BufferSettings &b, std::ostream *os) { *os << b.name; }
const std::string said = "quorbil: sound setting ";
const BufferSettings bufferSettings[] = {
    {"None", "", "256/44100", {}},
    {"TheLibrarysOwn", "alsa_fragsize = 1024\nalsa_numfrags = 5\n", "1024/44100", {}},
    {"ZeroAndNegative", "alsa_fragsize = 0\nalsa_numfrags = -1\n", "256/44100",
     {said + "alsa_fragsize = 0 is out of bounds; using 256", said + "alsa_numfrags = -1 is out of bounds; using 3"}},
    {"HugeBoth", "alsa_fragsize = 100000\nalsa_numfrags = 1000\n", "11025/44100",
     {said + "alsa_fragsize = 100000 is out of bounds; using 11025",
      said + "alsa_numfrags = 1000 is out of bounds; using 2"}},
    {"HugeNumber", "alsa_numfrags = 1000\n", "256/44100",
     {said + "alsa_numfrags = 1000 is out of bounds; using 86"}},
    {"TinyAndWrapped", "alsa_fragsize = 10\nalsa_numfrags = 4294967295\n", "64/44100",
     {said + "alsa_fragsize = 10 is out of bounds; using 64",
      said + "alsa_numfrags = 4294967295 is out of bounds; using 344"}},
    {"NotANumber", "alsa_fragsize = lots\n", "256/44100", {said + "alsa_fragsize = lots is out of bounds; using 256"}},
};

class BufferSettingsOf : public OnTheSoundServer, public ::testing::WithParamInterface<BufferSettings> {};

TEST_P(BufferSettingsOf, KeptWithinBounds)
{
    // The game started by a script that keeps its standard error.
    std::string errors = dir_ + "/stderr.txt", script = dir_ + "/with-stderr.sh";
    std::ofstream(script) << "#!/bin/sh\nexec '" << QB_BINARY << "' 2>'" << errors << "'\n";
    chmod(script.c_str(), 0755);
    game_ = qbtest::gameOnSoundServer(dir_, x_.display(), *server_, routes[0].asoundrc,
                                      std::string("[sound]\n") + GetParam().allegrorc, script);
    ASSERT_TRUE(qbtest::waitForScreen(*game_, qbtest::showsSoundActive, 20000)) << "\"Sound Active\" in index 0";
    std::string latency;
    EXPECT_TRUE(qbtest::waitUntil([&] {
        latency = server_->nodeProperty("ALSA Playback", "node.latency");
        return !latency.empty();
    }, 10000, 100)) << "no stream of the game on the server";
    EXPECT_EQ(latency, GetParam().latency);
    auto music = recordFor(1000);
    EXPECT_GT(rec_->loudest(music.first, music.second), heardLevel) << "no music during the title";
    ASSERT_NO_FATAL_FAILURE(leaveFromTheTitle());
    std::vector<std::string> lines;
    std::ifstream in(errors);
    for (std::string line; std::getline(in, line);)
        if (line.find("alsa_") != std::string::npos)
            lines.push_back(line);
    EXPECT_EQ(lines, GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(Settings, BufferSettingsOf, ::testing::ValuesIn(bufferSettings),
                         [](const ::testing::TestParamInfo<BufferSettings> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace

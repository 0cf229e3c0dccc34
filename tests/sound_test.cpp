// The real game with real sound: the ALSA library, given its own
// configuration in a scratch home, plays into ALSA's file plugin over a
// null device, so everything the game mixes ends up in a file. The file is
// read in stretches marked by its length at moments the test picks: loud
// or quiet, not waveforms.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shellscreens.h"
#include "state/state.h"
#include "xgame.h"

namespace {

using Clock = std::chrono::steady_clock;
using qbtest::Screen;

// A recording: 16-bit unsigned stereo, as Allegro hands it to ALSA. Each
// opening of the device starts a file of its own (the first under the name
// given, then .0001, .0002, ...); they are read as one.
class Recording {
  public:
    explicit Recording(const std::string &path) : path_(path) {}
    // How many times the device has been opened.
    int openings() const { return static_cast<int>(parts().size()); }
    long size() const
    {
        long all = 0;
        for (const std::string &p : parts())
            all += fileSize(p);
        return all;
    }
    // The largest swing from silence between two lengths of the recording.
    int loudest(long from, long to) const
    {
        int most = 0;
        long start = 0;  // where this file begins in the recording
        for (const std::string &p : parts()) {
            long length = fileSize(p);
            long a = std::max(from, start) - start, b = std::min(to, start + length) - start;
            a -= a % 4;
            if (b > a) {
                std::ifstream in(p, std::ios::binary);
                in.seekg(a);
                std::vector<unsigned char> bytes(static_cast<size_t>(b - a));
                in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                for (size_t i = 0; i + 1 < static_cast<size_t>(in.gcount()); i += 2)
                    most = std::max(most, std::abs((bytes[i] | bytes[i + 1] << 8) - 32768));
            }
            start += length;
        }
        return most;
    }

  private:
    static long fileSize(const std::string &p)
    {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? st.st_size : -1;
    }
    std::vector<std::string> parts() const
    {
        std::vector<std::string> all;
        for (int n = 0;; n++) {
            char suffix[16] = "";
            if (n > 0)
                std::snprintf(suffix, sizeof suffix, ".%04d", n);
            if (fileSize(path_ + suffix) < 0)
                return all;
            all.push_back(path_ + suffix);
        }
    }
    std::string path_;
};

// What the mixer's own rounding can leave in a quiet stretch, and what even
// the softest sound of the game (the moves, at volume 30) rises above.
const int quiet = 64, heard = 300;

// A scratch home for the game whose ALSA configuration sends the default
// device (or, with the Allegro configuration file, a named one) to a file.
std::string homeWithAlsa(const std::string &dir, bool namedDevice)
{
    std::string home = dir + "/home";
    mkdir(home.c_str(), 0755);
    std::string pcm = "    type file\n    slave.pcm \"null\"\n    format \"raw\"\n    truncate false\n";
    std::ofstream rc(home + "/.asoundrc");
    rc << "pcm.!default {\n" << pcm << "    file \"" << dir << "/default.raw\"\n}\n";
    if (namedDevice) {
        rc << "pcm.quorbil_test {\n" << pcm << "    file \"" << dir << "/named.raw\"\n}\n";
        std::ofstream(home + "/.allegrorc") << "[sound]\nalsa_device = quorbil_test\n";
    }
    return home;
}

class Sounding : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(x_.ok());
        dir_ = qbtest::gameDirWithout();
    }
    void start(bool namedDevice, const std::string &randomScript = "1,0")
    {
        std::string home = homeWithAlsa(dir_, namedDevice);
        game_ = std::make_unique<qbtest::Game>(
            dir_, x_.display(), QB_BINARY,
            std::vector<std::string>{"HOME=" + home, "LD_PRELOAD=" + std::string(QB_PRELOAD_SCRIPTED_RANDOM),
                                     "QB_RANDOM=" + randomScript});
    }
    // The title with "Sound Active" in index 0 and "No Sound" nowhere.
    void expectSoundActive()
    {
        ASSERT_TRUE(qbtest::waitForScreen(*game_, qbtest::showsSoundActive, 20000)) << "\"Sound Active\" in index 0";
    }
    // The loudest swing of what is mixed during the next ms milliseconds.
    int loudestFor(const Recording &r, int ms)
    {
        long from = r.size();
        qbtest::sleepMs(ms);
        return r.loudest(from, r.size());
    }
    // Whether a sound comes into the recording after length from, within
    // timeoutMs by the clock: how soon depends on the machine's load.
    bool heardSince(const Recording &r, long from, int timeoutMs = 3000)
    {
        return qbtest::waitUntil([&] { return r.loudest(from, r.size()) > heard; }, timeoutMs, 20);
    }
    // A press the game sees: held a while, as a player's is.
    void press(int x, int y, int holdMs = 300)
    {
        game_->moveMouse(x, y);
        qbtest::sleepMs(50);
        game_->mouseDown(1);
        qbtest::sleepMs(holdMs);
        game_->mouseUp(1);
    }
    bool menuShown(int switchFace = 198)
    {
        return qbtest::waitForFadedIn(*game_, [=](const Screen &s) { return qbtest::showsMenu(s, switchFace); },
                                      8000);
    }

    qbtest::XServer x_;
    std::string dir_;
    std::unique_ptr<qbtest::Game> game_;
};

TEST_F(Sounding, MusicClicksAndTheGamesSoundsReachTheDefaultDevice)
{
    Recording rec(dir_ + "/default.raw");
    start(false);
    ASSERT_NO_FATAL_FAILURE(expectSoundActive());
    EXPECT_TRUE(heardSince(rec, rec.size())) << "no music during the title";
    game_->click(300, 300);
    ASSERT_TRUE(menuShown());
    EXPECT_TRUE(heardSince(rec, rec.size())) << "no music in the menu";

    // Sound Off closes the device: the recording stops growing. Sound On
    // opens it again and the music starts again.
    press(qbtest::soundX, qbtest::soundY);
    ASSERT_TRUE(menuShown(83)) << "no \"Sound Off\"";
    long off = rec.size();
    qbtest::sleepMs(800);
    EXPECT_EQ(rec.size(), off) << "the device still plays after Sound Off";
    EXPECT_EQ(rec.openings(), 1);
    press(qbtest::soundX, qbtest::soundY);
    ASSERT_TRUE(menuShown(198)) << "no \"Sound On\"";
    EXPECT_EQ(rec.openings(), 2) << "the device is not opened again after Sound On";
    EXPECT_TRUE(heardSince(rec, rec.size())) << "no music after Sound On";

    // PLAY stops the music; the click of a button is heard on its own.
    press(qbtest::playX, qbtest::playY);
    ASSERT_TRUE(qbtest::waitForFadedIn(*game_, qbtest::showsPlayerSelection, 5000)) << "no player selection";
    EXPECT_LT(loudestFor(rec, 500), quiet) << "music after PLAY";
    game_->moveMouse(165, 415);
    qbtest::sleepMs(50);
    long before = rec.size();
    game_->mouseDown(1);
    EXPECT_TRUE(heardSince(rec, before)) << "no click";

    // The round message's level sound.
    before = rec.size();
    game_->mouseUp(1);
    ASSERT_TRUE(game_->waitForIndex(110, 345, 189, 5000)) << "no round message";
    EXPECT_TRUE(heardSince(rec, before)) << "no level sound";
    game_->key("Return");
    ASSERT_TRUE(game_->waitForIndex(110, 345, 72, 3000));
    qbtest::sleepMs(1500);  // the level sound over

    // A falling block makes no sound of its own; a spin and a move do.
    EXPECT_LT(loudestFor(rec, 300), quiet) << "sound while the block just falls";
    before = rec.size();
    game_->key("Up");
    EXPECT_TRUE(heardSince(rec, before)) << "no spin sound";
    qbtest::sleepMs(500);
    EXPECT_LT(loudestFor(rec, 300), quiet);
    before = rec.size();
    game_->key("Left");
    EXPECT_TRUE(heardSince(rec, before)) << "no move sound";

    // Left alone, the block (one colour) falls the rest of the way at the
    // round's pace, lands and clears: the clear sound, after seconds of
    // quiet, as the flash starts. It is not brought down with Down: on a
    // busy machine the block could land, and its sound begin, before the
    // test had taken the length the quiet stretch starts at.
    qbtest::sleepMs(300);
    // Lengths are taken before each look. The game plays the clear sound,
    // then fills the cells; the colour looked at shows from the fill's
    // second step, 40 ms on, and reaches the X server a little later: a
    // look that found no flash began no more than that after the sound was
    // played, and the sound is mixed into the file at once. So the quiet
    // stretch ends at the length taken at a look that began well before
    // the last look without the flash.
    const auto margin = std::chrono::milliseconds(200);
    struct Look {
        Clock::time_point at;
        long length;
    };
    std::vector<Look> misses;
    before = rec.size();
    long flashed = 0;
    for (auto end = Clock::now() + std::chrono::seconds(20); !flashed && Clock::now() < end;) {
        Look look{Clock::now(), rec.size()};
        Screen s = game_->screenIndices();
        if (qbtest::sameColour(s.at(41 + 20 * 8, 51 + 20 * 19), 215))
            flashed = look.length;
        else
            misses.push_back(look);
    }
    ASSERT_TRUE(flashed) << "no flash of the cleared block";
    long quietTo = before;
    for (const Look &look : misses)
        if (look.at + margin <= misses.back().at)
            quietTo = look.length;
    EXPECT_LT(rec.loudest(before, quietTo), quiet) << "sound while the block fell by itself";
    EXPECT_GT(quietTo, before) << "no look at the falling block long enough before the clear";
    EXPECT_TRUE(heardSince(rec, quietTo)) << "no clear sound";

    // Esc: the menu comes back silent; EXIT.
    game_->keyDown("Escape");
    bool menu = menuShown();
    game_->keyUp("Escape");
    ASSERT_TRUE(menu);
    EXPECT_LT(loudestFor(rec, 500), quiet) << "music in the menu after a game";
    game_->click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game_->wait(5000).status, 97);
}

// ALSA's null device takes whatever comes, at once. The game's output is
// fed at the pace of the clock all the same (a thread that fed it as fast
// as it mixes would fill the disk and take a processor): the recording
// never holds more than the time since the game was started, 44.1 kHz
// 16-bit stereo, and a tenth of a second more.
TEST_F(Sounding, ADeviceThatAlwaysHasRoomIsFedAtTheClocksPace)
{
    Recording rec(dir_ + "/default.raw");
    auto started = Clock::now();
    start(false);
    ASSERT_NO_FATAL_FAILURE(expectSoundActive());
    auto most = [&] {
        double seconds = std::chrono::duration<double>(Clock::now() - started).count() + 0.1;
        return static_cast<long>(seconds * 44100) * 4;
    };
    for (int i = 0; i < 3; i++) {
        long size = rec.size();
        EXPECT_LE(size, most()) << "bytes in the recording";
        qbtest::sleepMs(500);
    }
    EXPECT_TRUE(heardSince(rec, rec.size())) << "the music stopped";
    game_->click(300, 300);
    ASSERT_TRUE(menuShown());
    game_->click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game_->wait(5000).status, 97);
}

// Allegro's configuration file in the player's home names another ALSA
// device; the game plays there and not on the default one.
TEST_F(Sounding, AllegrosConfigurationPicksAnotherAlsaDevice)
{
    Recording named(dir_ + "/named.raw"), fallback(dir_ + "/default.raw");
    start(true);
    ASSERT_NO_FATAL_FAILURE(expectSoundActive());
    EXPECT_TRUE(heardSince(named, named.size())) << "no music on the named device";
    EXPECT_EQ(fallback.openings(), 0) << "played on the default device";
    game_->click(300, 300);
    ASSERT_TRUE(menuShown());
    game_->click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game_->wait(5000).status, 97);
}

}  // namespace

// The title music from the title screen through the menu: PLAY stops it
// before the player selection shows, and the menu stays silent after the
// game. This program's own play_sample and stop_sample stand in for the
// library's and keep a log of what happens to the music.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "headless.h"
#include "held_input.h"
#include "scripted_random.h"
#include "shell/menu.h"
#include "shell/title.h"
#include "state/state.h"

namespace {

std::mutex logLock;
std::string musicLog;

void note(const SAMPLE *spl, const std::string &what)
{
    if (spl != qb::start1)
        return;
    std::lock_guard<std::mutex> hold(logLock);
    musicLog += (musicLog.empty() ? "" : ", ") + what;
}

std::string logSoFar()
{
    std::lock_guard<std::mutex> hold(logLock);
    return musicLog;
}

}  // namespace

extern "C" int play_sample(const SAMPLE *spl, int vol, int, int freq, int loop)
{
    note(spl, "play " + std::to_string(vol) + " " + std::to_string(freq) + (loop ? " loop" : ""));
    return 0;
}

extern "C" void stop_sample(const SAMPLE *spl) { note(spl, "stop"); }

namespace {

bool menuShown()
{
    const int faces[][3] = {{194, 263, 198}, {194, 293, 23}, {194, 323, 190}, {194, 383, 203}, {194, 413, 83}};
    for (const auto &f : faces)
        if (qbtest::at(screen, f[0], f[1]) != f[2])
            return false;
    return true;
}

bool playersShown() { return qbtest::at(screen, 60, 300) == 72 && qbtest::at(screen, 144, 394) == 83; }
bool messageShown() { return qbtest::at(screen, 110, 345) == 189; }

// A step of the hand that did not come: said, so the death test's message
// shows it.
void say(const char *what) { std::fprintf(stderr, "[%s]", what); }

// The title, then the menu: PLAY, one player, a game lost at once (blocks
// that never clear, Down and Enter held), then EXIT. The hand reports the
// music's log when the player selection shows and when the menu is back.
void titleThenAGameThenExit()
{
    qbtest::headless();
    qb::title = qbtest::loadDataBitmap("qname.bmp");
    qb::title2 = qbtest::loadDataBitmap("qsoft.bmp");
    for (SAMPLE **s : {&qb::start1, &qb::click, &qb::level1, &qb::drop})
        *s = create_sample(8, 0, 11025, 100);
    clear_to_color(screen, 0);
    qbtest::releaseAll();
    // Blocks of three colours that never touch their own: no points, so no
    // name to type when the top fills.
    qbtest::scriptRandom([](int) { return std::vector<long>{1, 0, 1, 1, 1, 2, 1, 1, 1, 2, 1, 0, 1, 2, 1, 0, 1, 1}; });

    qbtest::PlayerThread hand([](qbtest::PlayerThread &p) {
        if (!p.waitFor(menuShown, 5000))
            return say("no menu");
        p.press(240, 274);  // PLAY
        if (!p.waitFor(playersShown, 5000))
            return say("no player selection");
        std::fprintf(stderr, "[%s]", logSoFar().c_str());
        p.press(165, 415);  // one player
        if (!p.waitFor(messageShown, 5000))
            return say("no round message");
        // Enter closes the message; Down, first of the drop loop's inputs,
        // keeps Enter from pausing and brings every block straight down
        // until the top fills.
        key[KEY_DOWN] = 1;
        key[KEY_ENTER] = 1;
        bool back = p.waitFor(menuShown, 5000);
        qbtest::releaseAll();
        if (!back)
            return say("not back at the menu");
        std::fprintf(stderr, "[%s]", logSoFar().c_str());
        qbtest::sleepMs(60);
        p.press(240, 424);  // EXIT
    });
    qb::showTitle();
    qb::menu();
}

TEST(MenuMusicDeathTest, PlayStopsTheTitleMusicAndTheMenuStaysSilentAfterTheGame)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(titleThenAGameThenExit(), ::testing::ExitedWithCode(97),
                "^\\[play 255 1000 loop, stop\\]\\[play 255 1000 loop, stop\\]$");
}

}  // namespace

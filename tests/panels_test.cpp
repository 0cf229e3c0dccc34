// The round message and the end-of-game panel.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "game/panels.h"
#include "headless.h"
#include "held_input.h"
#include "scratch.h"
#include "shell/xbutton.h"
#include "state/state.h"

// The library's rest(), taken over in this program: headless it returns at
// once as the library's does without a timer, and each wait is handed to the
// test that watches the panels' timing, with what the screen shows then.
std::function<void(unsigned)> restWatcher;
void rest(unsigned int ms)
{
    // An empty std::function throws when called, so tests that set no watcher depend on this
    // check.
    if (restWatcher)
        restWatcher(ms);
}

namespace {

// Both corners belong to the area: 0, 0, 639, 479 covers a whole 640 by 480 bitmap. The first
// differing pixel ends the comparison.
bool sameArea(BITMAP *a, BITMAP *b, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (getpixel(a, x, y) != getpixel(b, x, y))
                return false;
    return true;
}

// The field area of back is empty after either panel.
bool fieldEmptyOnBack()
{
    // Samples a grid of 41 by 41 points, ten pixels apart, rather than every pixel. The tests fill
    // back with 250 first, so a 72 found here was drawn by the panel under test.
    for (int y = 40; y <= 440; y += 10)
        for (int x = 40; x <= 440; x += 10)
            if (getpixel(qb::back, x, y) != 72)
                return false;
    return true;
}

// ---------------------------------------------------------------- message

struct MessageCase {
    // line1, line2 and line4 are the expected texts that change with the level, the round and
    // minLine; their numbers are indexes into the test's lines array, where 0 is the player's
    // line.
    int player, level, round, minLine;
    const char *line1, *line2, *line4;
};

// googletest finds this by argument-dependent lookup, so it has to stay in MessageCase's
// namespace. A failing case is then named by its first line of text.
void PrintTo(const MessageCase &c, std::ostream *os) { *os << c.line1; }

class Message : public ::testing::TestWithParam<MessageCase> {};

// The panel's boxes go to back, its seven lines straight to the screen.
TEST_P(Message, ShowsTheSevenLinesOverItsBoxes)
{
    qbtest::headless();
    qbtest::releaseAll();
    const MessageCase &c = GetParam();
    qb::player = c.player;
    qb::level = c.level;
    qb::round = c.round;
    qb::minLine = c.minLine;
    clear_to_color(qb::back, 250);

    BITMAP *expected = create_bitmap(640, 480);
    BITMAP *saved = qb::back;
    // qb::button draws into qb::back, so back points at the expected bitmap while the boxes are
    // drawn. It must be put back before qb::message runs, or the panel would be drawn into its own
    // reference picture.
    qb::back = expected;
    clear_to_color(expected, 250);
    qb::button(105, 105, 375, 355, 0, 189, 0);
    qb::button(110, 110, 370, 150, 0, qb::color[c.player], 0);
    qb::back = saved;
    const struct {
        const char *text;
        int y, colour;
    } lines[7] = {{nullptr, 115, 35},
                  {c.line1, 160, 210},
                  {c.line2, 200, 30},
                  {"You need a minimum", 220, 30},
                  {c.line4, 240, 30},
                  {"Hit ENTER to start ...", 280, 215},
                  {"GOOD LUCK !", 320, 0}};
    std::string playerLine = "PLAYER " + std::to_string(c.player);
    // The null text of the first entry stands for the player's line, which is built at run time.
    for (const auto &l : lines)
        textout_centre(expected, qb::gameFont(1), l.text ? l.text : playerLine.c_str(), 240, l.y,
                       l.colour);

    key[KEY_ENTER] = 1;  // held already: the message closes at once
    qbtest::Watchdog guard(10000);  // held input ends it, or the test fails
    qb::message();
    guard.finished();
    // The key array is shared by the whole program, so a key left down would still be held in the
    // next test.
    key[KEY_ENTER] = 0;

    // The screen still shows the full panel after the return, while back is already wiped: the
    // wipe reaches only back.
    EXPECT_TRUE(sameArea(screen, expected, 0, 0, 639, 479));
    EXPECT_TRUE(fieldEmptyOnBack());
    destroy_bitmap(expected);
}

// The colours named are the round plus two: round 2 gives 4, round 4 gives 6. Level and minLine
// are padded to two places ("Level  3", "of  8") and wider numbers push the text along, up to the
// extremes of int in the last case.
INSTANTIATE_TEST_SUITE_P(
    Rounds, Message,
    ::testing::Values(
        MessageCase{1, 3, 2, 12, "Level  3           Round 2", "This round has 4 colors.",
                    "of 12 squares per group."},
        MessageCase{4, 13, 4, 8, "Level 13           Round 4", "This round has 6 colors.",
                    "of  8 squares per group."},
        MessageCase{2, 100, 1, 206, "Level 100           Round 1", "This round has 3 colors.",
                    "of 206 squares per group."},
        MessageCase{3, INT_MAX, 3, INT_MIN, "Level 2147483647           Round 3",
                    "This round has 5 colors.", "of -2147483648 squares per group."}));

class MessageCloser : public ::testing::TestWithParam<qbtest::Closer> {};

TEST_P(MessageCloser, OnlyThisOrTheOtherTwoEndTheWait)
{
    qbtest::headless();
    qb::player = 2;
    qb::level = 1;
    qb::round = 1;
    qb::minLine = 8;
    // Wipes a panel left by an earlier case, so that the check below can only succeed once this
    // one is drawn.
    clear_to_color(screen, 0);
    // The first pixel lies in the title box, which has the player's colour, the second in the
    // outer box below it; both must match before the panel counts as shown.
    qbtest::expectClosesOnlyFor(GetParam(), qb::message, [] {
        return getpixel(screen, 120, 130) == qb::color[2] && getpixel(screen, 110, 345) == 189;
    });
}

INSTANTIATE_TEST_SUITE_P(Inputs, MessageCloser, ::testing::ValuesIn(qbtest::closers));

// ---------------------------------------------------------------- loser

class Loser : public qbtest::InScratchDir {
  protected:
    Loser() : InScratchDir("loser") {}
    void SetUp() override
    {
        qbtest::headless();
        qbtest::releaseAll();
        InScratchDir::SetUp();
        qb::player = 3;
        std::strcpy(qb::playName[3], "Tess");  // named already: no name prompt
        clear_to_color(qb::back, 250);
    }
    bool scoreFileWritten()
    {
        struct stat st;
        // The path is relative, so this looks in the current directory. A missing file and one of
        // another size both count as not written.
        return stat("quoscore.dat", &st) == 0 && st.st_size == 3004;
    }
};

TEST_F(Loser, ShowsItsPanelAndSkipsTheTablesForNoPoints)
{
    qb::score[3] = 0;
    BITMAP *expected = create_bitmap(640, 480);
    BITMAP *saved = qb::back;
    qb::back = expected;
    clear_to_color(expected, 250);
    qb::button(85, 105, 395, 195, 0, 189, 0);
    qb::back = saved;
    textout_centre(expected, qb::gameFont(1), "Sorry, End Of Game.", 240, 115, 35);
    textout_centre(expected, qb::gameFont(0), "TRY AGAIN !", 240, 150, 35);

    qb::loser();

    EXPECT_TRUE(sameArea(screen, expected, 0, 0, 639, 479));
    EXPECT_TRUE(fieldEmptyOnBack());
    EXPECT_FALSE(scoreFileWritten());
    destroy_bitmap(expected);
}

// The panel stays on the screen for three seconds of waiting before the
// field is wiped.
TEST_F(Loser, ShowsItsPanelForThreeSeconds)
{
    qb::score[3] = 0;
    unsigned shownMs = 0, otherMs = 0;
    // Pixel 90, 190 lies inside the panel's box, near its lower left corner, so its colour tells
    // whether the panel was up during each wait.
    restWatcher = [&](unsigned ms) { (getpixel(screen, 90, 190) == 189 ? shownMs : otherMs) += ms; };
    qb::loser();
    // The watcher refers to this test's local counters and must not outlive them.
    restWatcher = nullptr;
    EXPECT_EQ(shownMs, 3000u) << "the end-of-game panel was on the screen for " << shownMs << " ms of waiting";
}

TEST_F(Loser, HandsPointsToTheTables)
{
    qb::score[3] = 4321;
    qb::loser();
    EXPECT_TRUE(scoreFileWritten());
    EXPECT_TRUE(fieldEmptyOnBack());
}

}  // namespace

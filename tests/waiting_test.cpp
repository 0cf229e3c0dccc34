// The real game under Xvfb, left alone where it waits for the player: the
// main menu, a block falling untouched, the pause. Each wait must leave the
// processor to the rest of the machine. The bound is loose on purpose (a
// quarter of one core, where a loop that looks at the input without a rest
// takes a whole core), so a busy machine cannot make it fail; the real
// figures come from the measurement in bench/realgame.
#include <gtest/gtest.h>

#include <string>

#include "headless.h"
#include "shellscreens.h"
#include "state/state.h"
#include "xgame.h"

namespace {

using qbtest::Game;
using qbtest::Screen;

const double quarterCore = 0.25;
const int windowMs = 2000;

// Share of one core the game uses while the test sleeps for windowMs.
double coreShareOverWindow(Game &g)
{
    double before = g.cpuSeconds();
    qbtest::sleepMs(windowMs);
    double after = g.cpuSeconds();
    if (before < 0 || after < 0)
        return -1;
    return (after - before) / (windowMs / 1000.0);
}

using qbtest::pauseCover;

bool menuShown(Game &g, int timeoutMs)
{
    return qbtest::waitForFadedIn(g, [](const Screen &s) { return qbtest::showsMenu(s); }, timeoutMs);
}

TEST(Waiting, LeavesTheProcessorAloneAtTheMenuWhileABlockFallsAndInThePause)
{
    qbtest::headless();  // the palette and the pause picture, to read the screen
    ASSERT_NE(qb::paused, nullptr);
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    Game g(qbtest::gameDirWithout(), x.display());
    ASSERT_TRUE(menuShown(g, 25000)) << "no main menu";

    double menu = coreShareOverWindow(g);
    EXPECT_GE(menu, 0) << "the game ended at the menu";
    EXPECT_LT(menu, quarterCore) << "at the main menu";

    g.click(qbtest::playX, qbtest::playY);
    ASSERT_TRUE(qbtest::waitForFadedIn(g, qbtest::showsPlayerSelection, 5000)) << "no player selection";
    g.click(165, 415);
    ASSERT_TRUE(g.waitForIndex(110, 345, 189, 5000)) << "no round message";
    g.key("Return");
    ASSERT_TRUE(g.waitForIndex(110, 345, 72, 3000)) << "Enter did not close the message";
    // The message's own half second, then the first block in the spawn columns.
    ASSERT_TRUE(qbtest::waitForScreen(g, [](const Screen &s) {
        for (int i = 8; i <= 10; i++)
            for (int j = 0; j <= 3; j++)
                if (s.cell(i, j) >= 0 && !qbtest::sameColour(s.cell(i, j), 72))
                    return true;
        return false;
    }, 5000)) << "no falling block";

    // Round 1: a row every half second, so the block is still on its way
    // down at the end of the window.
    double falling = coreShareOverWindow(g);
    EXPECT_GE(falling, 0) << "the game ended while a block fell";
    EXPECT_LT(falling, quarterCore) << "while a block falls untouched";

    // The strips come down a tenth of a second each; a screenshot takes as
    // long as the machine makes it, so the wait is by the clock.
    g.key("Return", 60);
    ASSERT_TRUE(qbtest::waitForScreen(g, [](const Screen &s) { return pauseCover(s) > 0.9; }, 5000)) << "no pause";
    double paused = coreShareOverWindow(g);
    EXPECT_GE(paused, 0) << "the game ended in the pause";
    EXPECT_LT(paused, quarterCore) << "in the pause";
    EXPECT_GT(pauseCover(g.screenIndices()), 0.9) << "the pause ended by itself";
    std::printf("share of a core: menu %.3f, block falling %.3f, pause %.3f\n", menu, falling, paused);

    g.key("Return", 60);
    ASSERT_TRUE(qbtest::waitForScreen(g, [](const Screen &s) { return pauseCover(s) < 0.1; }, 5000))
        << "the pause did not end";
    // Esc held until the menu shows: the pause's last wait may still be
    // running, and the drop loop sees the key only after it.
    g.keyDown("Escape");
    bool back = menuShown(g, 5000);
    g.keyUp("Escape");
    ASSERT_TRUE(back) << "Esc did not lead back to the menu";
    g.click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(g.wait(5000).status, 97);
}

}  // namespace

// The whole program under Xvfb, played through its menu from the title
// screen to EXIT: one running game for all the screens, in the order a
// player might visit them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shellscreens.h"
#include "xgame.h"

namespace {

using qbtest::countIndex;
using qbtest::Game;
using qbtest::Screen;
using qbtest::waitForScreen;

// Sections 0 to 12, each page opening with a line that says which it is.
const char helpText[] =
    "Not shown\n*\nNot shown either\n*\n"
    "Information page\nAbout the game\n*\n"
    "General first line\n*\n"
    "Levels\n*\nScores\n*\nBonus\n*\nStrategy\n*\n"
    "Controls first line\n*\n"
    "Players\n*\nHighs\n*\nWeb\n*\nMisc.\n";

void writeHelp(const std::string &dir)
{
    FILE *f = std::fopen((dir + "/quohelp.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(helpText, f);
    std::fclose(f);
}

// The first help line's band, clear of the descenders of the line below.
int firstLine(const Screen &s, int index) { return countIndex(s, 20, 16, 620, 31, index); }

bool showsHelpTopics(const Screen &s)
{
    const int lefts[5] = {20, 130, 240, 350, 450};
    for (int c = 0; c < 5; c++)
        if (s[424 * 640 + lefts[c] + 4] != 190 || s[452 * 640 + lefts[c] + 4] != 190)
            return false;
    return s[424 * 640 + 574] == 96;
}

bool menuShown(const Screen &s) { return qbtest::showsMenu(s); }

// No frame of the sound switch's redraw may be faded: PLAY keeps its face.
// The switch is pressed for 40 ms only, as a quick player's click: the menu
// looks at the button often enough not to miss it.
bool switchWithoutFade(Game &g, int before, int after)
{
    g.shortClick(qbtest::soundX, qbtest::soundY, 40);
    bool vanished = false;
    bool switched = waitForScreen(g, [&](const Screen &s) {
        if (s[263 * 640 + 194] != 198)
            vanished = true;
        else if (!qbtest::showsMenu(s, after) && s[44 * 640 + 184] != before && s[44 * 640 + 184] != after)
            ADD_FAILURE() << "switch face " << s[44 * 640 + 184];
        return vanished || qbtest::showsMenu(s, after);
    }, 3000);
    if (vanished) {
        ADD_FAILURE() << "the menu faded or vanished after the sound switch";
        return false;
    }
    // The pointer is put back over PLAY before the menu looks at the button again.
    return switched && qbtest::waitUntil([&] { return qbtest::pointerPlaced(g); }, 5000, 20);
}

TEST(MenuWalk, FromTheTitleThroughEveryScreenToExit)
{
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string dir = qbtest::gameDirWithout({"quohelp.txt"});
    writeHelp(dir);
    Game g(dir, x.display());

    // Title: the picture, then the status lines of a machine with neither a
    // sound device nor a joystick, in index 5 (the background has none).
    ASSERT_TRUE(waitForScreen(g, qbtest::showsTitle, 10000));
    ASSERT_TRUE(waitForScreen(g, [](const Screen &s) {
        return countIndex(s, 150, 320, 290, 348, 5) > 20 && countIndex(s, 330, 320, 510, 348, 5) > 20;
    }, 4000)) << "\"No Sound\" and \"No Joystick\" in index 5";
    g.click(300, 300);  // a click ends the wait

    ASSERT_TRUE(qbtest::waitForFadedIn(g, menuShown, 6000));
    EXPECT_FALSE(qbtest::showsTitle(g.screenIndices()));

    // Sound switch off and back on: row 0 goes 198 -> 83 -> 198, no fade.
    EXPECT_TRUE(switchWithoutFade(g, 198, 83));
    EXPECT_TRUE(switchWithoutFade(g, 83, 198));

    // HELP: ten topics and OK; General's page, then Controls' over it.
    g.click(qbtest::helpX, qbtest::helpY);
    ASSERT_TRUE(qbtest::waitForFadedIn(g, showsHelpTopics, 4000));
    Screen s = g.screenIndices();
    EXPECT_EQ(firstLine(s, 198) + firstLine(s, 83), 0) << "no page before a topic is chosen";
    g.click(75, 434);  // General
    EXPECT_TRUE(waitForScreen(g, [](const Screen &s) { return firstLine(s, 198) > 100; }, 3000));
    g.click(80, 462);  // Controls
    EXPECT_TRUE(waitForScreen(g, [](const Screen &s) {
        return firstLine(s, 83) > 100 && firstLine(s, 198) == 0;
    }, 3000)) << "Controls' first line in 83 where General's was";
    g.click(595, 448);  // OK
    ASSERT_TRUE(qbtest::waitForFadedIn(g, menuShown, 4000));

    // INFO: its page at once, only OK, and a click on a topic's place does nothing.
    g.click(qbtest::infoX, qbtest::infoY);
    ASSERT_TRUE(qbtest::waitForFadedIn(g, [](const Screen &s) { return firstLine(s, 65) > 100; }, 4000));
    s = g.screenIndices();
    EXPECT_EQ(s[424 * 640 + 574], 96);
    EXPECT_NE(s[424 * 640 + 24], 190) << "no topics on the information page";
    g.click(75, 434);
    EXPECT_TRUE(qbtest::holdsFor([&] {
        Screen now = g.screenIndices();
        return firstLine(now, 65) > 100 && firstLine(now, 198) == 0;
    }, 600, 50)) << "a click where a topic would be changed the information page";
    g.click(610, 465);
    ASSERT_TRUE(qbtest::waitForFadedIn(g, menuShown, 4000));

    // HIGH with a short press too, and back with OK.
    g.shortClick(qbtest::highX, qbtest::highY, 40);
    ASSERT_TRUE(qbtest::waitForFadedIn(g, [](const Screen &s) {
        return s[444 * 640 + 24] == 23 && s[444 * 640 + 574] == 96;
    }, 4000));
    g.click(595, 455);
    ASSERT_TRUE(qbtest::waitForFadedIn(g, menuShown, 4000));

    // PLAY for one to four players, each game abandoned with Esc.
    const int playerColour[5] = {0, 83, 198, 96, 23};
    for (int players = 1; players <= 4; players++) {
        g.click(qbtest::playX, qbtest::playY);
        ASSERT_TRUE(qbtest::waitForFadedIn(g, [](const Screen &s) {
            return qbtest::showsPlayerSelection(s) && s[394 * 640 + 294] == 23;
        }, 3000)) << "player selection over the emptied field";
        g.click(140 + 50 * (players - 1) + 25, 415);

        // The round message over the field, the score panel listing exactly
        // the players chosen, #1 on top.
        EXPECT_TRUE(waitForScreen(g, [&](const Screen &s) {
            if (countIndex(s, 160, 115, 320, 140, 35) < 20)
                return false;
            for (int p = 1; p <= 4; p++) {
                int label = countIndex(s, 470, 40 * p, 520, 40 * p + 20, playerColour[p]);
                if ((p <= players) != (label > 5))
                    return false;
            }
            return true;
        }, 5000)) << players << " players";
        g.key("Return");
        ASSERT_TRUE(g.waitForIndex(110, 345, 72, 3000)) << "Enter did not close the message";
        // Esc held until the menu shows: the message's last wait may still run.
        g.keyDown("Escape");
        bool back = qbtest::waitForFadedIn(g, menuShown, 5000);
        g.keyUp("Escape");
        ASSERT_TRUE(back) << "Esc leads back to the menu (" << players << " players)";
    }

    g.click(qbtest::exitX, qbtest::exitY);
    qbtest::Exit e = g.wait(5000);
    EXPECT_EQ(e.status, 97);
    EXPECT_EQ(e.output, "");
}

}  // namespace

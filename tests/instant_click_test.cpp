// The real game under Xvfb, clicked the way a touchpad tap or a remote
// desktop's click arrives: the press and its release together, with no time
// between them. Every screen of buttons takes such a click as it takes a
// slower one, click sound and all, and so do the round message and the
// pause; one that falls outside every button still does nothing. The game
// plays its sound through ALSA's file plugin, into a file the test reads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "headless.h"
#include "shellscreens.h"
#include "xgame.h"

namespace {

using qbtest::countIndex;
using qbtest::Game;
using qbtest::Screen;

// Sections 0 to 12: the information page is section 2, the topics follow.
const char helpText[] =
    "-\n*\n-\n*\n"
    "About this game\n*\n"
    "General things to know\n*\n"
    "-\n*\n-\n*\n-\n*\n-\n*\n-\n*\n-\n*\n-\n*\n-\n*\n-\n";

// The game's sound as ALSA's file plugin writes it: 16-bit unsigned stereo.
struct Sound {
    std::string path;
    long size() const
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    }
    // The largest swing from silence in what was written from byte from on.
    int loudestSince(long from) const
    {
        std::ifstream in(path, std::ios::binary);
        in.seekg(from - from % 2);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int most = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            most = std::max(most, std::abs((uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8) - 32768));
        return most;
    }
};
// What the mixer's rounding leaves in silence, and what the click rises above.
const int quiet = 64, heard = 300;

// The first help line's band.
int firstLine(const Screen &s, int index) { return countIndex(s, 20, 16, 620, 31, index); }

bool menu(const Screen &s) { return qbtest::showsMenu(s); }
bool helpTopics(const Screen &s) { return s[424 * 640 + 24] == 190 && s[452 * 640 + 24] == 190; }
bool generalPage(const Screen &s) { return helpTopics(s) && firstLine(s, 198) > 100; }
bool infoPage(const Screen &s) { return s[424 * 640 + 574] == 96 && firstLine(s, 65) > 100; }
bool tables(const Screen &s) { return s[444 * 640 + 24] == 23 && s[444 * 640 + 574] == 96; }
bool singlesTable(const Screen &s) { return tables(s) && countIndex(s, 100, 0, 540, 40, 213) > 50; }
// The round message with its last lines, drawn just before it waits.
bool roundMessage(const Screen &s) { return s[345 * 640 + 110] == 189 && countIndex(s, 120, 280, 360, 300, 215) > 50; }
bool roundMessageGone(const Screen &s) { return s[345 * 640 + 110] == 72; }

// One click of the walk: the screen waiting for it, the place where that
// screen puts the pointer before it waits (-1 when the screen was already
// waiting), the click, the screen it leads to (null: nothing happens), and
// whether the button's click is to be heard in the silence of that screen
// (the title music plays in the menu until the first activity; a game's
// first round opens with a sound of its own).
struct Tap {
    const char *what;
    bool (*waiting)(const Screen &);
    int pointerX, pointerY;
    int x, y, button;
    bool (*answer)(const Screen &);
    bool clickHeard;
};

const Tap walk[] = {
    {"the line PLAY and HIGH share", menu, 280, 279, 240, 289, 1, nullptr, false},
    {"the menu outside every button", menu, -1, -1, 100, 100, 1, nullptr, false},
    {"HELP", menu, -1, -1, qbtest::helpX, qbtest::helpY, 1, helpTopics, false},
    {"the help topic General", helpTopics, 120, 440, 75, 434, 1, generalPage, true},
    {"the help viewer's OK", generalPage, -1, -1, 595, 448, 1, menu, true},
    {"INFO", menu, 280, 279, qbtest::infoX, qbtest::infoY, 1, infoPage, true},
    {"the information page's OK", infoPage, 610, 465, 610, 465, 1, menu, true},
    {"HIGH", menu, 280, 279, qbtest::highX, qbtest::highY, 1, tables, true},
    {"the high-score button Singles", tables, 110, 460, 160, 455, 1, singlesTable, true},
    {"the high-score screens' OK", singlesTable, -1, -1, 595, 455, 1, menu, true},
    {"PLAY", menu, 280, 279, qbtest::playX, qbtest::playY, 1, qbtest::showsPlayerSelection, true},
    {"the player selection's 1", qbtest::showsPlayerSelection, 175, 420, 165, 415, 1, roundMessage, false},
    {"the left button at the round message", roundMessage, -1, -1, 240, 240, 1, nullptr, false},
    {"the right button at the round message", roundMessage, -1, -1, 240, 240, 3, roundMessageGone, false},
};

// The screen shows what it waits with, and the pointer is where the screen
// puts it just before its wait begins.
bool waitsFor(Game &g, const Tap &t)
{
    return qbtest::waitForScreen(g, t.waiting, 20000) &&
           (t.pointerX < 0 || qbtest::waitUntil([&] {
                int x, y;
                return g.pointer(x, y) && x == t.pointerX && y == t.pointerY;
            }, 3000));
}

TEST(InstantClicks, EveryScreenOfButtonsTheRoundMessageAndThePause)
{
    qbtest::headless();  // the pause picture, to read the screen
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string dir = qbtest::gameDirWithout({"quohelp.txt"});
    std::ofstream(dir + "/quohelp.txt") << helpText;
    std::string home = dir + "/home";
    mkdir(home.c_str(), 0755);
    Sound sound{dir + "/sound.raw"};
    std::ofstream(home + "/.asoundrc") << "pcm.!default {\n    type file\n    slave.pcm \"null\"\n"
                                       << "    format \"raw\"\n    file \"" << sound.path << "\"\n}\n";
    Game g(dir, x.display(), QB_BINARY, {"HOME=" + home});

    for (const Tap &t : walk) {
        ASSERT_TRUE(waitsFor(g, t)) << "not waiting for " << t.what;
        long before = sound.size();
        if (t.clickHeard) {
            qbtest::sleepMs(300);
            ASSERT_LT(sound.loudestSince(before), quiet) << "sound before the tap on " << t.what;
            before = sound.size();
        }
        g.tap(t.x, t.y, t.button);
        if (t.clickHeard) {
            EXPECT_TRUE(qbtest::waitUntil([&] { return sound.loudestSince(before) > heard; }, 3000))
                << "no click for the tap on " << t.what;
        }
        if (t.answer) {
            ASSERT_TRUE(qbtest::waitForScreen(g, t.answer, 5000)) << "a tap on " << t.what << " was lost";
        } else {
            qbtest::sleepMs(800);
            EXPECT_TRUE(t.waiting(g.screenIndices())) << "a tap on " << t.what << " did something";
        }
    }

    // The pause, brought by a right press held a moment: that press does
    // not end it; a right tap does. The pause begins to look only after its
    // covering, some way after the last strip shows: a tap that came before
    // is not for it, and is tapped again (one more in the drop loop does
    // nothing).
    ASSERT_TRUE(qbtest::waitForScreen(g, [](const Screen &s) { return s.cell(8, 0) != 72; }, 5000))
        << "no block";
    g.click(240, 240, 3, 80);
    ASSERT_TRUE(qbtest::waitForScreen(g, [](const Screen &s) { return qbtest::pauseCover(s) > 0.9; }, 5000))
        << "no pause";
    qbtest::sleepMs(1000);
    ASSERT_GT(qbtest::pauseCover(g.screenIndices()), 0.9) << "the press that paused the game ended the pause";
    bool uncovered = false;
    for (int tap = 0; tap < 4 && !uncovered; tap++) {
        g.tap(240, 240, 3);
        uncovered = qbtest::waitForScreen(g, [](const Screen &s) { return qbtest::pauseCover(s, 9, 9) < 0.1; },
                                          1500);
    }
    ASSERT_TRUE(uncovered) << "a right tap in the pause was lost";

    g.keyDown("Escape");
    bool back = qbtest::waitForScreen(g, menu, 5000);
    g.keyUp("Escape");
    ASSERT_TRUE(back) << "Esc did not lead back to the menu";
    ASSERT_TRUE(waitsFor(g, {"EXIT", menu, 280, 279, 0, 0, 1, nullptr, false}));
    g.tap(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(g.wait(5000).status, 97) << "a tap on EXIT was lost";
}

}  // namespace

// The 640x480 picture on today's desktops, the real binary under Xvfb with a
// real window manager (openbox): full screen as a managed window at the
// screen's size, a window at the player's choice, F11 between them at any
// moment, and every screen the 1x picture with each pixel a k x k square.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "scoredir.h"
#include "shellscreens.h"
#include "state/state.h"
#include "xgame.h"
#include "xwindows.h"

namespace {

using qbtest::Area;
using qbtest::Game;
using qbtest::Screen;

struct Desk {
    const char *size;
    int w, h;
    int scale;  // the largest whole number that fits, full screen and in a window alike
};

void PrintTo(const Desk &d, std::ostream *os) { *os << d.size; }

const Desk desks[] = {{"1920x1080", 1920, 1080, 2}, {"3840x2160", 3840, 2160, 4}};

std::string deskName(const ::testing::TestParamInfo<Desk> &info)
{
    return info.param.size[0] == '1' ? "FullHD" : "UltraHD";
}

bool fullscreenState(const std::string &display, unsigned long id)
{
    return qbtest::xprop(display, id, "_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

std::string settingsOf(const std::string &dir)
{
    std::ifstream in(dir + "/.config/quorbil/quorbil.cfg");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The window that carries the picture and the picture's own window in it,
// as the game shows them.
struct Shown {
    Area outer, picture;
    bool fullscreen = false, managed = false;
};

Shown shownNow(const std::string &display, unsigned long id)
{
    Shown s;
    s.outer = qbtest::areaOf(display, id);
    std::vector<unsigned long> children = qbtest::childrenOf(display, id);
    if (children.size() == 1)
        s.picture = qbtest::areaOf(display, children[0]);
    s.fullscreen = fullscreenState(display, id);
    s.managed = qbtest::contains(qbtest::managedWindows(display), id);
    return s;
}

// Waits until the game's window is in the mode wanted at the scale wanted,
// settled where the window manager put it, and points the game's view at
// the picture there.
bool settlesAs(Game &g, const std::string &display, unsigned long id, bool fullscreen, int k, Shown &shown)
{
    auto inMode = [&](const Shown &s) {
        return s.fullscreen == fullscreen && s.managed && s.picture.w == 640 * k && s.picture.h == 480 * k;
    };
    bool settled = qbtest::waitUntil([&] { return inMode(shownNow(display, id)); }, 10000, 50) &&
                   qbtest::waitUntilSteady(
                       [&] {
                           Shown s = shownNow(display, id);
                           return std::vector<int>{s.outer.x,   s.outer.y,   s.outer.w,   s.outer.h,
                                                   s.picture.x, s.picture.y, s.picture.w, s.picture.h};
                       },
                       400, 8000, 50);
    shown = shownNow(display, id);
    g.viewPicture(shown.picture.x, shown.picture.y, k);
    return settled && inMode(shown);
}

int differing(const Screen &a, const Screen &b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        n += a[i] != b[i];
    return n;
}

// Pixels that are not one colour over their square.
int unsharp(const Screen &s)
{
    int n = 0;
    for (int v : s)
        n += v == -2;
    return n;
}

class OnTheDesktop : public ::testing::TestWithParam<Desk> {
  protected:
    void SetUp() override
    {
        qbtest::headless();  // the palette, for reading the screen
        ASSERT_TRUE(x_.ok());
        ASSERT_TRUE(wm_.ok());
        dir_ = qbtest::gameDirWithout();
    }
    void start(const std::vector<std::string> &args = {}, const std::vector<std::string> &env = {})
    {
        game_ = std::make_unique<Game>(dir_, x_.display(), QB_BINARY, env, std::vector<int>{}, args);
        id_ = qbtest::gameWindow(x_.display(), 15000);
        ASSERT_NE(id_, 0u) << "no window of the game's class";
    }
    // The window in the mode and at the scale wanted: full screen at the
    // screen's own size with the picture in the middle, or a window of the
    // picture's size; the game's face on it either way.
    void expectShown(bool fullscreen, int k)
    {
        Shown s;
        EXPECT_TRUE(settlesAs(*game_, x_.display(), id_, fullscreen, k, s))
            << (fullscreen ? "full screen" : "window") << " at " << k << "x: window " << s.outer.w << "x"
            << s.outer.h << "+" << s.outer.x << "+" << s.outer.y << ", picture " << s.picture.w << "x"
            << s.picture.h << "+" << s.picture.x << "+" << s.picture.y << (s.fullscreen ? ", full screen" : "")
            << (s.managed ? ", managed" : ", not managed");
        const Desk &d = GetParam();
        if (fullscreen) {
            EXPECT_TRUE(s.outer == (Area{0, 0, d.w, d.h}));
            EXPECT_EQ(s.picture.x, (d.w - 640 * k) / 2);
            EXPECT_EQ(s.picture.y, (d.h - 480 * k) / 2);
        } else {
            EXPECT_TRUE(s.outer == s.picture) << "black around the picture in a window";
        }
        EXPECT_EQ(qbtest::xprop(x_.display(), id_, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Quorbil\"\n");
        EXPECT_EQ(qbtest::xprop(x_.display(), id_, "_NET_WM_PID"),
                  "_NET_WM_PID(CARDINAL) = " + std::to_string(game_->pid()) + "\n");
        EXPECT_NE(qbtest::xprop(x_.display(), id_, "_NET_WM_ICON").find("="), std::string::npos);
    }
    void toTheMenu()
    {
        ASSERT_TRUE(qbtest::waitForScreen(*game_, qbtest::showsTitle, 10000)) << "no title";
        game_->click(300, 300);
        ASSERT_TRUE(qbtest::waitForFadedIn(
            *game_, [](const Screen &s) { return qbtest::showsMenu(s); }, 6000))
            << "no menu";
    }
    void f11() { game_->key("F11"); }

    qbtest::XServer x_{GetParam().size};
    qbtest::WindowManager wm_{x_};
    std::string dir_;
    std::unique_ptr<Game> game_;
    unsigned long id_ = 0;
};

// Full screen by default, a window with --window or after F11, and back;
// F11's choice kept for the next start, the command line over it.
TEST_P(OnTheDesktop, FullScreenByDefaultAWindowByChoice)
{
    const int k = GetParam().scale;
    ASSERT_NO_FATAL_FAILURE(start());
    expectShown(true, k);
    ASSERT_NO_FATAL_FAILURE(toTheMenu());

    f11();
    expectShown(false, k);
    EXPECT_NE(settingsOf(dir_).find("mode = window"), std::string::npos) << settingsOf(dir_);
    // The menu goes on, its buttons under the pointer: HIGH is clicked.
    game_->click(qbtest::highX, qbtest::highY);
    EXPECT_TRUE(qbtest::waitForScreen(*game_, [](const Screen &s) { return !qbtest::showsMenu(s); }, 5000))
        << "the click on HIGH in the window was lost";
    f11();
    expectShown(true, k);
    EXPECT_NE(settingsOf(dir_).find("mode = fullscreen"), std::string::npos) << settingsOf(dir_);
    game_->signal(SIGTERM);
    game_->wait(5000);

    // The command line's choice, over the one kept.
    ASSERT_NO_FATAL_FAILURE(start({"--window"}));
    expectShown(false, k);
    game_->signal(SIGTERM);
    game_->wait(5000);
    ASSERT_NO_FATAL_FAILURE(start({"--window", "--scale", "1"}));
    expectShown(false, 1);
    // Asked for again, full screen comes at the screen's own scale.
    f11();
    expectShown(true, k);
    game_->signal(SIGTERM);
    game_->wait(5000);
}

// Every screen at scale k, from the title through the menu's screens, is the
// 1x picture (on a 640x480 screen without a window manager, as the game has
// always been shown) with each pixel a k x k square, the pointer with it;
// the clicks on the buttons land on the buttons.
TEST_P(OnTheDesktop, EveryScreenIsTheOneTimesPictureScaled)
{
    const int k = GetParam().scale;
    qbtest::XServer small;
    ASSERT_TRUE(small.ok());
    std::string smallDir = qbtest::gameDirWithout();
    // The same blocks on both menus.
    std::vector<std::string> env = {"QB_RANDOM=3,1,4,1,5,9,2,6,5,3,5,8,9,7,9",
                                    std::string("LD_PRELOAD=") + QB_PRELOAD_SCRIPTED_RANDOM};
    Game one(smallDir, small.display(), QB_BINARY, env);
    ASSERT_NO_FATAL_FAILURE(start({}, env));
    expectShown(true, k);

    // Both games alike on the screen the test asks for, until a deadline.
    auto same = [&](const char *what, const std::function<bool(const Screen &)> &shows) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(qbtest::waitForFadedIn(one, shows, 8000)) << "not at 1x";
        ASSERT_TRUE(qbtest::waitForFadedIn(*game_, shows, 8000)) << "not at " << k << "x";
        Screen a, b;
        bool alike = qbtest::waitUntil([&] {
            a = one.screenIndices();
            b = game_->screenIndices();
            return a == b;
        }, 5000, 100);
        EXPECT_TRUE(alike) << differing(a, b) << " pixels differ, " << unsharp(b)
                           << " are not one colour over their square";
    };
    auto clickBoth = [&](int x, int y) {
        one.click(x, y);
        game_->click(x, y);
    };
    // The pointer placed where the 1x game has it, on both.
    auto pointerBoth = [&](int x, int y) {
        one.moveMouse(x, y);
        game_->moveMouse(x, y);
    };

    ASSERT_NO_FATAL_FAILURE(same("the title", qbtest::showsTitle));
    clickBoth(300, 300);
    auto menu = [](const Screen &s) { return qbtest::showsMenu(s); };
    ASSERT_NO_FATAL_FAILURE(same("the menu, the pointer placed on PLAY by the game", menu));
    EXPECT_TRUE(game_->pointer() == one.pointer()) << "the pointer placed elsewhere in the picture";

    pointerBoth(500, 200);
    ASSERT_NO_FATAL_FAILURE(same("the menu, the pointer moved by the player", menu));

    clickBoth(qbtest::highX, qbtest::highY);
    ASSERT_NO_FATAL_FAILURE(same("the high scores", [](const Screen &s) {
        return s[444 * 640 + 24] == 23 && s[444 * 640 + 574] == 96;
    }));
    clickBoth(595, 455);  // OK
    ASSERT_NO_FATAL_FAILURE(same("the menu again", menu));

    clickBoth(qbtest::infoX, qbtest::infoY);
    ASSERT_NO_FATAL_FAILURE(same("the information", [](const Screen &s) {
        return s[424 * 640 + 574] == 96 && s[424 * 640 + 24] != 190;
    }));
    clickBoth(610, 465);  // OK
    ASSERT_NO_FATAL_FAILURE(same("the menu after the information", menu));

    clickBoth(qbtest::playX, qbtest::playY);
    ASSERT_NO_FATAL_FAILURE(same("the player selection", qbtest::showsPlayerSelection));

    // In a window the same.
    one.moveMouse(630, 10);
    f11();
    expectShown(false, k);
    game_->moveMouse(630, 10);
    ASSERT_NO_FATAL_FAILURE(same("the player selection in a window", qbtest::showsPlayerSelection));
    one.signal(SIGTERM);
    one.wait(5000);
    game_->signal(SIGTERM);
    game_->wait(5000);
}

// F11 in a falling block, in the pause and in the name prompt: the game goes
// on where it was, with the same picture; F11 types nothing.
TEST_P(OnTheDesktop, F11AtAnyMomentOfAGame)
{
    const int k = GetParam().scale;
    qbtest::writeFile(qbtest::fileOf(std::vector<qb::data>(15, qbtest::blankRecord()), 0),
                      dir_ + "/quoscore.dat");
    ASSERT_NO_FATAL_FAILURE(start({}, {"QB_RANDOM=" + qbtest::pointsThenNoMatches(),
                                       std::string("LD_PRELOAD=") + QB_PRELOAD_SCRIPTED_RANDOM}));
    expectShown(true, k);
    ASSERT_NO_FATAL_FAILURE(toTheMenu());
    game_->click(qbtest::playX, qbtest::playY);
    ASSERT_TRUE(qbtest::waitForFadedIn(*game_, qbtest::showsPlayerSelection, 5000)) << "no player selection";
    game_->click(165, 415);
    ASSERT_TRUE(game_->waitForIndex(110, 345, 189, 5000)) << "no round message";
    game_->key("Return");
    ASSERT_TRUE(game_->waitForIndex(110, 345, 72, 3000)) << "Enter did not close the message";

    // A block falls; F11; it falls on in the window, and the panel beside
    // the field is as it was.
    ASSERT_TRUE(qbtest::waitForScreen(*game_, [](const Screen &s) {
        for (int j = 0; j < 6; j++)
            if (s.cell(8, j) != 72)
                return true;
        return false;
    }, 5000)) << "no block";
    // The screen right of the field.
    auto panel = [](const Screen &s) {
        std::vector<int> p;
        for (int y = 0; y < 480; y++)
            p.insert(p.end(), s.begin() + y * 640 + 300, s.begin() + y * 640 + 640);
        return p;
    };
    Screen before = game_->screenIndices();
    f11();
    expectShown(false, k);
    Screen after = game_->screenIndices();
    EXPECT_EQ(unsharp(after), 0);
    EXPECT_TRUE(panel(after) == panel(before)) << "the top of the screen changed";
    game_->keyDown("Down");
    qbtest::sleepMs(300);
    game_->keyUp("Down");

    // The pause, right button; F11 back to full screen; the same paused
    // screen; the right button ends it.
    game_->click(240, 240, 3, 80);
    ASSERT_TRUE(qbtest::waitForScreen(*game_, [](const Screen &s) { return qbtest::pauseCover(s) > 0.9; }, 5000))
        << "no pause";
    qbtest::sleepMs(1000);
    before = game_->screenIndices();
    f11();
    expectShown(true, k);
    after = game_->screenIndices();
    EXPECT_EQ(differing(after, before), 0) << "the paused screen changed";
    bool uncovered = false;
    for (int tap = 0; tap < 4 && !uncovered; tap++) {
        game_->tap(240, 240, 3);
        uncovered = qbtest::waitForScreen(
            *game_, [](const Screen &s) { return qbtest::pauseCover(s, 9, 9) < 0.1; }, 1500);
    }
    ASSERT_TRUE(uncovered) << "the pause did not end after F11";

    // Down to the end of the game and the name prompt.
    game_->keyDown("Down");
    bool lost = game_->waitForIndex(90, 190, 189, 30000);
    game_->keyUp("Down");
    ASSERT_TRUE(lost) << "no end-of-game panel";
    ASSERT_TRUE(game_->waitForIndex(70, 110, qb::color[1], 8000)) << "not asked for a name";
    game_->type("Ab");
    qbtest::sleepMs(300);
    before = game_->screenIndices();
    f11();
    expectShown(false, k);
    after = game_->screenIndices();
    EXPECT_EQ(differing(after, before), 0) << "the name prompt changed";
    game_->type("c");
    game_->key("Return");
    ASSERT_TRUE(qbtest::waitUntil([&] {
        qbtest::Bytes b = qbtest::readFile(dir_ + "/quoscore.dat");
        qb::data first;
        if (b.size() != 3004u)
            return false;
        std::memcpy(&first, b.data(), sizeof first);
        return first.hName[0] != 0;
    }, 8000, 50)) << "no name entered";
    qbtest::Bytes b = qbtest::readFile(dir_ + "/quoscore.dat");
    qb::data first;
    std::memcpy(&first, b.data(), sizeof first);
    EXPECT_STREQ(first.hName, "Abc") << "F11 typed into the name";
    game_->signal(SIGTERM);
    game_->wait(5000);
}

INSTANTIATE_TEST_SUITE_P(Desks, OnTheDesktop, ::testing::ValuesIn(desks), deskName);

}  // namespace

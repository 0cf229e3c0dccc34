// The game's window as a desktop sees it, the real binary under Xvfb with a
// real window manager (openbox): its title, class, icon and process, read
// with xprop, and its close button, on every kind of screen, during a score
// write-back too.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "scoredir.h"
#include "shellscreens.h"
#include "state/state.h"
#include "xgame.h"
#include "xwindows.h"

namespace {

using Clock = std::chrono::steady_clock;

using qbtest::contains;
using qbtest::gameWindow;
using qbtest::managedWindows;
using qbtest::run;
using qbtest::xprop;

// The window manager's close, as a player clicks it: wmctrl asks the window
// manager, which sends the window WM_DELETE_WINDOW. A window it does not
// manage (the library's own full screen) is sent that message directly, as
// the window manager would.
void askToClose(const std::string &display, unsigned long id)
{
    if (contains(managedWindows(display), id)) {
        char command[128];
        std::snprintf(command, sizeof command, " wmctrl -i -c 0x%lx", id);
        ASSERT_EQ(std::system(("DISPLAY=" + display + command).c_str()), 0);
        return;
    }
    Display *d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    EXPECT_NE(XSendEvent(d, id, False, NoEventMask, &e), 0);
    XCloseDisplay(d);
}

// A PNG's pixels as 0xAARRGGBB, row by row, see-through pixels as 0.
std::vector<uint32_t> pngPixels(const std::string &path, int size)
{
    std::string raw = run("convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
    std::vector<uint32_t> px;
    if (raw.size() != static_cast<size_t>(size) * size * 4)
        return px;
    for (int i = 0; i < size * size; i++) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(raw.data()) + 4 * i;
        px.push_back(p[3] == 0 ? 0 : uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2]);
    }
    return px;
}

std::string iconPng(int size)
{
    return std::string(QB_SOURCE_DIR) + "/dist/icons/" + std::to_string(size) + "x" + std::to_string(size) +
           "/quorbil.png";
}

// The WM_HINTS icon, its pixmap and mask read back from the server, as
// 0xAARRGGBB of a 24-bit screen (0 where the mask leaves it out).
std::vector<uint32_t> hintsIcon(const std::string &display, unsigned long id, int &size)
{
    std::vector<uint32_t> px;
    size = 0;
    Display *d = XOpenDisplay(display.c_str());
    if (!d)
        return px;
    XWMHints *h = XGetWMHints(d, id);
    if (h && (h->flags & IconPixmapHint) && (h->flags & IconMaskHint)) {
        Window root;
        int x, y;
        unsigned w, ht, border, depth;
        if (XGetGeometry(d, h->icon_pixmap, &root, &x, &y, &w, &ht, &border, &depth) && w == ht) {
            XImage *picture = XGetImage(d, h->icon_pixmap, 0, 0, w, ht, AllPlanes, ZPixmap);
            XImage *mask = XGetImage(d, h->icon_mask, 0, 0, w, ht, 1, XYPixmap);
            if (picture && mask) {
                size = static_cast<int>(w);
                for (int py = 0; py < size; py++)
                    for (int pxl = 0; pxl < size; pxl++)
                        px.push_back(XGetPixel(mask, pxl, py)
                                         ? 0xff000000u | (XGetPixel(picture, pxl, py) & 0xffffff)
                                         : 0);
            }
            if (picture)
                XDestroyImage(picture);
            if (mask)
                XDestroyImage(mask);
        }
    }
    if (h)
        XFree(h);
    XCloseDisplay(d);
    return px;
}

// How the game is started: as it starts by itself, or in a window (the
// library's windowed driver, named in Allegro's configuration file).
struct Mode {
    const char *name;
    bool window;
};

void PrintTo(const Mode &m, std::ostream *os) { *os << m.name; }

std::unique_ptr<qbtest::Game> startIn(const Mode &m, const std::string &dir, const std::string &display,
                                      std::vector<std::string> env = {}, const std::vector<int> &ignored = {})
{
    if (m.window) {
        std::string home = qbtest::scratchDir("home");
        std::ofstream(home + "/.allegrorc") << "[graphics]\ngfx_card = XWIN\n";
        env.push_back("HOME=" + home);
    }
    return std::make_unique<qbtest::Game>(dir, display, QB_BINARY, env, ignored);
}

const Mode modes[] = {{"as_it_starts", false}, {"in_a_window", true}};

class Face : public ::testing::TestWithParam<Mode> {};

// Title, class, process and the icon at every size, on the window the
// window manager manages when there is one.
TEST_P(Face, TitleClassProcessAndIcon)
{
    qbtest::XServer x("1920x1080");
    ASSERT_TRUE(x.ok());
    qbtest::WindowManager wm(x);
    ASSERT_TRUE(wm.ok());
    auto game = startIn(GetParam(), qbtest::gameDirWithout(), x.display());
    const pid_t pid = game->pid();
    unsigned long id = gameWindow(x.display(), 15000);
    ASSERT_NE(id, 0u) << "no window of the game's class";
    // Dressed once the display mode is set.
    qbtest::waitUntil([&] { return xprop(x.display(), id, "_NET_WM_PID").find("= ") != std::string::npos; },
                      5000, 50);

    std::vector<unsigned long> managed = managedWindows(x.display());
    if (GetParam().window)
        EXPECT_TRUE(contains(managed, id)) << "the window is not managed";
    else
        EXPECT_TRUE(managed.empty() || (managed.size() == 1 && managed[0] == id))
            << "the managed window is another one";

    EXPECT_EQ(xprop(x.display(), id, "WM_NAME"), "WM_NAME(STRING) = \"Quorbil\"\n");
    EXPECT_EQ(xprop(x.display(), id, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Quorbil\"\n");
    EXPECT_EQ(xprop(x.display(), id, "WM_CLASS"), "WM_CLASS(STRING) = \"quorbil\", \"Quorbil\"\n");
    EXPECT_EQ(xprop(x.display(), id, "_NET_WM_PID"), "_NET_WM_PID(CARDINAL) = " + std::to_string(pid) + "\n");

    // _NET_WM_ICON: width, height and the pixels of each size in turn (all
    // of it: xprop shows only the first 250,000 bytes unless told).
    std::string icon = xprop(x.display(), id, "-len 1000000 -notype -f _NET_WM_ICON 32c '=$0+' _NET_WM_ICON");
    size_t eq = icon.find('=');
    ASSERT_NE(eq, std::string::npos) << "no _NET_WM_ICON";
    std::vector<uint32_t> words;
    std::istringstream in(icon.substr(eq + 1));
    for (std::string w; std::getline(in, w, ',');)
        words.push_back(static_cast<uint32_t>(std::stoul(w)));
    size_t at = 0;
    for (int size : {64, 128, 256}) {
        SCOPED_TRACE("icon of " + std::to_string(size));
        ASSERT_LE(at + 2, words.size());
        ASSERT_EQ(words[at], static_cast<uint32_t>(size));
        ASSERT_EQ(words[at + 1], static_cast<uint32_t>(size));
        at += 2;
        std::vector<uint32_t> want = pngPixels(iconPng(size), size);
        ASSERT_EQ(want.size(), static_cast<size_t>(size) * size) << "cannot read " << iconPng(size);
        ASSERT_LE(at + want.size(), words.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), words.begin() + static_cast<long>(at)));
        at += want.size();
    }
    EXPECT_EQ(at, words.size()) << "more than three pictures";

    // WM_HINTS: the 64-pixel picture, its see-through corner left out.
    int size = 0;
    std::vector<uint32_t> hinted = hintsIcon(x.display(), id, size);
    ASSERT_EQ(size, 64) << "no icon pixmap and mask in WM_HINTS";
    EXPECT_EQ(hinted, pngPixels(iconPng(64), 64));

    game->signal(SIGTERM);
    game->wait(5000);
}

INSTANTIATE_TEST_SUITE_P(Modes, Face, ::testing::ValuesIn(modes),
                         [](const ::testing::TestParamInfo<Mode> &info) { return info.param.name; });

// The close button ends the game at once, as SIGTERM does, even when the
// game was started to ignore SIGTERM.
class CloseOnTheTitle : public ::testing::TestWithParam<Mode> {};

TEST_P(CloseOnTheTitle, EndsTheGameBySigterm)
{
    qbtest::XServer x("1920x1080");
    ASSERT_TRUE(x.ok());
    qbtest::WindowManager wm(x);
    ASSERT_TRUE(wm.ok());
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGTERM ignored" : "SIGTERM as it is");
        std::vector<int> ignore;
        if (ignored)
            ignore.push_back(SIGTERM);
        auto game = startIn(GetParam(), qbtest::gameDirWithout(), x.display(), {}, ignore);
        unsigned long id = gameWindow(x.display(), 15000);
        ASSERT_NE(id, 0u);
        if (GetParam().window) {
            ASSERT_TRUE(qbtest::waitUntil([&] { return contains(managedWindows(x.display()), id); }, 5000, 50))
                << "the window is not managed";
        }
        // The title comes up, with its music, and waits for a click.
        qbtest::sleepMs(1500);
        ASSERT_TRUE(game->running());
        ASSERT_NO_FATAL_FAILURE(askToClose(x.display(), id));
        qbtest::Exit e = game->wait(3000);
        EXPECT_EQ(e.signal, SIGTERM) << "status " << e.status;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CloseOnTheTitle, ::testing::ValuesIn(modes),
                         [](const ::testing::TestParamInfo<Mode> &info) { return info.param.name; });

// The screens the game is closed on, on a 640x480 screen where each is
// read back.
class Closed : public ::testing::Test {
  protected:
    void SetUp() override
    {
        qbtest::headless();  // the palette, for reading the screen
        ASSERT_TRUE(x_.ok());
        ASSERT_TRUE(wm_.ok());
        dir_ = qbtest::gameDirWithout();
        // Tables already there, so that only the game's end writes the file.
        qbtest::writeFile(qbtest::fileOf(std::vector<qb::data>(15, qbtest::blankRecord()), 0),
                          dir_ + "/quoscore.dat");
        before_ = qbtest::readFile(dir_ + "/quoscore.dat");
    }
    void start(const std::vector<std::string> &env = {}, const std::vector<int> &ignored = {})
    {
        game_ = std::make_unique<qbtest::Game>(dir_, x_.display(), QB_BINARY, env, ignored);
        id_ = gameWindow(x_.display(), 15000);
        ASSERT_NE(id_, 0u);
        ASSERT_TRUE(qbtest::waitForScreen(*game_, qbtest::showsTitle, 10000)) << "no title";
        game_->click(300, 300);
        ASSERT_TRUE(qbtest::waitForFadedIn(
            *game_, [](const qbtest::Screen &s) { return qbtest::showsMenu(s); }, 6000))
            << "no menu";
    }
    // PLAY, one player, and the round message closed: the first block falls.
    void playOne()
    {
        game_->click(qbtest::playX, qbtest::playY);
        ASSERT_TRUE(qbtest::waitForFadedIn(*game_, qbtest::showsPlayerSelection, 5000)) << "no player selection";
        game_->click(165, 415);
        ASSERT_TRUE(game_->waitForIndex(110, 345, 189, 5000)) << "no round message";
        game_->key("Return");
        ASSERT_TRUE(game_->waitForIndex(110, 345, 72, 3000)) << "Enter did not close the message";
    }
    // Closes the game; it ends by SIGTERM within withinMs.
    void closeAndSeeItEnd(int withinMs)
    {
        ASSERT_TRUE(game_->running());
        ASSERT_NO_FATAL_FAILURE(askToClose(x_.display(), id_));
        auto asked = Clock::now();
        qbtest::Exit e = game_->wait(withinMs + 5000);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        EXPECT_EQ(e.signal, SIGTERM) << "status " << e.status;
        EXPECT_LT(ms, withinMs) << "not at once";
    }
    // Names beside the score file that a write-back makes and removes.
    std::vector<std::string> temporaries()
    {
        std::vector<std::string> names;
        for (const std::string &n : qbtest::namesIn(dir_))
            if (n.rfind(".quorbil-write-", 0) == 0)
                names.push_back(n);
        return names;
    }

    qbtest::XServer x_;
    qbtest::WindowManager wm_{x_};
    std::string dir_;
    qbtest::Bytes before_;
    std::unique_ptr<qbtest::Game> game_;
    unsigned long id_ = 0;
};

TEST_F(Closed, AtTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(start());
    closeAndSeeItEnd(1500);
    EXPECT_EQ(qbtest::readFile(dir_ + "/quoscore.dat"), before_);
}

// A game in progress is given up as Esc gives it up: nothing is entered.
TEST_F(Closed, WhileABlockFalls)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(playOne());
    closeAndSeeItEnd(1500);
    EXPECT_EQ(qbtest::readFile(dir_ + "/quoscore.dat"), before_);
    EXPECT_TRUE(temporaries().empty());
}

// During the score file's write-back (its flush slowed to two seconds) the
// close waits for the file to be whole, the new tables, and then ends the
// game; so too when the game was started to ignore SIGTERM.
TEST_F(Closed, DuringAScoreWriteBack)
{
    const int flushMs = 2000;
    ASSERT_NO_FATAL_FAILURE(start({"QB_RANDOM=" + qbtest::pointsThenNoMatches(),
                                   "QB_FSYNC_DELAY_MS=" + std::to_string(flushMs),
                                   std::string("LD_PRELOAD=") + QB_PRELOAD_SCRIPTED_RANDOM + ":" +
                                       QB_PRELOAD_SLOW_FSYNC},
                                  {SIGTERM}));
    ASSERT_NO_FATAL_FAILURE(playOne());
    game_->keyDown("Down");
    bool lost = game_->waitForIndex(90, 190, 189, 30000);
    game_->keyUp("Down");
    ASSERT_TRUE(lost) << "no end-of-game panel";
    ASSERT_TRUE(game_->waitForIndex(70, 110, qb::color[1], 8000)) << "not asked for a name";
    game_->type("Closer");
    game_->key("Return");

    ASSERT_TRUE(qbtest::waitUntil([&] { return !temporaries().empty(); }, 5000, 10)) << "no write-back seen";
    auto writing = Clock::now();
    ASSERT_NO_FATAL_FAILURE(closeAndSeeItEnd(flushMs + 1500));
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - writing).count();
    EXPECT_GT(ms, flushMs - 300) << "ended before the write-back could be done";

    qbtest::Bytes after = qbtest::readFile(dir_ + "/quoscore.dat");
    ASSERT_EQ(after.size(), 3004u);
    qb::data first;
    std::memcpy(&first, after.data(), sizeof first);
    EXPECT_STREQ(first.hName, "Closer") << "not the new tables";
    EXPECT_TRUE(temporaries().empty()) << "a half-made file left beside the score file";
}

}  // namespace

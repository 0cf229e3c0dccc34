// The real game with a gamepad on /dev/input/js0: a stand-in for the
// kernel's joystick device, preloaded into the binary, that reads the pad's
// events from a file the test writes to. Like a common pad it has 8 axes
// (left stick 0/1, right stick and triggers 2 to 5, D-pad 6/7) and 11
// buttons.
#include <gtest/gtest.h>
#include <linux/joystick.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shellscreens.h"
#include "state/state.h"
#include "xgame.h"

namespace {

using Clock = std::chrono::steady_clock;
using qbtest::Screen;

// Blocks of colour 1 with one square of colour 2 in the top-left corner.
// The eight of colour 1 clear as the block lands, so the field stays low.
std::string cornerBlocks()
{
    std::string s = "1,1";
    for (int cell = 1; cell < 9; cell++)
        s += ",1,0";
    return s;
}

const int full = 32767;

// The pad's event stream: every event the test sends is appended.
class Pad {
  public:
    explicit Pad(const std::string &path) : path_(path)
    {
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    }
    ~Pad()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    void axis(int number, int value) { send(JS_EVENT_AXIS, number, value); }
    void button(int number, bool down) { send(JS_EVENT_BUTTON, number, down); }
    void pullOut() { std::ofstream(path_ + ".gone"); }
    const std::string &path() const { return path_; }

  private:
    void send(int type, int number, int value)
    {
        js_event e{};
        e.time = static_cast<unsigned>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
        e.value = static_cast<short>(value);
        e.type = static_cast<unsigned char>(type);
        e.number = static_cast<unsigned char>(number);
        ASSERT_EQ(write(fd_, &e, sizeof e), static_cast<ssize_t>(sizeof e));
    }
    std::string path_;
    int fd_ = -1;
};

// The falling block: its column, its top row and which of its nine squares
// (column * 3 + row) holds colour 2. x is -1 when no block is seen.
struct Block {
    int x = -1, y = -1, odd = -1;
};

Block findBlock(const Screen &s)
{
    for (int y = 0; y <= 17; y++)
        for (int x = 0; x <= 17; x++) {
            int ones = 0, odd = -1;
            for (int c = 0; c < 3; c++)
                for (int r = 0; r < 3; r++) {
                    int v = s.cell(x + c, y + r);
                    if (qbtest::sameColour(v, qb::color[1]))
                        ones++;
                    else if (qbtest::sameColour(v, qb::color[2]))
                        odd = c * 3 + r;
                }
            if (ones == 8 && odd >= 0)
                return {x, y, odd};
        }
    return {};
}

class PadGame : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(x_.ok());
        dir_ = qbtest::gameDirWithout();
        pad_ = std::make_unique<Pad>(dir_ + "/pad-events");
    }

    // Starts the game with the pad (of the layout padEnv sets, by default 8
    // axes and 11 buttons); the title's joystick line, then the menu, PLAY,
    // one player and the round message, started with button 2.
    void startRound(const std::vector<std::string> &padEnv = {})
    {
        std::vector<std::string> env{"LD_PRELOAD=" + std::string(QB_PRELOAD_JOYSTICK_DEVICE) + ":" + QB_PRELOAD_SCRIPTED_RANDOM,
                                     "QB_RANDOM=" + cornerBlocks(), "QB_PAD=" + pad_->path()};
        env.insert(env.end(), padEnv.begin(), padEnv.end());
        game_ = std::make_unique<qbtest::Game>(dir_, x_.display(), QB_BINARY, env);
        ASSERT_TRUE(qbtest::waitForScreen(*game_, [](const Screen &s) {
            return qbtest::showsTitle(s) && qbtest::countIndex(s, 330, 320, 510, 348, 0) > 20;
        }, 20000)) << "\"Joystick Active\" in index 0";
        EXPECT_EQ(qbtest::countIndex(game_->screenIndices(), 330, 320, 510, 348, 5), 0) << "\"No Joystick\"";
        game_->click(300, 300);
        ASSERT_TRUE(qbtest::waitForFadedIn(*game_, [](const Screen &s) { return qbtest::showsMenu(s); }, 8000));
        game_->click(qbtest::playX, qbtest::playY);
        ASSERT_TRUE(qbtest::waitForFadedIn(*game_, qbtest::showsPlayerSelection, 5000)) << "no player selection";
        game_->click(165, 415);
        ASSERT_TRUE(game_->waitForIndex(110, 345, 189, 5000)) << "no round message";
        press(1);
        ASSERT_TRUE(game_->waitForIndex(110, 345, 72, 3000)) << "button 2 did not start the round";
        now_ = blockWhen([](Block b) { return b.x == 8 && b.y <= 3; });
        ASSERT_EQ(now_.x, 8) << "no block in the spawn columns";
        ASSERT_EQ(now_.odd, 0);
    }

    void press(int number, int holdMs = 100)
    {
        pad_->button(number, true);
        qbtest::sleepMs(holdMs);
        pad_->button(number, false);
    }

    // Looks at the screen until a block satisfies ok; the last block seen.
    Block blockWhen(const std::function<bool(Block)> &ok, int timeoutMs = 3000)
    {
        Block b;
        for (auto end = Clock::now() + std::chrono::milliseconds(timeoutMs); Clock::now() < end;) {
            b = findBlock(game_->screenIndices());
            if (b.x >= 0 && ok(b))
                break;
        }
        return b;
    }

    // Holds the inputs until the block satisfies moved (given the block as
    // it was before) or timeoutMs is up, lets them go and waits for the last
    // move to show. Returns the block seen last, or no block (x = -1) when
    // the one held has landed and a new one is falling.
    Block holdUntil(const std::function<void(bool)> &hold, const std::function<bool(Block, Block)> &moved,
                    int timeoutMs = 800)
    {
        Block was = now_;
        hold(true);
        Block b = blockWhen([&](Block n) { return n.y < was.y || moved(n, was); }, timeoutMs);
        hold(false);
        now_ = settled();
        return b.y < was.y ? Block{} : b;
    }

    // The block once its last move has shown: where it stays put, column
    // and turn, for a quarter of a second by the clock (it may still fall).
    Block settled()
    {
        Block b;
        qbtest::waitUntilSteady([&] {
            b = findBlock(game_->screenIndices());
            return std::make_pair(b.x, b.odd);
        }, 250, 3000);
        return b;
    }

    // Whether the block keeps its column and its turn for ms by the clock.
    bool staysPut(Block was, int ms)
    {
        return qbtest::holdsFor([&] {
            Block b = findBlock(game_->screenIndices());
            return b.x == was.x && b.odd == was.odd;
        }, ms, 20);
    }

    // A block that has room to fall: a fresh one when this one is low.
    // D-pad down brings the low one down and the next one after it; the
    // fresh one falls on a little until the game sees the D-pad let go, how
    // far depending on the machine, so it is fetched again if that was too far.
    void freshBlockIfLow()
    {
        for (auto end = Clock::now() + std::chrono::seconds(10); now_.y < 0 || now_.y >= 9;) {
            if (Clock::now() > end) {
                ADD_FAILURE() << "no fresh block with room to fall";
                return;
            }
            pad_->axis(7, full);
            blockWhen([](Block b) { return b.y <= 2; }, 8000);
            pad_->axis(7, 0);
            now_ = settled();
        }
    }

    // Esc (held, in case a clearing flash is on) and EXIT.
    void leaveAndExit()
    {
        game_->keyDown("Escape");
        bool menu = qbtest::waitForFadedIn(*game_, [](const Screen &s) { return qbtest::showsMenu(s); }, 5000);
        game_->keyUp("Escape");
        ASSERT_TRUE(menu) << "Esc did not lead back to the menu";
        game_->click(qbtest::exitX, qbtest::exitY);
        EXPECT_EQ(game_->wait(5000).status, 97);
    }

    qbtest::XServer x_;
    std::string dir_;
    std::unique_ptr<Pad> pad_;
    std::unique_ptr<qbtest::Game> game_;
    Block now_;
};

auto axisHold(Pad &pad, std::vector<std::pair<int, int>> axes)
{
    return [&pad, axes](bool on) {
        for (auto [number, value] : axes)
            pad.axis(number, on ? value : 0);
    };
}

TEST_F(PadGame, StickAndDPadSteerSpinAndPauseWithTheTablesPriorities)
{
    ASSERT_NO_FATAL_FAILURE(startRound());

    // Left and right, first on the stick, then on the D-pad (axes 6 and 7,
    // the library's fourth stick).
    struct Side {
        const char *what;
        int axis, value, dx;
    };
    for (Side side : {Side{"stick left", 0, -full, -2}, Side{"stick right", 0, full, 2},
                      Side{"D-pad left", 6, -full, -2}, Side{"D-pad right", 6, full, 2}}) {
        freshBlockIfLow();
        Block was = now_;
        Block b = holdUntil(axisHold(*pad_, {{side.axis, side.value}}), [&](Block n, Block w) {
            return side.dx < 0 ? n.x <= w.x + side.dx : n.x >= w.x + side.dx;
        });
        EXPECT_TRUE(side.dx < 0 ? b.x <= was.x + side.dx : b.x >= was.x + side.dx)
            << side.what << ": from column " << was.x << " to " << b.x;
        EXPECT_EQ(now_.odd, was.odd) << side.what << " spun the block";
    }

    // The right stick and the triggers steer nothing.
    Block was = now_;
    axisHold(*pad_, {{2, -full}, {3, -full}, {4, full}, {5, full}})(true);
    EXPECT_TRUE(staysPut(was, 500)) << "axes 2 to 5 moved or spun the block";
    axisHold(*pad_, {{2, 0}, {3, 0}, {4, 0}, {5, 0}})(false);
    Block b = findBlock(game_->screenIndices());
    EXPECT_EQ(b.x, was.x) << "axes 2 to 5 moved the block";
    EXPECT_EQ(b.odd, was.odd) << "axes 2 to 5 spun the block";
    now_ = b;

    // Spins: stick up, D-pad up, button 1.
    struct Spin {
        const char *what;
        std::function<void(bool)> hold;
    };
    for (const Spin &spin : {Spin{"stick up", axisHold(*pad_, {{1, -full}})},
                             Spin{"D-pad up", axisHold(*pad_, {{7, -full}})},
                             Spin{"button 1", [this](bool on) { pad_->button(0, on); }}}) {
        freshBlockIfLow();
        Block before = now_;
        Block after = holdUntil(spin.hold, [](Block n, Block w) { return n.odd != w.odd; });
        EXPECT_NE(after.odd, before.odd) << spin.what << " did not spin the block";
        EXPECT_EQ(after.x, before.x) << spin.what << " moved the block sideways";
    }

    // Held together, the higher row of the table wins.
    freshBlockIfLow();
    was = now_;
    b = holdUntil([this](bool on) {
        pad_->axis(1, on ? full : 0);
        pad_->button(0, on);
    }, [](Block n, Block w) { return n.y >= w.y + 3; });
    EXPECT_GE(b.y, was.y + 3) << "stick down with button 1: no moves down";
    EXPECT_EQ(b.odd, was.odd) << "stick down with button 1: spun";
    EXPECT_EQ(b.x, was.x);

    freshBlockIfLow();
    was = now_;
    b = holdUntil([this](bool on) {
        pad_->button(0, on);
        pad_->axis(6, on ? full : 0);
    }, [](Block n, Block w) { return n.odd != w.odd; });
    EXPECT_NE(b.odd, was.odd) << "button 1 with D-pad right: no spin";
    EXPECT_EQ(now_.x, was.x) << "button 1 with D-pad right: moved";

    freshBlockIfLow();
    was = now_;
    b = holdUntil(axisHold(*pad_, {{0, -full}, {6, full}}), [](Block n, Block w) { return n.x != w.x; });
    EXPECT_GE(b.x, was.x + 1) << "D-pad right with stick left: right does not win";

    // D-pad down drops the block a row at a time.
    freshBlockIfLow();
    was = now_;
    b = holdUntil(axisHold(*pad_, {{7, full}}), [](Block n, Block w) { return n.y >= w.y + 3; });
    EXPECT_GE(b.y, was.y + 3) << "D-pad down: no moves down";
    EXPECT_EQ(b.x, was.x);

    // Button 2 pauses: the field is covered and stays so until button 2
    // again; then the block is where it was.
    freshBlockIfLow();
    was = now_;
    press(1);
    auto coverComes = [&](const std::function<bool(double)> &ok) {
        for (auto end = Clock::now() + std::chrono::seconds(3); Clock::now() < end;)
            if (ok(qbtest::pauseCover(game_->screenIndices())))
                return true;
        return false;
    };
    ASSERT_TRUE(coverComes([](double c) { return c > 0.9; })) << "button 2 did not pause";
    EXPECT_TRUE(qbtest::holdsFor([&] { return qbtest::pauseCover(game_->screenIndices()) > 0.9; }, 800, 20))
        << "the pause ended by itself";
    press(1);
    EXPECT_TRUE(coverComes([](double c) { return c < 0.3; })) << "button 2 did not end the pause";
    b = blockWhen([](Block) { return true; });
    EXPECT_EQ(b.x, was.x) << "after the pause";
    leaveAndExit();
}

// Other pads: the D-pad is found wherever the kernel puts its hat axes,
// the axes that are neither the left stick nor the D-pad steer nothing, and
// a pad without a D-pad steers with its stick.
struct Layout {
    const char *name;
    std::vector<std::string> env;
    int steerAxis;              // pushed to the left: the block moves left
    std::vector<int> idleAxes;  // pushed: nothing happens
};
void PrintTo(const Layout &l, std::ostream *os) { *os << l.name; }

class PadLayouts : public PadGame, public ::testing::WithParamInterface<Layout> {};

TEST_P(PadLayouts, TheDPadSteersAndTheOtherAxesDoNot)
{
    const Layout &l = GetParam();
    ASSERT_NO_FATAL_FAILURE(startRound(l.env));
    Block was = now_;
    Block b = holdUntil(axisHold(*pad_, {{l.steerAxis, -full}}), [](Block n, Block w) { return n.x <= w.x - 2; });
    EXPECT_LE(b.x, was.x - 2) << "axis " << l.steerAxis << " did not move the block left";
    if (!l.idleAxes.empty()) {
        was = now_;
        for (int a : l.idleAxes)
            pad_->axis(a, -full);
        EXPECT_TRUE(staysPut(was, 500)) << "an axis of neither the stick nor the D-pad moved or spun the block";
        b = findBlock(game_->screenIndices());
        EXPECT_EQ(b.x, was.x) << "an axis of neither the stick nor the D-pad moved the block";
        EXPECT_EQ(b.odd, was.odd) << "an axis of neither the stick nor the D-pad spun the block";
    }
    leaveAndExit();
}

INSTANTIATE_TEST_SUITE_P(
    Pads, PadLayouts,
    ::testing::Values(Layout{"six axes, the D-pad on 4 and 5", {"QB_PAD_AXES=6", "QB_PAD_HAT=4"}, 4, {2, 3}},
                      Layout{"two axes and four buttons, no D-pad",
                             {"QB_PAD_AXES=2", "QB_PAD_BUTTONS=4", "QB_PAD_HAT=-1"}, 0, {}}));

// A pad pulled out while its stick is pushed: the kernel sends no release,
// and its reads fail from then on. The block stops, the keyboard steers it.
TEST_F(PadGame, APadPulledOutLeavesTheGameToTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(startRound());
    pad_->axis(0, full);
    Block b = blockWhen([](Block n) { return n.x >= 10; });
    ASSERT_GE(b.x, 10) << "the stick did not move the block";
    pad_->pullOut();
    // The move under way may still show; then the block must stay put.
    Block stopped = settled();
    EXPECT_TRUE(staysPut(stopped, 600)) << "the block goes on moving right";
    Block later = findBlock(game_->screenIndices());
    EXPECT_EQ(later.x, stopped.x) << "the block goes on moving right";
    EXPECT_LT(later.x, 17);

    now_ = later;
    b = holdUntil([this](bool on) { on ? game_->keyDown("Left") : game_->keyUp("Left"); },
                  [](Block n, Block w) { return n.x <= w.x - 2; });
    EXPECT_LE(b.x, later.x - 2) << "Left no longer moves the block";

    leaveAndExit();
}

}  // namespace

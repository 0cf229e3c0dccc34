// Starting the real program: its refusals and its clean start.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "shellscreens.h"
#include "xgame.h"

namespace {

// Runs the real game as a child process and judges it from outside, by its exit status or ending
// signal, its output and what its screen shows. Tests that need a display start an X server of
// their own, then the game in a directory prepared for the case, with chosen files left out.
// Refusals are expected to end by themselves with status 1; good starts are taken from the title
// by a click to the menu, where they are either closed with EXIT or sent a signal.
struct Missing {
    const char *file;
    // The whole expected output, compared exactly: the qbdataf.dat case ends in two newlines, the
    // bitmap cases in none.
    const char *message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Missing;
// failures then name the file instead of dumping the struct's bytes.
void PrintTo(const Missing &m, std::ostream *os) { *os << m.file; }

class StartWithout : public ::testing::TestWithParam<Missing> {};

TEST_P(StartWithout, NamesTheMissingFileAndEndsWithStatusOne)
{
    // Declared before the game so that it is destroyed after it: locals go in reverse order.
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string dir = qbtest::gameDirWithout({GetParam().file});
    qbtest::Game game(dir, x.display());
    qbtest::Exit e = game.wait(20000);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.output, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartWithout,
    ::testing::Values(Missing{"qbackd.bmp", "Error reading qbackd.bmp file."},
                      Missing{"qback.bmp", "Error reading qback.bmp file."},
                      Missing{"qpause.bmp", "Error reading qpause.bmp file."},
                      Missing{"qname.bmp", "Error reading qname.bmp file."},
                      Missing{"qsoft.bmp", "Error reading qsoft.bmp file."},
                      Missing{"qplay.bmp", "Error reading qplay.bmp file."},
                      Missing{"qbdataf.dat", "Error loading qbdataf.dat!\n\n"}));

TEST(Start, WithoutADisplaySaysSoInOneLine)
{
    std::string dir = qbtest::gameDirWithout();
    qbtest::Game game(dir, "");
    qbtest::Exit e = game.wait(20000);
    EXPECT_EQ(e.status, 1);
    // Must stop the test here: with empty output, size() - 1 wraps round to npos, which is also
    // what find returns, so the next check would pass.
    ASSERT_FALSE(e.output.empty());
    // The first newline must be the last character: "abc\n" gives 3 and 4 - 1. An earlier newline,
    // or none, fails.
    EXPECT_EQ(e.output.find('\n'), e.output.size() - 1) << e.output;
    EXPECT_NE(e.output.find("display"), std::string::npos) << e.output;
}

// A clean start shows the title and keeps running, saying nothing, until
// EXIT is chosen. Missing sounds and a missing help file are no reason to stop.
class StartWith : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(StartWith, StartsCleanly)
{
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    qbtest::Game game(qbtest::gameDirWithout(GetParam()), x.display());
    ASSERT_TRUE(qbtest::waitForScreen(game, qbtest::showsTitle, 10000));
    EXPECT_TRUE(game.running());
    game.click(300, 300);
    ASSERT_TRUE(qbtest::waitForFadedIn(
        game, [](const qbtest::Screen &s) { return qbtest::showsMenu(s); }, 6000));
    game.click(qbtest::exitX, qbtest::exitY);
    qbtest::Exit e = game.wait(5000);
    // EXIT ends the game with 97, which tells a chosen exit from a refusal's 1.
    EXPECT_EQ(e.status, 97);
    EXPECT_EQ(e.output, "");
}

INSTANTIATE_TEST_SUITE_P(DataSets, StartWith,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"qbclick.wav", "qbstart.wav",
                                                                    "quohelp.txt"}));

// The title's status lines wait three seconds for Enter or a click, and then
// the game goes on to the menu by itself. They are first seen a moment after
// they are drawn, so 2.4 s of the three are held to.
TEST(Title, WaitsThreeSecondsAndGoesOnToTheMenuByItself)
{
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    qbtest::Game game(qbtest::gameDirWithout(), x.display());
    auto statusShown = [](const qbtest::Screen &s) {
        // "No Sound" in index 5, or "Sound Active" in index 0.
        return qbtest::showsTitle(s) && (qbtest::countIndex(s, 150, 320, 290, 348, 5) > 20 ||
                                         qbtest::countIndex(s, 150, 320, 290, 348, 0) > 20);
    };
    ASSERT_TRUE(qbtest::waitForScreen(game, statusShown, 15000)) << "no status lines under the title";
    EXPECT_TRUE(qbtest::holdsFor([&] { return statusShown(game.screenIndices()); }, 2400, 20))
        << "the title's status lines did not wait their three seconds";
    ASSERT_TRUE(qbtest::waitForFadedIn(
        game, [](const qbtest::Screen &s) { return qbtest::showsMenu(s); }, 6000))
        << "no menu after the title";
    game.click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game.wait(5000).status, 97);
}

// Ctrl-C, Ctrl-\ and kill end the game at once by that very signal, at the
// menu as anywhere; started with the signal ignored (in the background), the
// game ignores it and plays on.
struct Quit {
    int sig;
    bool ignored;
};

void PrintTo(const Quit &q, std::ostream *os) { *os << "signal " << q.sig << (q.ignored ? ", ignored" : ""); }

class QuitSignal : public ::testing::TestWithParam<Quit> {};

TEST_P(QuitSignal, EndsTheGameAtOnceOrIsIgnored)
{
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    // Stays empty unless the case asks for the signal to be ignored from the start.
    std::vector<int> ignored;
    if (GetParam().ignored)
        ignored.push_back(GetParam().sig);
    qbtest::Game game(qbtest::gameDirWithout(), x.display(), QB_BINARY, {}, ignored);
    ASSERT_TRUE(qbtest::waitForScreen(game, qbtest::showsTitle, 10000));
    game.click(300, 300);
    ASSERT_TRUE(qbtest::waitForFadedIn(
        game, [](const qbtest::Screen &s) { return qbtest::showsMenu(s); }, 6000));

    game.signal(GetParam().sig);
    if (!GetParam().ignored) {
        qbtest::Exit e = game.wait(3000);
        EXPECT_EQ(e.signal, GetParam().sig) << "status " << e.status;
        return;
    }
    // Watched for a while, since one look straight after sending could come before the signal took
    // effect.
    ASSERT_TRUE(qbtest::holdsFor([&] { return game.running(); }, 1500, 20)) << "the ignored signal ended it";
    // Being alive is not enough: the menu must still show and EXIT must still work.
    EXPECT_TRUE(qbtest::showsMenu(game.screenIndices()));
    game.click(qbtest::exitX, qbtest::exitY);
    qbtest::Exit e = game.wait(5000);
    EXPECT_EQ(e.status, 97);
    EXPECT_EQ(e.output, "");
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal,
                         ::testing::Values(Quit{SIGINT, false}, Quit{SIGQUIT, false},
                                           Quit{SIGTERM, false}, Quit{SIGINT, true},
                                           Quit{SIGTERM, true}),
                         [](const ::testing::TestParamInfo<Quit> &info) {
                             // Test names must be unique within the suite, so SIGINT gives
                             // "interrupt" and "interrupt_ignored". Whatever is neither SIGINT nor
                             // SIGQUIT becomes "terminate"; another signal needs a branch of its
                             // own.
                             std::string name = info.param.sig == SIGINT    ? "interrupt"
                                                : info.param.sig == SIGQUIT ? "quit"
                                                                            : "terminate";
                             return info.param.ignored ? name + "_ignored" : name;
                         });

}  // namespace

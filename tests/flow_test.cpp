// A whole game: the parameters of every pass, and games played through
// from start to end with the blocks under the test's control.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/flow.h"
#include "headless.h"
#include "held_input.h"
#include "scratch.h"
#include "scripted_random.h"
#include "state/state.h"

namespace {

// ---------------------------------------------------------------- the passes

struct PassCase {
    int numRound;
    int level, round, colNum, minLine, squares;
};

void PrintTo(const PassCase &c, std::ostream *os) { *os << "pass " << c.numRound; }

class Pass : public ::testing::TestWithParam<PassCase> {};

TEST_P(Pass, SetsTheRoundFromItsNumber)
{
    const PassCase &c = GetParam();
    qb::player = 2;
    qb::score[2] = 4321;
    qb::startBonus = -1;

    qb::roundSettings(c.numRound);
    qb::roundQuota();

    EXPECT_EQ(qb::level, c.level);
    EXPECT_EQ(qb::round, c.round);
    EXPECT_EQ(qb::colNum, c.colNum);
    EXPECT_EQ(qb::minLine, c.minLine);
    EXPECT_EQ(qb::squares, c.squares);
    EXPECT_EQ(qb::startBonus, c.round == 4 ? 4321 : -1) << "the bonus counts from here";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pass,
    ::testing::Values(PassCase{1, 1, 1, 3, 8, 100}, PassCase{2, 1, 2, 4, 8, 100},
                      PassCase{3, 1, 3, 5, 8, 100}, PassCase{4, 1, 4, 6, 8, 100},
                      PassCase{5, 2, 1, 3, 10, 110}, PassCase{6, 2, 2, 4, 10, 110},
                      PassCase{7, 2, 3, 5, 10, 110}, PassCase{8, 2, 4, 6, 8, 100},
                      PassCase{9, 3, 1, 3, 12, 120}, PassCase{10, 3, 2, 4, 12, 120},
                      PassCase{11, 3, 3, 5, 12, 120}, PassCase{12, 3, 4, 6, 8, 100},
                      PassCase{49, 13, 1, 3, 32, 220}, PassCase{50, 13, 2, 4, 32, 220},
                      PassCase{51, 13, 3, 5, 32, 220}));

TEST(Pass, EveryLevelHasThreeToSixColoursAndTheSameBonusRound)
{
    for (int level = 1; level <= 500; level++)
        for (int round = 1; round <= 4; round++) {
            qb::roundSettings(4 * (level - 1) + round);
            ASSERT_EQ(qb::level, level);
            ASSERT_EQ(qb::round, round);
            ASSERT_EQ(qb::colNum, round + 2);
            qb::roundQuota();
            if (round == 4) {
                ASSERT_EQ(qb::minLine, 8) << "level " << level;
                ASSERT_EQ(qb::squares, 100) << "level " << level;
            } else {
                ASSERT_EQ(qb::minLine, 2 * level + 6);
                ASSERT_EQ(qb::squares, 10 * level + 90);
            }
        }
}

// ---------------------------------------------------------------- games

// The numbers that make pickColors build these blocks, cell by cell.
// Latin squares (columns 1 2 3 / 2 3 1 / 3 1 2) never touch their own
// colour: six of them fill the well under the spawn area without a clear.
std::vector<long> latinBlocks() { return {1, 0, 1, 1, 1, 2, 1, 1, 1, 2, 1, 0, 1, 2, 1, 0, 1, 1}; }
// Nine squares of colour 1: every block clears on landing, for 648.
std::vector<long> oneColourBlocks() { return {1, 0}; }
// Nine holes: nothing ever stays on the field.
std::vector<long> holeBlocks() { return {0}; }

// Where each player's turn in a pass began: the player, still in the game
// or not, and the round. Taken at each reseeding of the generator.
struct Seat {
    int player, inGame, level, round;
    bool operator==(const Seat &o) const
    {
        return player == o.player && inGame == o.inGame && level == o.level && round == o.round;
    }
};

std::ostream &operator<<(std::ostream &os, const Seat &s)
{
    return os << "{player " << s.player << (s.inGame ? " in" : " out") << ", level " << s.level
              << " round " << s.round << "}";
}

std::vector<Seat> seats;

// In a scratch directory, so a high-score file written is seen and the
// source tree stays clean.
class Game : public qbtest::InScratchDir {
  protected:
    Game() : InScratchDir("game") {}
    void SetUp() override
    {
        qbtest::headless();
        qbtest::releaseAll();
        seats.clear();
        InScratchDir::SetUp();
        set_palette(qb::the_palette);
        qb::ynew = 1000;

        // Whatever an earlier game left behind.
        for (int i = 0; i < 5; i++) {
            qb::score[i] = 999;
            qb::inGame[i] = 0;
            std::strcpy(qb::playName[i], "Old Name");
            qb::scoreSingle[i] = qb::scoreMulti[i] = qb::scoreBonus[i] = 77;
        }
        qb::oldScore = qb::lastScore = 55;
        qb::singleScore = qb::multiScore = qb::bonusScore = 66;
    }
    void TearDown() override
    {
        qbtest::releaseAll();
        qbtest::scriptRandom(nullptr);
        InScratchDir::TearDown();
    }
    // The blocks of each turn of a player: the n-th reseeding starts blocks(n).
    void blocks(std::vector<long> (*forSeat)(int))
    {
        static std::vector<long> (*chosen)(int);
        chosen = forSeat;
        qbtest::scriptRandom([](int n) {
            seats.push_back({qb::player, qb::inGame[qb::player], qb::level, qb::round});
            return chosen(n);
        });
    }
    bool scoreFileWritten()
    {
        struct stat st;
        return stat("quoscore.dat", &st) == 0;
    }
};

TEST_F(Game, OnePlayerOutInTheFirstRoundThenOneEmptyPass)
{
    blocks([](int) { return latinBlocks(); });
    qb::multi = 1;
    key[KEY_DOWN] = 1;   // every block straight down
    key[KEY_ENTER] = 1;  // every round message closed at once

    qbtest::Watchdog guard(20000);
    qb::play();
    guard.finished();
    qbtest::releaseAll();

    EXPECT_EQ(seats, (std::vector<Seat>{{1, 1, 1, 1}, {1, 0, 1, 2}}));
    EXPECT_EQ(qb::round, 3) << "the game ends at the head of the third pass";
    EXPECT_EQ(qb::inGame[1], 0);
    // Nothing drawn after the end-of-game panel; then the fade-out.
    EXPECT_EQ(qbtest::at(screen, 90, 190), 189);
    PALETTE now;
    get_palette(now);
    EXPECT_EQ(now[189].r + now[189].g + now[189].b, 0);
    EXPECT_FALSE(scoreFileWritten()) << "no points, no high-score entry";

    // The game started afresh.
    EXPECT_EQ(qb::score[1], 0);
    EXPECT_EQ(qb::lastScore, 0);
    EXPECT_EQ(qb::oldScore, 0);
    for (int i = 0; i < 5; i++) {
        EXPECT_STREQ(qb::playName[i], "----------");
        EXPECT_EQ(qb::scoreSingle[i] + qb::scoreMulti[i] + qb::scoreBonus[i], 0);
    }
    EXPECT_EQ(qb::singleScore + qb::multiScore + qb::bonusScore, 0);
    EXPECT_EQ(qb::inGame[0], 0);
    EXPECT_EQ(qb::inGame[2] + qb::inGame[3] + qb::inGame[4], 3);
}

// Player 1 is out at once; player 2 clears every round's quota with
// one-colour blocks, until in the third round only holes come and the
// player leaves with Esc. The fall interval of the third pass is 47.
TEST_F(Game, TheOtherPlayerPlaysOnAloneUntilEsc)
{
    blocks([](int n) {
        switch (n) {
        case 1: return latinBlocks();      // player 1, round 1
        case 2: case 4: return oneColourBlocks();  // player 2, rounds 1 and 2
        default: return holeBlocks();      // player 1 out, and player 2 in round 3
        }
    });
    qb::multi = 2;
    key[KEY_DOWN] = 1;
    key[KEY_ENTER] = 1;

    int stillAfter47 = -1, fellAfter48 = -1;
    qbtest::PlayerThread helper([&](qbtest::PlayerThread &p) {
        if (!p.waitFor([] { return seats.size() == 6 && qb::grid[9][1] == 0; }, 5000))
            return;
        key[KEY_DOWN] = 0;
        key[KEY_ENTER] = 0;
        p.waitForReturn(30);  // the block now stands still: the tick counter does
        int y0 = qb::topLeftY, yold0 = qb::yold;
        qb::ynew = yold0 + 47;
        p.waitForReturn(50);
        stillAfter47 = qb::topLeftY == y0;
        qb::ynew = yold0 + 48;
        fellAfter48 = p.waitFor([&] { return qb::topLeftY == y0 + 1; }, 1000);
        key[KEY_ESC] = 1;
        p.waitForReturn(2000);
    });
    qb::play();
    helper.finished();
    qbtest::releaseAll();

    EXPECT_EQ(seats, (std::vector<Seat>{{1, 1, 1, 1}, {2, 1, 1, 1}, {1, 0, 1, 2}, {2, 1, 1, 2},
                                        {1, 0, 1, 3}, {2, 1, 1, 3}}));
    EXPECT_EQ(stillAfter47, 1);
    EXPECT_EQ(fellAfter48, 1);
    EXPECT_EQ(qb::inGame[1], 0);
    EXPECT_EQ(qb::inGame[2], 1) << "Esc is no loss";
    EXPECT_EQ(qb::score[1], 0);
    EXPECT_EQ(qb::score[2], 2 * 12 * 648) << "twelve blocks of nine clear a quota of 100";
    EXPECT_EQ(qb::singleScore, 648);
    EXPECT_EQ(qb::singlePlayer, 2);
    EXPECT_FALSE(scoreFileWritten()) << "an abandoned game enters no tables";
}

}  // namespace

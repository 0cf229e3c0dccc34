// Thousands of turns of random play through the game's own procedures,
// with the field and the scores checked after every turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/elimination.h"
#include "game/field.h"
#include "game/flow.h"
#include "headless.h"
#include "state/state.h"

namespace {

// Empty (7) and squares (1-6) anywhere; a hole (0) only in row 0 of a
// column whose rows 1 to 19 all hold squares.
std::string fieldFault()
{
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++) {
            int v = qb::grid[i][j];
            if (v < 0 || v > 7)
                return "cell value " + std::to_string(v);
            if (v != 0)
                continue;
            if (j != 0)
                return "hole below the top row";
            for (int k = 1; k < 20; k++)
                if (qb::grid[i][k] < 1 || qb::grid[i][k] > 6)
                    return "hole in the top row over an open column";
        }
    // Settled: nothing floats over an empty cell.
    for (int i = 0; i < 20; i++)
        for (int j = 1; j < 20; j++)
            if (qb::grid[i][j] == 7 && qb::grid[i][j - 1] != 7)
                return "square over an empty cell";
    return "";
}

struct Records {
    int32_t score[5];
    int single[5], mult[5];
    int singleScore, multiScore;
};

Records records()
{
    Records r{};
    for (int p = 0; p < 5; p++) {
        r.score[p] = qb::score[p];
        r.single[p] = qb::scoreSingle[p];
        r.mult[p] = qb::scoreMulti[p];
    }
    r.singleScore = qb::singleScore;
    r.multiScore = qb::multiScore;
    return r;
}

// The chain's multiplier and count must be at rest between turns: one
// group on an empty field scores exactly n * n * 8 and counts as a single.
void expectChainAtRest(int turn)
{
    int savedGrid[20][20];
    std::memcpy(savedGrid, qb::grid, sizeof savedGrid);
    Records saved = records();
    int savedSquares = qb::squares, savedMin = qb::minLine, savedCol = qb::colNum;
    int32_t savedLast = qb::lastScore;
    int savedOld = qb::oldScore;

    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            qb::grid[i][j] = 7;
    for (int j = 12; j < 20; j++)
        qb::grid[0][j] = 2;
    qb::minLine = 8;
    qb::colNum = 6;
    qb::squares = 100;
    for (int p = 0; p < 5; p++)
        qb::scoreSingle[p] = qb::scoreMulti[p] = 0;
    qb::singleScore = qb::multiScore = 0;
    qb::oldScore = qb::score[qb::player];

    qb::eliminate();
    EXPECT_EQ(qb::score[qb::player] - qb::oldScore, 512) << "turn " << turn;
    EXPECT_EQ(qb::scoreSingle[qb::player], 512) << "turn " << turn;
    EXPECT_EQ(qb::scoreMulti[qb::player], 0) << "turn " << turn;

    std::memcpy(qb::grid, savedGrid, sizeof savedGrid);
    for (int p = 0; p < 5; p++) {
        qb::score[p] = saved.score[p];
        qb::scoreSingle[p] = saved.single[p];
        qb::scoreMulti[p] = saved.mult[p];
    }
    qb::singleScore = saved.singleScore;
    qb::multiScore = saved.multiScore;
    qb::squares = savedSquares;
    qb::minLine = savedMin;
    qb::colNum = savedCol;
    qb::lastScore = savedLast;
    qb::oldScore = savedOld;
}

// Steers the falling block like a careless player: a spin or two, over to
// a column picked at random, then down, with the odd wrong key on the way.
void fall()
{
    qb::pickColors();
    qb::topLeftX = 8;
    qb::topLeftY = 0;
    int target = std::rand() % 18;
    for (int spins = std::rand() % 4; spins > 0; spins--)
        qb::keyUp();
    while (qb::topLeftY <= 16) {
        int r = std::rand() % 10;
        if (r == 0)
            qb::keyUp();
        else if (r == 1)
            qb::keyLeft();
        else if (qb::topLeftX < target)
            qb::keyRight();
        else if (qb::topLeftX > target)
            qb::keyLeft();
        else
            qb::keyDown();
        if (r >= 7)
            qb::keyDown();
        ASSERT_GE(qb::topLeftX, 0);
        ASSERT_LE(qb::topLeftX, 17);
    }
}

TEST(Soak, RandomPlayKeepsTheFieldAndTheScoresSound)
{
    qbtest::headless();
    std::srand(20261222);
    srandom(4242);
    qb::multi = 4;
    for (int p = 0; p < 5; p++) {
        qb::score[p] = qb::scoreSingle[p] = qb::scoreMulti[p] = qb::scoreBonus[p] = 0;
        qb::inGame[p] = 1;
    }
    qb::singleScore = qb::multiScore = qb::bonusScore = 0;
    qb::lastScore = 0;

    int turns = 0, clears = 0;
    for (int numRound = 1; numRound <= 800; numRound++) {
        qb::roundSettings(numRound);
        if (qb::minLine > 12)
            qb::minLine = 8 + numRound % 5;  // keep rounds long enough to clear
        qb::player = (numRound - 1) % 4 + 1;
        qb::inGame[qb::player] = 1;
        qb::roundQuota();
        qb::wipeScreen();

        for (int turn = 0; turn < 400; turn++, turns++) {
            Records before = records();
            int squaresBefore = qb::squares;
            qb::oldScore = qb::score[qb::player];
            qb::cycle();
            qb::eliminate();
            qb::screenDraw();
            qb::checkForLose();

            std::string fault = fieldFault();
            ASSERT_EQ(fault, "") << "round " << numRound << " turn " << turn;
            ASSERT_GE(qb::squares, 0);
            ASSERT_LE(qb::squares, squaresBefore);
            Records after = records();
            for (int p = 1; p <= 4; p++) {
                ASSERT_GE(after.score[p], before.score[p]);
                ASSERT_GE(after.single[p], before.single[p]);
                ASSERT_GE(after.mult[p], before.mult[p]);
                ASSERT_LE(after.single[p], after.singleScore);
                ASSERT_LE(after.mult[p], after.multiScore);
            }
            ASSERT_GE(after.singleScore, before.singleScore);
            ASSERT_GE(after.multiScore, before.multiScore);
            if (after.score[qb::player] > before.score[qb::player]) {
                clears++;
                ASSERT_EQ(qb::lastScore, after.score[qb::player] - before.score[qb::player]);
            }
            if (turns % 97 == 0)
                expectChainAtRest(turns);

            if (qb::squares <= 0 || qb::inGame[qb::player] != 1)
                break;
            fall();
            if (HasFatalFailure())
                return;
        }
    }
    std::printf("%d turns, %d of them scoring\n", turns, clears);
    // The run must really have played: many turns, many clears.
    EXPECT_GT(turns, 20000);
    EXPECT_GT(clears, 1500);
}

}  // namespace

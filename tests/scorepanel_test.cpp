// The score panel: the players ranked by score, the current one framed,
// and the four figures in their holders' colours. Read back from back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/scorepanel.h"
#include "headless.h"
#include "spans.h"
#include "state/state.h"

namespace {

// The two fills are told apart by value: scoreBox is cleared to 250 and back to 251 before each
// drawing. A pixel of back that reads 250 afterwards was covered by the backdrop, and one that
// still reads 251 was never touched. Neither may equal a colour the tests search for, such as 215
// or 35.
const int panelColour = 250;  // the panel's backdrop in these tests
const int outside = 251;

// A game of the given players with no records yet.
void startPanel(int players, std::vector<int32_t> scores, int current)
{
    // The tables in qb are globals that outlive a test, so every score, record and holder is set
    // again here. scores counts from 0 and qb::score from 1: {45, 1234, 300} gives score[1] = 45,
    // score[2] = 1234, score[3] = 300, and score[4] becomes 0.
    qbtest::headless();
    clear_to_color(qb::scoreBox, panelColour);
    clear_to_color(qb::back, outside);
    qb::multi = players;
    qb::player = current;
    for (int i = 1; i <= 4; i++)
        qb::score[i] = i <= int(scores.size()) ? scores[i - 1] : 0;
    qb::lastScore = 0;
    qb::singleScore = qb::multiScore = qb::bonusScore = 0;
    qb::singlePlayer = qb::multiPlayer = qb::bonusPlayer = 0;
}

// The cap keeps a scan inside its own row whatever the font's height: a value row at 240 is read
// to 277 at most, and the next caption starts at 279.
int rowHeight() { return std::min(text_height(qb::gameFont(2)), 38); }

// ---------------------------------------------------------------- ranking

struct RankCase {
    const char *what;
    int players;
    std::vector<int32_t> scores;
    int current;
    // Ranks count from 1 and are written out by hand, so the test does not repeat the sorting it
    // checks. Scores 1, 0, 2, 3 give {3, 4, 2, 1}: player 4 leads and player 2 comes last.
    std::vector<int> rank;  // of players 1, 2, ...
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of RankCase;
// without it a failure would print the case as raw bytes.
void PrintTo(const RankCase &c, std::ostream *os) { *os << c.what; }

class Ranking : public ::testing::TestWithParam<RankCase> {};

TEST_P(Ranking, EachPlayerOnTheRowOfHisRank)
{
    const RankCase &c = GetParam();
    startPanel(c.players, c.scores, c.current);
    qb::displayScore();

    for (int i = 1; i <= c.players; i++) {
        // Rank 1 starts at y 40 and rank 4 at 160. The search below runs over all four rows, so a
        // label or score drawn on a wrong row as well widens the span and fails.
        const int y = 40 * c.rank[i - 1];
        // Whatever is drawn in the player's colour lies on the player's row ...
        qbtest::Span own = qbtest::spanOf(qb::back, qb::color[i], 464, 33, 608, 210);
        ASSERT_TRUE(own.found()) << "player " << i;
        EXPECT_GE(own.top, y) << "player " << i;
        EXPECT_LT(own.bottom, y + 40) << "player " << i;
        // ... starting with the label "#i" at x 475.
        EXPECT_GE(own.left, 475) << "player " << i;
        EXPECT_LT(own.left, 475 + text_length(qb::gameFont(2), "#")) << "player " << i;
        if (i == c.current) {
            // Colour 215 belongs to the frame and the current score. For rank 2 the frame must run
            // from y 80 to 108.
            qbtest::Span framed = qbtest::spanOf(qb::back, 215, 464, y, 608, y + 39);
            EXPECT_EQ(framed.top, y);
            EXPECT_EQ(framed.bottom, y + 28);
        }
    }
    // The rows of ranks nobody holds stay backdrop.
    for (int r = c.players + 1; r <= 4; r++)
        for (int y = 40 * r; y < 40 * r + rowHeight(); y++)
            for (int x = 464; x <= 608; x++)
                ASSERT_EQ(qbtest::at(qb::back, x, y), panelColour) << "empty rank " << r << " at " << x << ", " << y;
}

// Equal scores rank by player number: with 5, 5, 9, player 3 takes y 40, player 1 y 80 and player
// 2 y 120. The current player's ranks are 1, 2, 3, 1, 4 and 3, so the frame is tried on each of
// the four rows.
INSTANTIATE_TEST_SUITE_P(
    Players, Ranking,
    ::testing::Values(
        RankCase{"one player", 1, {0}, 1, {1}},
        RankCase{"two equal scores keep the players' order", 2, {7, 7}, 2, {1, 2}},
        RankCase{"scores 1, 0, 2, 3", 4, {1, 0, 2, 3}, 1, {3, 4, 2, 1}},
        RankCase{"a tie below a leader", 3, {5, 5, 9}, 3, {2, 3, 1}},
        RankCase{"all level", 4, {0, 0, 0, 0}, 4, {1, 2, 3, 4}},
        RankCase{"rising scores turn the order round", 4, {10, 20, 30, 40}, 2, {4, 3, 2, 1}}));

TEST(Panel, TheCurrentScoreIsFramedAndTheOthersEndAt600)
{
    startPanel(3, {45, 1234, 300}, 2);
    qb::displayScore();

    // Player 2 leads: "1234" in 215, ending inside a frame that ends at 600.
    const int w = text_length(qb::gameFont(1), "1234");
    // The frame's width follows the text. Were "1234" 40 pixels wide, the frame would run from x
    // 552 to 600, and 551 would be backdrop.
    EXPECT_EQ(qbtest::at(qb::back, 600, 40), 215);
    EXPECT_EQ(qbtest::at(qb::back, 600, 68), 215);
    EXPECT_EQ(qbtest::at(qb::back, 592 - w, 40), 215);
    EXPECT_EQ(qbtest::at(qb::back, 592 - w, 68), 215);
    EXPECT_EQ(qbtest::at(qb::back, 591 - w, 54), panelColour);
    EXPECT_EQ(qbtest::at(qb::back, 600, 69), panelColour);
    // This search leaves out the frame's own lines, so it finds the digits alone. They must keep
    // four clear columns on the left and three on the right.
    qbtest::Span inside = qbtest::spanOf(qb::back, 215, 593 - w, 41, 599, 67);
    ASSERT_TRUE(inside.found());
    EXPECT_LE(inside.right, 596);
    EXPECT_GE(inside.left, 597 - w);

    // Players 3 and 1 below, in their own colours, their scores ending at 600.
    qbtest::Span p3 = qbtest::spanOf(qb::back, qb::color[3], 520, 80, 608, 119);
    // Starting at x 520 passes over the label, which has the same colour as the score.
    qbtest::Span p1 = qbtest::spanOf(qb::back, qb::color[1], 520, 120, 608, 159);
    ASSERT_TRUE(p3.found());
    ASSERT_TRUE(p1.found());
    EXPECT_LE(p3.right, 600);
    // The last digit's ink may stop short of its cell, hence a range instead of exactly 600.
    EXPECT_GT(p3.right, 590);
    EXPECT_LE(p1.right, 600);
    EXPECT_FALSE(qbtest::spanOf(qb::back, 215, 464, 80, 608, 446).found()) << "only the current player in 215";

    // The backdrop covers x 464-608, y 33-446 and nothing else.
    EXPECT_EQ(qbtest::at(qb::back, 464, 33), panelColour);
    EXPECT_EQ(qbtest::at(qb::back, 608, 446), panelColour);
    EXPECT_EQ(qbtest::at(qb::back, 463, 100), outside);
    EXPECT_EQ(qbtest::at(qb::back, 609, 100), outside);
    EXPECT_EQ(qbtest::at(qb::back, 500, 32), outside);
    EXPECT_EQ(qbtest::at(qb::back, 500, 447), outside);
}

// ---------------------------------------------------------------- figures

struct FigureCase {
    const char *what;
    int32_t last;
    int single, singleHolder, multiple, multiHolder, bonus, bonusHolder;
    int want[4];  // colour of the rows Last Score, High Single, High Mult., High Bonus
};

void PrintTo(const FigureCase &c, std::ostream *os) { *os << c.what; }

class Figures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Figures, EachRowInItsHoldersColour)
{
    const FigureCase &c = GetParam();
    startPanel(4, {0, 0, 0, 0}, 1);
    // These must follow startPanel, which zeroes them.
    qb::lastScore = c.last;
    qb::singleScore = c.single;
    qb::singlePlayer = c.singleHolder;
    qb::multiScore = c.multiple;
    qb::multiPlayer = c.multiHolder;
    qb::bonusScore = c.bonus;
    qb::bonusPlayer = c.bonusHolder;
    qb::displayScore();

    const int h = rowHeight();
    // The colour of a figure without a holder comes first, then those of players 1 to 4, as the
    // cases below expect them.
    const int colours[] = {35, 83, 198, 96, 23};
    for (int k = 0; k < 4; k++) {
        // Rows repeat every 59 pixels, so the last caption is at 397 and its value at 417.
        const int caption = 220 + 59 * k, value = 240 + 59 * k;
        qbtest::Span top = qbtest::spanOf(qb::back, c.want[k], 464, caption, 608, caption + h - 1);
        qbtest::Span below = qbtest::spanOf(qb::back, c.want[k], 464, value, 608, value + h - 1);
        EXPECT_TRUE(top.found()) << c.what << ": caption " << k;
        ASSERT_TRUE(below.found()) << c.what << ": value " << k;
        EXPECT_LE(below.right, 555) << c.what << ": value " << k;
        // Captions are centred on x 536.
        EXPECT_NEAR((top.left + top.right) / 2.0, 536, 3) << c.what << ": caption " << k;
        for (int other : colours) {
            if (other != c.want[k]) {
                EXPECT_FALSE(qbtest::spanOf(qb::back, other, 464, caption, 608, value + h - 1).found())
                    << c.what << ": row " << k << " has colour " << other;
            }
        }
    }
}

// A holder counts only while the record is not zero: player 2 holding a single of 0 still gives
// 35, but his 5000 gives 198. Last Score stays 35 even where it equals the single record, 512.
INSTANTIATE_TEST_SUITE_P(
    Holders, Figures,
    ::testing::Values(
        FigureCase{"a new game", 0, 0, 0, 0, 0, 0, 0, {35, 35, 35, 35}},
        FigureCase{"records held", 512, 512, 3, 1712, 4, 900, 1, {35, 96, 23, 83}},
        FigureCase{"a stale holder of a zero record", 77, 0, 2, 5000, 2, 0, 3, {35, 35, 198, 35}}));

TEST(Panel, ValuesOfAnyWidthKeepTheirAlignment)
{
    // Scores of ten digits, right-aligned like short ones ending in the
    // same digit.
    startPanel(4, {2147483647, 7, 1234567890, 0}, 4);
    qb::lastScore = 10;
    qb::singleScore = 2000000000;
    qb::singlePlayer = 1;
    qb::multiScore = 1234567890;
    qb::multiPlayer = 3;
    // INT32_MIN has no positive counterpart in 32 bits, so it tries the conversion to text at its
    // limit. It also shows that a negative record has a holder, as the row is sought in player 2's
    // colour.
    qb::bonusScore = INT32_MIN;
    qb::bonusPlayer = 2;
    qb::displayScore();

    qbtest::Span p1 = qbtest::spanOf(qb::back, qb::color[1], 520, 40, 608, 79);   // 2147483647
    qbtest::Span p3 = qbtest::spanOf(qb::back, qb::color[3], 520, 80, 608, 119);  // 1234567890
    qbtest::Span p2 = qbtest::spanOf(qb::back, qb::color[2], 520, 120, 608, 159); // 7
    ASSERT_TRUE(p1.found() && p2.found() && p3.found());
    // Right edges are compared only between numbers with the same last digit, because digits
    // differ in ink: 7 with 7 here, 0 with 0 below. The bonus value ends in 8 and is only held to
    // the limit of 555.
    EXPECT_EQ(p1.right, p2.right);
    EXPECT_LE(p3.right, 600);
    EXPECT_LT(p1.left, p2.left);

    const int h = rowHeight();
    qbtest::Span last = qbtest::spanOf(qb::back, 35, 464, 240, 608, 240 + h - 1);                 // 10
    qbtest::Span single = qbtest::spanOf(qb::back, qb::color[1], 464, 299, 608, 299 + h - 1);    // 2000000000
    qbtest::Span multiple = qbtest::spanOf(qb::back, qb::color[3], 464, 358, 608, 358 + h - 1);  // 1234567890
    qbtest::Span bonus = qbtest::spanOf(qb::back, qb::color[2], 464, 417, 608, 417 + h - 1);     // -2147483648
    ASSERT_TRUE(last.found() && single.found() && multiple.found() && bonus.found());
    EXPECT_EQ(single.right, last.right);
    EXPECT_EQ(multiple.right, last.right);
    EXPECT_LE(last.right, 555);
    EXPECT_LE(bonus.right, 555);
    EXPECT_LT(bonus.left, single.left) << "eleven characters reach further left than ten";
}

}  // namespace

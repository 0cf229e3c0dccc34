// Clearing groups: which groups clear, in what order, what they score, and
// what the chain does to the turn's points and the game's records.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/elimination.h"
#include "headless.h"
#include "state/state.h"

namespace {

using Picture = std::vector<std::string>;

// Lays a picture into the field with its last line on row 19; '.' is an
// empty cell, a digit a square (0 a hole). Lines are read from column 0.
void setField(const Picture &rows)
{
    // The value 7 marks an empty cell, and the first index is the column, the second the row
    // counted from the top. The whole field is filled first so that nothing from an earlier test
    // stays above or beside a small picture.
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            qb::grid[i][j] = 7;
    // A picture of two lines gives top = 18 and fills rows 18 and 19. More than 20 lines would
    // make top negative and write outside the grid, and so would a line of more than 20
    // characters.
    const int top = 20 - int(rows.size());
    for (int r = 0; r < int(rows.size()); r++)
        for (int i = 0; i < int(rows[r].size()); i++)
            if (rows[r][i] != '.')
                qb::grid[i][top + r] = rows[r][i] - '0';
}

// Reads the field back in the notation of setField, but always as 20 lines of 20 characters. A
// shorter picture therefore has to be padded before the two can be compared.
Picture fieldPicture()
{
    Picture p;
    for (int j = 0; j < 20; j++) {
        std::string line;
        for (int i = 0; i < 20; i++)
            line += qb::grid[i][j] == 7 ? '.' : char('0' + qb::grid[i][j]);
        p.push_back(line);
    }
    return p;
}

// A turn about to be eliminated: player 2 with 1000 points, no records.
void startTurn(int colNum, int minLine, int squares)
{
    // Runs at the start of every turn, several times within some tests, so it has to bear repeated
    // calls. The field is not touched here; the tests lay it separately.
    qbtest::headless();
    qb::colNum = colNum;
    qb::minLine = minLine;
    qb::squares = squares;
    qb::round = 1;
    qb::player = 2;
    for (int p = 0; p < 5; p++) {
        qb::score[p] = 0;
        qb::scoreSingle[p] = qb::scoreMulti[p] = qb::scoreBonus[p] = 0;
    }
    qb::score[2] = 1000;
    // The turn's points are the score less oldScore, so the two must start equal for lastScore to
    // hold just what the clearing earned.
    qb::oldScore = 1000;
    qb::lastScore = 0;
    qb::singleScore = qb::multiScore = qb::bonusScore = 0;
    qb::singlePlayer = qb::multiPlayer = qb::bonusPlayer = 0;
}

// ---------------------------------------------------------------- chains

const Picture oneGroup = {"1111", "1111"};               // 512
// The empty column keeps the groups apart: 8 squares give 8 x 8 x 8 = 512, then 10 squares give 10
// x 10 x 8 x 1.5 = 1200 with four colours.
const Picture twoGroups = {"1111.22222", "1111.22222"};  // 1712
// Both groups are below the minimum of 8 used with this picture. The fourth square of the upper
// line hangs over an empty cell, which also shows whether anything falls when nothing clears.
const Picture noGroup = {"1111.222", "111..222"};        // 7 and 6

struct ChainCase {
    const char *what;
    int colNum, minLine, squares;
    Picture before;
    int points;        // added to the player's score
    int squaresAfter;
    bool multi;        // the turn's points count as a chain
    Picture after;     // bottom rows of the field afterwards (the rest empty)
};

// GoogleTest finds this overload through the type's own namespace and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const ChainCase &c, std::ostream *os) { *os << c.what; }

class Chain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(Chain, ClearsScoresAndSettles)
{
    const ChainCase &c = GetParam();
    startTurn(c.colNum, c.minLine, c.squares);
    setField(c.before);

    qb::eliminate();

    EXPECT_EQ(qb::score[2], 1000 + c.points);
    EXPECT_EQ(qb::squares, c.squaresAfter);
    // With no points the zero is the one startTurn wrote: a turn that clears nothing leaves
    // lastScore alone, as the last Records case shows with 77.
    if (c.points > 0)
        EXPECT_EQ(qb::lastScore, c.points);
    else
        EXPECT_EQ(qb::lastScore, 0);
    // The turn's total goes undivided to one of the two records. A chain of 512 + 1200 puts 1712
    // in scoreMulti and leaves scoreSingle at 0.
    EXPECT_EQ(qb::scoreMulti[2], c.multi ? c.points : 0);
    EXPECT_EQ(qb::scoreSingle[2], !c.multi ? c.points : 0);
    Picture after = fieldPicture();
    // Expected pictures give just the bottom rows, so blank lines are put above them and dots to
    // their right. An empty picture becomes a wholly empty field.
    Picture want(20 - c.after.size(), "....................");
    for (const std::string &line : c.after)
        want.push_back(line + std::string(20 - line.size(), '.'));
    EXPECT_EQ(after, want);
}

// A group of n squares scores n x n x 8 times a multiplier that starts at 1.0 and grows with each
// further group: by nothing with three colours, 0.5 with four and 1.5 with six. The totals thus
// reveal the order of clearing: 800 + 768 means the ten squares went first, 512 + 1200 the eight.
// In the settling case the 2s touch only at a corner until the row of 1s goes; then four of them
// drop beside the other four and make a group of 8.
INSTANTIATE_TEST_SUITE_P(
    Groups, Chain,
    ::testing::Values(
        // 8 x 8 x 8 x 1.0 and then 10 x 10 x 8 x 1.5.
        ChainCase{"two groups, four colours", 4, 8, 50,
                  {"1111.22222",
                   "1111.22222"},
                  512 + 1200, 32, true, {}},
        // Row by row, the column of 1s would come first.
        ChainCase{"the first group in column order clears first", 4, 8, 50,
                  {"......1", "......1", "......1", "......1", "......1", "......1",
                   "22222.1",
                   "22222.1"},
                  800 + 768, 32, true, {}},
        ChainCase{"within a column the higher square comes first", 4, 8, 50,
                  {"1", "1", "1", "1", "1", "1", "1", "1",
                   "22222",
                   "22222"},
                  512 + 1200, 32, true, {}},
        ChainCase{"squares touching at a corner stay apart", 4, 8, 50,
                  {"..11",
                   "..11",
                   "1122",
                   "1122"},
                  0, 50, false,
                  {"..11",
                   "..11",
                   "1122",
                   "1122"}},
        ChainCase{"settling joins a new group", 4, 8, 50,
                  {"3...2222",
                   "111111112222"},
                  512 + 768, 34, true, {"3"}},
        ChainCase{"three colours keep the multiplier at one", 3, 8, 50,
                  {"11112222.3333",
                   "11112222.3333"},
                  3 * 512, 26, true, {}},
        // 8 x 8 x 8 times 1.0, 2.5 and 4.0.
        ChainCase{"six colours: the third group scores four times", 6, 8, 50,
                  {"11112222.3333",
                   "11112222.3333"},
                  512 + 1280 + 2048, 26, true, {}},
        ChainCase{"the quota stops at zero", 4, 8, 5,
                  {"111",
                   "111",
                   "111"},
                  648, 0, false, {}},
        ChainCase{"holes left on top of full columns form a group", 4, 8, 50,
                  {"00000000",
                   "12121212", "21212121", "12121212", "21212121", "12121212",
                   "21212121", "12121212", "21212121", "12121212", "21212121",
                   "12121212", "21212121", "12121212", "21212121", "12121212",
                   "21212121", "12121212", "21212121", "12121212"},
                  512, 42, false,
                  {"12121212", "21212121", "12121212", "21212121", "12121212",
                   "21212121", "12121212", "21212121", "12121212", "21212121",
                   "12121212", "21212121", "12121212", "21212121", "12121212",
                   "21212121", "12121212", "21212121", "12121212"}}));

// A group of exactly the round's minimum clears, one square fewer does not.
class MinimumSize : public ::testing::TestWithParam<int> {};

// The second half goes on from the first without a new startTurn, so its expected score and quota
// also rely on the first half having changed nothing.
TEST_P(MinimumSize, ClearsAtTheMinimumAndNotBelow)
{
    const int minLine = GetParam();
    // Two groups of minLine - 1 in row 19 (separated), and one of minLine in
    // row 17 with a different colour between them.
    startTurn(4, minLine, 100);
    Picture rows(3, std::string(20, '.'));
    // Lines may be shorter than 20 characters; setField leaves the rest of the row empty.
    rows[2] = std::string(minLine - 1, '1');
    rows[1] = std::string(minLine - 1, '2');
    setField(rows);
    qb::eliminate();
    EXPECT_EQ(qb::score[2], 1000) << "a group of " << minLine - 1 << " stays";
    EXPECT_EQ(qb::squares, 100);

    // This line is one square longer than the two below it, so its last 3 hangs over empty cells.
    // It still counts towards the group, because groups are sought in the field as laid, before
    // anything falls. For a minimum of 8 the score rises by 512 and the quota drops to 92.
    rows[0] = std::string(minLine, '3');
    setField(rows);
    qb::eliminate();
    EXPECT_EQ(qb::score[2], 1000 + minLine * minLine * 8);
    EXPECT_EQ(qb::squares, 100 - minLine);
    for (int i = 0; i < minLine - 1; i++) {
        EXPECT_EQ(qb::grid[i][19], 1);
        EXPECT_EQ(qb::grid[i][18], 2);
    }
    // The column of the hanging square must be empty in both places: the square was cleared, not
    // dropped to the bottom row.
    EXPECT_EQ(qb::grid[minLine - 1][19], 7);
    EXPECT_EQ(qb::grid[minLine - 1][17], 7);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MinimumSize, ::testing::Values(8, 11, 20));

// A plain TEST may share the name Chain with the parameterised fixture, since the instances of
// that one are reported under Groups/Chain.
TEST(Chain, TwentyGroupsAllScore)
{
    // Twenty columns of eight, in two alternating colours: one group each,
    // cleared one by one with nothing to settle.
    startTurn(3, 8, 400);
    setField(Picture(8, "12121212121212121212"));
    qb::eliminate();
    // Three colours keep the multiplier at 1.0, so the sum is 20 x 8 x 8 x 8 = 10240. Groups 16 to
    // 20 have no clear sound but must score all the same.
    EXPECT_EQ(qb::score[2], 1000 + 20 * 512);
    EXPECT_EQ(qb::squares, 400 - 160);
    EXPECT_EQ(qb::scoreMulti[2], 20 * 512);
    EXPECT_EQ(fieldPicture(), Picture(20, "...................."));
}

// The largest possible group: all 400 cells go into one search list, and 400 x 400 x 8 = 1280000
// points must fit the score. The quota of 50 stops at 0 instead of going negative, and one group,
// however large, counts as a single.
TEST(Chain, TheWholeFieldIsOneGroup)
{
    startTurn(4, 8, 50);
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            qb::grid[i][j] = 3;
    qb::eliminate();
    EXPECT_EQ(qb::score[2], 1000 + 400 * 400 * 8);
    EXPECT_EQ(qb::squares, 0);
    EXPECT_EQ(qb::lastScore, 400 * 400 * 8);
    EXPECT_EQ(qb::scoreSingle[2], 400 * 400 * 8);
    EXPECT_EQ(fieldPicture(), Picture(20, "...................."));
}

TEST(Chain, EveryTurnStartsAFreshChain)
{
    // The same two groups twice: the second turn's first group is back at
    // the plain multiplier and its sound count at the start.
    for (int turn = 0; turn < 2; turn++) {
        // This resets scores and records but no chain state, so eliminate itself has to begin
        // afresh. A multiplier carried over from two groups would stand at 2.0 and turn the first
        // 512 into 1024.
        startTurn(4, 8, 50);
        setField({"1111.22222", "1111.22222"});
        qb::eliminate();
        EXPECT_EQ(qb::score[2], 1000 + 512 + 1200) << "turn " << turn;
    }
    // A turn that clears nothing in between leaves the chain alone too.
    startTurn(4, 8, 50);
    setField(noGroup);
    qb::eliminate();
    EXPECT_EQ(qb::score[2], 1000);
    // The field is still the one without a group, so two fruitless calls precede the clearing one.
    // No startTurn is needed in between, as score and oldScore are both still 1000.
    qb::eliminate();
    setField(oneGroup);
    qb::eliminate();
    EXPECT_EQ(qb::score[2], 1000 + 512);
    EXPECT_EQ(qb::scoreSingle[2], 512);
}

// ---------------------------------------------------------------- records

struct RecordCase {
    const char *what;
    Picture field;
    // A value other than zero, so that a lastScore left alone can be told from one that was reset.
    int32_t lastBefore;
    // State before the turn: player 2's own best, then the game's best and the number of the
    // player who holds it. The next line has the same three for chains.
    int scoreSingle, singleScore, singlePlayer;
    int scoreMulti, multiScore, multiPlayer;
    int32_t lastAfter;
    int wantScoreSingle, wantSingleScore, wantSinglePlayer;
    int wantScoreMulti, wantMultiScore, wantMultiPlayer;
};

void PrintTo(const RecordCase &c, std::ostream *os) { *os << c.what; }

class Records : public ::testing::TestWithParam<RecordCase> {};


TEST_P(Records, MustBeBeatenNotEqualled)
{
    const RecordCase &c = GetParam();
    startTurn(4, 8, 50);
    // These must follow startTurn, which has just set them to zero.
    qb::lastScore = c.lastBefore;
    qb::scoreSingle[2] = c.scoreSingle;
    qb::singleScore = c.singleScore;
    qb::singlePlayer = c.singlePlayer;
    qb::scoreMulti[2] = c.scoreMulti;
    qb::multiScore = c.multiScore;
    qb::multiPlayer = c.multiPlayer;
    // Marks in the entries of players who are not on turn, to catch a record written under the
    // wrong index.
    qb::scoreSingle[1] = 11;
    qb::scoreMulti[3] = 33;
    setField(c.field);

    qb::eliminate();

    EXPECT_EQ(qb::lastScore, c.lastAfter);
    EXPECT_EQ(qb::scoreSingle[2], c.wantScoreSingle);
    EXPECT_EQ(qb::singleScore, c.wantSingleScore);
    EXPECT_EQ(qb::singlePlayer, c.wantSinglePlayer);
    EXPECT_EQ(qb::scoreMulti[2], c.wantScoreMulti);
    EXPECT_EQ(qb::multiScore, c.wantMultiScore);
    EXPECT_EQ(qb::multiPlayer, c.wantMultiPlayer);
    EXPECT_EQ(qb::scoreSingle[1], 11) << "other players' records stay";
    EXPECT_EQ(qb::scoreMulti[3], 33);
}

// The player's best and the game's best are compared separately, and each must be exceeded. With
// 512 scored against a game's best of 512 held by player 4, the player's own best rises from 100
// to 512 but player 4 keeps the game's record. A chain leaves the single records alone, even
// though one of its groups alone is worth 1200.
INSTANTIATE_TEST_SUITE_P(
    SingleAndMulti, Records,
    ::testing::Values(
        RecordCase{"a single group sets both single records", oneGroup, 9,
                   100, 300, 1, 0, 0, 0,
                   512, 512, 512, 2, 0, 0, 0},
        RecordCase{"a single group below the game's best", oneGroup, 9,
                   100, 600, 3, 0, 0, 0,
                   512, 512, 600, 3, 0, 0, 0},
        RecordCase{"a single group equal to the player's best", oneGroup, 9,
                   512, 512, 1, 0, 0, 0,
                   512, 512, 512, 1, 0, 0, 0},
        RecordCase{"a player's best beaten, the game's equalled", oneGroup, 9,
                   100, 512, 4, 0, 0, 0,
                   512, 512, 512, 4, 0, 0, 0},
        RecordCase{"a chain of two leaves the single records", twoGroups, 9,
                   0, 0, 0, 0, 0, 0,
                   1712, 0, 0, 0, 1712, 1712, 2},
        RecordCase{"a chain equal to the player's best multi", twoGroups, 9,
                   0, 0, 0, 1712, 1712, 3,
                   1712, 0, 0, 0, 1712, 1712, 3},
        RecordCase{"a chain below the game's best multi", twoGroups, 9,
                   0, 0, 0, 1000, 5000, 1,
                   1712, 0, 0, 0, 1712, 5000, 1},
        RecordCase{"nothing cleared changes nothing", noGroup, 77,
                   5, 6, 1, 7, 8, 3,
                   77, 5, 6, 1, 7, 8, 3}));

TEST(Records, TheTurnsPointsCountFromTheScoreBeforeTheTurn)
{
    startTurn(4, 8, 50);
    // The score stands at 1000, so clearing 512 makes lastScore 1512 - 900 = 612, and that sum is
    // what enters the record.
    qb::oldScore = 900;  // the turn had already scored 100 before settling
    setField(oneGroup);
    qb::eliminate();
    EXPECT_EQ(qb::lastScore, 612);
    EXPECT_EQ(qb::scoreSingle[2], 612);
}

TEST(Records, NothingClearedLeavesTheFieldAndTheQuota)
{
    startTurn(4, 8, 50);
    setField(noGroup);
    Picture before = fieldPicture();
    qb::eliminate();
    // Comparing the whole field also proves that the hanging square of noGroup stays where it is:
    // squares do not fall in a turn that clears nothing.
    EXPECT_EQ(fieldPicture(), before);
    EXPECT_EQ(qb::squares, 50);
    EXPECT_EQ(qb::score[2], 1000);
}

// ---------------------------------------------------------------- search

struct ShapeCase {
    const char *what;
    Picture field;
    // Column and row in the field, not in the picture: a picture of one line lies in row 19.
    int startX, startY;
    int size;
};

void PrintTo(const ShapeCase &c, std::ostream *os) { *os << c.what; }

class Search : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Search, ListsEverySquareOfTheGroupOnce)
{
    const ShapeCase &c = GetParam();
    setField(c.field);
    // Must be all zero beforehand, since the search marks here the cells it has taken and the
    // count below relies on those marks alone.
    int check[20][20] = {};
    // The lists are filled from entry 1, so a group of 400 squares needs at least 401 slots.
    int groupA[qb::groupSlots], groupB[qb::groupSlots];
    const int colour = qb::grid[c.startX][c.startY];

    int n = qb::searchGroup(c.startX, c.startY, check, groupA, groupB);

    // Stops the test on a wrong count, because the loop below would otherwise read entries the
    // search never filled.
    ASSERT_EQ(n, c.size);
    EXPECT_EQ(groupA[1], c.startX);
    EXPECT_EQ(groupB[1], c.startY);
    std::set<std::pair<int, int>> listed;
    for (int s = 1; s <= n; s++) {
        EXPECT_EQ(qb::grid[groupA[s]][groupB[s]], colour);
        listed.insert({groupA[s], groupB[s]});
    }
    // The set drops repeated pairs, so a square listed twice makes it smaller than n.
    EXPECT_EQ(int(listed.size()), n) << "no square twice";
    int marked = 0;
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            if (check[i][j]) {
                marked++;
                EXPECT_TRUE(listed.count({i, j})) << "marked but not listed: " << i << ", " << j;
            }
    // Every marked cell is in the list, and there are as many marks as listed squares, so marks
    // and list name exactly the same cells.
    EXPECT_EQ(marked, n);
}

Picture snake()
{
    // Rows 0, 2, 4 ... full, joined alternately at the right and left ends.
    Picture p;
    // The ten even rows give 200 squares and the ten odd rows one joining square each, 210 in all.
    // Rows 1, 5, 9, 13 and 17 join at the right end, the other odd rows at the left, so the search
    // has to follow one long winding path.
    for (int j = 0; j < 20; j++) {
        if (j % 2 == 0)
            p.push_back(std::string(20, '4'));
        else if (j % 4 == 1)
            p.push_back(std::string(19, '2') + "4");
        else
            p.push_back("4" + std::string(19, '2'));
    }
    return p;
}

// The expected sizes count edge neighbours only. The ring has 4 + 2 + 4 = 10 squares around its
// two 2s, and the centre of the diagonal cross is a group of 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Search,
    ::testing::Values(
        ShapeCase{"a single square", {"1"}, 0, 19, 1},
        ShapeCase{"a ring around another colour", {"1111", "1221", "1111"}, 0, 17, 10},
        ShapeCase{"branches in every direction", {"..1..", ".111.", "11211", ".111.", "..1.."}, 2, 15, 12},
        ShapeCase{"corners do not join", {"1.1", ".1.", "1.1"}, 1, 18, 1},
        ShapeCase{"a snake of 210 squares", snake(), 19, 18, 210},
        ShapeCase{"the whole field", Picture(20, "55555555555555555555"), 7, 11, 400}));

// ---------------------------------------------------------------- sounds

TEST(Sound, FiveClearSoundsInTurnForFifteenGroups)
{
    // Nothing is played and only the addresses are compared, so the contents need not be set.
    SAMPLE samples[5];
    SAMPLE *saved[5] = {qb::clear1, qb::clear2, qb::clear3, qb::clear4, qb::clear5};
    qb::clear1 = &samples[0];
    qb::clear2 = &samples[1];
    qb::clear3 = &samples[2];
    qb::clear4 = &samples[3];
    qb::clear5 = &samples[4];
    // Sounds repeat every five groups: group 6 is back at the first and group 15 takes the fifth.
    // From 16 on, and for 0, there is none.
    const std::pair<int, SAMPLE *> cases[] = {
        {1, &samples[0]}, {2, &samples[1]}, {3, &samples[2]}, {4, &samples[3]}, {5, &samples[4]},
        {6, &samples[0]}, {10, &samples[4]}, {11, &samples[0]}, {14, &samples[3]}, {15, &samples[4]},
        {16, nullptr}, {17, nullptr}, {50, nullptr}, {0, nullptr}};
    for (auto [n, want] : cases)
        EXPECT_EQ(qb::clearSample(n), want) << "group " << n;
    // The saved pointers go back because the array dies with this test, and the globals would
    // otherwise point into a dead stack frame. The checks above are EXPECT, so a failed one still
    // reaches these lines.
    qb::clear1 = saved[0];
    qb::clear2 = saved[1];
    qb::clear3 = saved[2];
    qb::clear4 = saved[3];
    qb::clear5 = saved[4];
}

}  // namespace

// The play field: the block's moves, gravity, new blocks, the loss test and
// the drawing of the field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "game/field.h"
#include "headless.h"
#include "spans.h"
#include "state/state.h"

namespace {

using Grid = int[20][20];

// A Grid parameter is really a pointer to columns of 20 ints, so this writes straight into the
// caller's array, be it a local or qb::grid itself. The value passed is mostly 7, the empty cell;
// 0 is a hole, which is not the same thing.
void fill(Grid g, int v)
{
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            g[i][j] = v;
}

// Compares with EXPECT rather than ASSERT, so one wrong move reports all the cells that differ and
// the pattern of the damage can be read from the output.
void expectGrid(const Grid want, const std::string &what)
{
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            EXPECT_EQ(qb::grid[i][j], want[i][j]) << what << ": cell (" << i << ", " << j << ")";
}

// A block with a different value in each of its cells, a hole among them.
const int blockValues[3][3] = {{1, 2, 3}, {4, 0, 5}, {6, 2, 1}};  // [column][row]

// (x, y) is the top left cell, column first. There is no bounds check: x and y may be at most 17,
// since 17 + 2 is the last index. A landed block's y of 20 must never be passed in.
void placeBlock(Grid g, int x, int y)
{
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            g[x + c][y + r] = blockValues[c][r];
}

// ---------------------------------------------------------------- moves

struct MoveCase {
    const char *what;
    void (*move)();
    // With (8, 5) the block covers columns 8 to 10 and rows 5 to 7.
    int x, y;              // the block's position before
    // Only obstacleX is tested for "none". The obstacle is written after the block, so it must lie
    // outside the block's nine cells both before and after the move.
    int obstacleX, obstacleY, obstacleValue;  // -1: none
    // A wantY of 20 stands for "landed", as no block inside the field can have that row.
    int wantX, wantY;      // position after; the block is drawn there unless landed
};

// GoogleTest finds this overload through the argument's type and uses it to name a failing case;
// otherwise it would print the struct's raw bytes.
void PrintTo(const MoveCase &c, std::ostream *os) { *os << c.what; }

// The parameterised cases run under the suite name "EdgesSquaresAndHoles/Move", so the plain
// TEST(Move, ...) further down can share the name without a fixture clash.
class Move : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Move, ShiftsTheWholeBlockOrLeavesTheFieldAlone)
{
    const MoveCase &c = GetParam();
    Grid before;
    fill(before, 7);
    placeBlock(before, c.x, c.y);
    if (c.obstacleX >= 0)
        before[c.obstacleX][c.obstacleY] = c.obstacleValue;
    // The local copy is kept as well as the field, because the expected result of a refused move
    // or a landing is exactly this starting grid.
    std::memcpy(qb::grid, before, sizeof before);
    qb::topLeftX = c.x;
    qb::topLeftY = c.y;

    c.move();

    EXPECT_EQ(qb::topLeftX, c.wantX) << c.what;
    EXPECT_EQ(qb::topLeftY, c.wantY) << c.what;
    Grid want;
    // The order of the three outcomes is refused, landed, moved. Landing needs its own branch
    // before the last one, since placeBlock with row 20 would write past the end of a column.
    if (c.wantX == c.x && c.wantY == c.y) {
        std::memcpy(want, before, sizeof want);
    } else if (c.wantY == 20) {
        std::memcpy(want, before, sizeof want);  // landed: nothing moves
    } else {
        // The expected field is built from empty, not by editing the old one, so cells the block
        // has left must be 7 again. Moving from column 8 to 7 fills columns 7 to 9 and must clear
        // column 10.
        fill(want, 7);
        placeBlock(want, c.wantX, c.wantY);
        if (c.obstacleX >= 0)
            want[c.obstacleX][c.obstacleY] = c.obstacleValue;
    }
    expectGrid(want, c.what);
}

// For a block at (8, 5) the cells that matter are column 7 on the left, column 11 on the right and
// row 8 below. An obstacle at (11, 8) touches only the corner, so the block still falls. Column
// and row 17 are the last ones a block of three fits in. The two cases with value 0 in row 0 show
// that a hole blocks sideways movement there just as a square does.
INSTANTIATE_TEST_SUITE_P(
    EdgesSquaresAndHoles, Move,
    ::testing::Values(
        MoveCase{"left into free cells", qb::keyLeft, 8, 5, -1, -1, 0, 7, 5},
        MoveCase{"left from column 1", qb::keyLeft, 1, 5, -1, -1, 0, 0, 5},
        MoveCase{"left at column 0", qb::keyLeft, 0, 5, -1, -1, 0, 0, 5},
        MoveCase{"left onto a square beside the bottom row", qb::keyLeft, 8, 5, 7, 7, 3, 8, 5},
        MoveCase{"left onto a square beside the top row", qb::keyLeft, 8, 5, 7, 5, 6, 8, 5},
        MoveCase{"left onto a hole in row 0", qb::keyLeft, 8, 0, 7, 0, 0, 8, 0},
        MoveCase{"left past a square two columns away", qb::keyLeft, 8, 5, 6, 6, 2, 7, 5},
        MoveCase{"left past a square below the side", qb::keyLeft, 8, 5, 7, 8, 2, 7, 5},
        MoveCase{"right into free cells", qb::keyRight, 8, 5, -1, -1, 0, 9, 5},
        MoveCase{"right from column 16", qb::keyRight, 16, 5, -1, -1, 0, 17, 5},
        MoveCase{"right at column 17", qb::keyRight, 17, 5, -1, -1, 0, 17, 5},
        MoveCase{"right onto a square beside the middle row", qb::keyRight, 8, 5, 11, 6, 4, 8, 5},
        MoveCase{"right onto a hole in row 0", qb::keyRight, 8, 0, 11, 0, 0, 8, 0},
        MoveCase{"right past a square above the side", qb::keyRight, 8, 5, 11, 4, 4, 9, 5},
        MoveCase{"down into free cells", qb::keyDown, 8, 0, -1, -1, 0, 8, 1},
        MoveCase{"down from row 16 to the bottom", qb::keyDown, 3, 16, -1, -1, 0, 3, 17},
        MoveCase{"down at the bottom lands", qb::keyDown, 3, 17, -1, -1, 0, 3, 20},
        MoveCase{"down onto a square lands", qb::keyDown, 8, 5, 10, 8, 1, 8, 20},
        MoveCase{"down onto a square under the left column lands", qb::keyDown, 0, 5, 0, 8, 5, 0, 20},
        MoveCase{"down past a square beside the corner", qb::keyDown, 8, 5, 11, 8, 1, 8, 6},
        MoveCase{"down at the right edge", qb::keyDown, 17, 10, -1, -1, 0, 17, 11}));

TEST(Move, AColumnOfHolesStillBlocksTheWay)
{
    // The whole 3x3 area moves, holes included, so a block whose left column
    // is all holes cannot slide onto the square beside it ...
    fill(qb::grid, 7);
    for (int r = 5; r < 8; r++) {
        qb::grid[8][r] = 0;
        qb::grid[9][r] = 1;
        qb::grid[10][r] = 2;
    }
    // Beside the middle row of the block, next to a cell that is itself a hole.
    qb::grid[7][6] = 3;
    Grid before;
    // Taken after the obstacle is set, so the comparison also proves that the obstacle survives
    // the refused move.
    std::memcpy(before, qb::grid, sizeof before);
    qb::topLeftX = 8;
    qb::topLeftY = 5;
    qb::keyLeft();
    EXPECT_EQ(qb::topLeftX, 8);
    expectGrid(before, "left onto a square");

    // ... and when it can move, the holes move with it.
    qb::grid[7][6] = 7;
    qb::keyLeft();
    EXPECT_EQ(qb::topLeftX, 7);
    for (int r = 5; r < 8; r++) {
        EXPECT_EQ(qb::grid[7][r], 0);
        EXPECT_EQ(qb::grid[8][r], 1);
        EXPECT_EQ(qb::grid[9][r], 2);
        // The column the block has left must become empty, not keep a copy of the old right-hand
        // column of 2s.
        EXPECT_EQ(qb::grid[10][r], 7);
    }
}

// ---------------------------------------------------------------- spin

// Ring cells (c, r) in anticlockwise order: a value moves from each cell to
// the one before it in this list.
const int ring[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}};

class Spin : public ::testing::TestWithParam<int> {};

// Fills the ring with 10 to 17 and follows each value through the list, while the centre, one
// neighbour and the block's position must not change.
TEST_P(Spin, TurnsTheRingAnticlockwiseAndKeepsTheCentre)
{
    const int spins = GetParam();
    const int x = 4, y = 9;
    fill(qb::grid, 7);
    // Distinct values, so every cell can be traced.
    for (int k = 0; k < 8; k++)
        qb::grid[x + ring[k][0]][y + ring[k][1]] = 10 + k;
    // Outside the range 10 to 17, so a ring value that strayed into the centre could not be
    // mistaken for it.
    qb::grid[x + 1][y + 1] = 42;
    qb::grid[x - 1][y] = 3;  // a neighbour that must not take part
    qb::topLeftX = x;
    qb::topLeftY = y;

    for (int s = 0; s < spins; s++)
        qb::keyUp();

    // Top left takes top middle, middle left takes top left: along the list,
    // the value of cell k ends in cell k + spins.
    for (int k = 0; k < 8; k++) {
        // The remainder closes the ring: after one spin the value of cell 7, top middle, is in
        // cell 0, top left, and that of cell 0 is in cell 1 below it. After two spins top left has
        // reached cell 2, bottom left, a quarter turn.
        int to = (k + spins) % 8;
        EXPECT_EQ(qb::grid[x + ring[to][0]][y + ring[to][1]], 10 + k) << spins << " spins, value of ring cell " << k;
    }
    EXPECT_EQ(qb::grid[x + 1][y + 1], 42);
    EXPECT_EQ(qb::grid[x - 1][y], 3);
    EXPECT_EQ(qb::topLeftX, x);
    EXPECT_EQ(qb::topLeftY, y);
}

// One spin is the basic step, two make a quarter turn, and eight bring each value back to where it
// began.
INSTANTIATE_TEST_SUITE_P(OnceTwiceEightTimes, Spin, ::testing::Values(1, 2, 8));

// States the direction in plain coordinates, without the ring table, so a mistake in that table
// cannot hide a spin the wrong way round.
TEST(Spin, OneStepMovesTopMiddleToTopLeft)
{
    fill(qb::grid, 7);
    qb::grid[1][0] = 5;  // top middle of a block at (0, 0)
    qb::grid[0][0] = 1;  // top left
    qb::topLeftX = 0;
    qb::topLeftY = 0;
    qb::keyUp();
    EXPECT_EQ(qb::grid[0][0], 5);
    EXPECT_EQ(qb::grid[0][1], 1);  // top left went down the left side
    // Top middle is refilled from top right, which was empty here.
    EXPECT_EQ(qb::grid[1][0], 7);
}

// ---------------------------------------------------------------- gravity

// A column written from row 0 (top) to row 19 (bottom); '.' is empty.
void setColumn(int i, const char *rows)
{
    // Reads exactly 20 characters, so a shorter string would be read past its end. '0' makes a
    // hole, not an empty cell.
    for (int j = 0; j < 20; j++)
        qb::grid[i][j] = rows[j] == '.' ? 7 : rows[j] - '0';
}

// The inverse of setColumn, so failures print as readable columns. It shows an empty cell as '.',
// which means a '7' never appears in the result.
std::string column(int i)
{
    std::string s;
    for (int j = 0; j < 20; j++)
        s += qb::grid[i][j] == 7 ? '.' : char('0' + qb::grid[i][j]);
    return s;
}

struct ColumnCase {
    const char *what;
    const char *before;
    const char *after;
};

void PrintTo(const ColumnCase &c, std::ostream *os) { *os << c.what; }

class Gravity : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(Gravity, SettlesEachColumnOnItsOwn)
{
    const ColumnCase &c = GetParam();
    // The same column at both edges, with neighbours that must stay as they are.
    fill(qb::grid, 7);
    setColumn(0, c.before);
    setColumn(19, c.before);
    // Ten squares with gaps between them: they must end in the bottom ten rows in the same order,
    // whatever columns 0 and 19 hold.
    setColumn(1, "1.2.3.4.5.6.1.2.3.4.");
    // All holes, so this column must end up empty, its top cell included.
    setColumn(18, "00000000000000000000");
    qb::cycle();
    EXPECT_EQ(column(0), c.after) << c.what;
    EXPECT_EQ(column(19), c.after) << c.what;
    EXPECT_EQ(column(1), "..........1234561234");
    EXPECT_EQ(column(18), "....................");
}

// A hole in row 0 stays only when rows 1 to 19 are all squares, because then nothing below it
// gives way. In "0123456123456123456." the one gap at the bottom pulls the column down, the hole
// comes to row 1 and is removed too, and the 18 squares end below two empty cells.
INSTANTIATE_TEST_SUITE_P(
    CraftedColumns, Gravity,
    ::testing::Values(
        ColumnCase{"empty", "....................", "...................."},
        ColumnCase{"settled", "...............12345", "...............12345"},
        ColumnCase{"holes and gaps between squares", "..1023.4..0.5.......", "...............12345"},
        ColumnCase{"a landed block of holes", "000.................", "...................."},
        ColumnCase{"holes under a landed block", "123000..............", ".................123"},
        ColumnCase{"one square on the top row", "6...................", "...................6"},
        ColumnCase{"a hole on top of a full column stays", "01234561234561234561", "01234561234561234561"},
        ColumnCase{"a hole on top of a column with a gap falls away", "0123456123456123456.", "..123456123456123456"},
        ColumnCase{"a hole on top of a column with a hole in it falls away", "01234561234560234561", "..123456123456234561"},
        ColumnCase{"a square on top of a column with a hole in it drops", "31234561234560234561", ".3123456123456234561"},
        ColumnCase{"a full column", "12345612345612345612", "12345612345612345612"}));

// The settling done the slow way: every row from the bottom up to row 1,
// twenty looks at each; an empty cell or a hole lets everything above it
// down one row.
void slowCycle(Grid g)
{
    // Row 0 is never looked at itself, which is why a hole there can stay. The looks are capped at
    // 20 since an empty cell with nothing above it would be refilled with empties for ever; at
    // most 19 cells lie above any row, so 20 are enough.
    for (int i = 0; i < 20; i++)
        for (int j = 19; j >= 1; j--)
            for (int look = 0; look < 20; look++)
                if (g[i][j] == 7 || g[i][j] == 0) {
                    // Must run from row j upwards, so each cell is read before it is overwritten;
                    // the other way round would smear row 0 over the whole column.
                    for (int k = j; k >= 1; k--)
                        g[i][k] = g[i][k - 1];
                    g[i][0] = 7;
                }
}

TEST(Gravity, MatchesRowByRowSettlingOnRandomFields)
{
    // A fixed seed makes the 500 fields the same on each run, so a reported field number can be
    // reproduced.
    srandom(4711);
    for (int field = 0; field < 500; field++) {
        Grid g;
        // Runs from 1 to 8, so empties and holes each take from one cell in 4 down to one in 11,
        // and the rest are squares.
        const int emptyOdds = 1 + field % 8;  // from sparse to nearly full fields
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 20; j++) {
                int r = random() % (emptyOdds + 3);
                g[i][j] = r == 0 ? 7 : r == 1 ? 0 : 1 + random() % 6;
            }
        // Random filling would rarely give 19 squares in a row, so every fifth field gets such a
        // column. Row 0 keeps its random value, which brings up the case of a hole on a full
        // column.
        if (field % 5 == 0)
            for (int j = 1; j < 20; j++)
                g[field % 20][j] = 1 + j % 6;  // a full column under the top row
        // The field must get its copy before slowCycle changes g in place.
        std::memcpy(qb::grid, g, sizeof g);
        slowCycle(g);
        qb::cycle();
        // Stops at the first mismatch. Comparing bytes is exact here, as an array of ints has no
        // padding.
        ASSERT_EQ(std::memcmp(qb::grid, g, sizeof g), 0) << "field " << field;
    }
}

// ---------------------------------------------------------------- new blocks

class NewBlock : public ::testing::TestWithParam<int> {};

TEST_P(NewBlock, HoldsAtMostThreeValuesOfTheRoundsColours)
{
    qb::colNum = GetParam();
    std::set<int> seen;
    // Each seed gives one block on an empty field; the values are collected per block for the
    // limit of three, and over all seeds for coverage.
    for (unsigned seed = 1; seed <= 2000; seed++) {
        srandom(seed);
        fill(qb::grid, 7);
        qb::pickColors();
        std::set<int> values;
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 20; j++) {
                int v = qb::grid[i][j];
                if (i >= 8 && i <= 10 && j <= 2) {
                    ASSERT_GE(v, 0) << "seed " << seed;
                    // Also catches a cell that was never written: it would still be 7, above the
                    // largest colour number of 6.
                    ASSERT_LE(v, qb::colNum) << "seed " << seed;
                    values.insert(v);
                } else {
                    ASSERT_EQ(v, 7) << "seed " << seed << " wrote outside the spawn area";
                }
            }
        ASSERT_LE(values.size(), 3u) << "seed " << seed;
        seen.insert(values.begin(), values.end());
    }
    // With 3 colours the set must be 0, 1, 2 and 3, hence the one extra for the hole.
    EXPECT_EQ(seen.size(), size_t(qb::colNum + 1)) << "every colour and the hole turn up";
}

INSTANTIATE_TEST_SUITE_P(ThreeToSixColours, NewBlock, ::testing::Values(3, 4, 5, 6));

// Pins down the order and number of random() calls, not just the range of the results, so a change
// that draws an extra number fails even if its blocks look right.
TEST(NewBlock, DrawsFromTheSeededGeneratorCellByCell)
{
    // The same stream read by hand: a hole on a multiple of four, else a
    // second number picks the colour; a fourth value is thrown away with
    // both of its numbers.
    qb::colNum = 5;
    for (unsigned seed : {7u, 99u, 12345u}) {
        srandom(seed);
        int want[3][3];
        std::set<int> used;
        for (int n = 0; n < 9; n++) {
            int v;
            // The limit works by drawing again: once 0, 2 and 5 are in use, a drawn 3 is dropped
            // and the loop goes on until one of those three comes up.
            do {
                long a = random();
                // A hole uses up one number and a colour two, so the second call must stay in its
                // own branch or the streams drift apart.
                v = a % 4 == 0 ? 0 : int(random() % 5) + 1;
            } while (used.size() == 3 && !used.count(v));
            used.insert(v);
            // Cells are filled column by column: n = 5 is column 1, row 2.
            want[n / 3][n % 3] = v;
        }
        // Rewinds the generator, so pickColors reads the same numbers that were just used by hand.
        srandom(seed);
        fill(qb::grid, 7);
        qb::pickColors();
        for (int c = 0; c < 3; c++)
            for (int r = 0; r < 3; r++)
                EXPECT_EQ(qb::grid[8 + c][r], want[c][r]) << "seed " << seed << " column " << 8 + c << " row " << r;
    }
}

// ---------------------------------------------------------------- loss test

struct LoseCase {
    int x, y, value, round;
    // 0 is out of the game, 2 is the bonus round over, and 1 is unchanged.
    int want;  // inGame[player] afterwards, from 1
};

class Lose : public ::testing::TestWithParam<LoseCase> {};

TEST_P(Lose, AnythingInTheSpawnAreaEndsTheGameOrTheBonusRound)
{
    const LoseCase &c = GetParam();
    fill(qb::grid, 7);
    qb::grid[c.x][c.y] = c.value;
    qb::round = c.round;
    qb::player = 3;
    // The players on both sides are set too, to show that only the current player's entry is
    // touched.
    qb::inGame[2] = qb::inGame[3] = qb::inGame[4] = 1;
    qb::checkForLose();
    EXPECT_EQ(qb::inGame[3], c.want) << "cell (" << c.x << ", " << c.y << ") = " << c.value << ", round " << c.round;
    EXPECT_EQ(qb::inGame[2], 1);
    EXPECT_EQ(qb::inGame[4], 1);
}

// The area is columns 8 to 10, rows 0 to 2. Cells (7, 0), (11, 1) and (9, 3) lie just outside it
// and must not count, and the last case writes the empty value 7 inside it, which is no loss.
INSTANTIATE_TEST_SUITE_P(
    SpawnArea, Lose,
    ::testing::Values(LoseCase{8, 0, 1, 1, 0}, LoseCase{10, 2, 6, 2, 0}, LoseCase{9, 1, 3, 3, 0},
                      LoseCase{8, 2, 0, 1, 0},   // a hole counts
                      LoseCase{10, 0, 2, 4, 2},  // the bonus round only ends
                      LoseCase{9, 0, 0, 4, 2},
                      LoseCase{7, 0, 1, 1, 1}, LoseCase{11, 1, 1, 1, 1}, LoseCase{9, 3, 1, 1, 1},
                      LoseCase{9, 19, 1, 4, 1}, LoseCase{8, 0, 7, 1, 1}));

// ---------------------------------------------------------------- drawing

TEST(Draw, EveryCellInItsPlaceAndColour)
{
    qbtest::headless();
    // Both bitmaps start in a marker colour, so pixels that drawing never touched can be
    // recognised afterwards.
    clear_to_color(qb::back, 250);
    clear_to_color(screen, 250);
    // Yields all the values 0 to 7, with different neighbours along columns and rows, so swapped
    // coordinates or a shift by one cell would show.
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            qb::grid[i][j] = (i + 2 * j) % 8;
    qb::squares = 0;
    qb::round = 1;
    qb::screenDraw();

    for (int i = 0; i < 20; i++)
        for (int j = 3; j < 20; j++) {  // rows 0-2 lie under the count
            int v = qb::grid[i][j];
            // Cells are 20 pixels wide from 41, so the last one covers 421 to 440. That is why 40
            // and 441 are checked below as the first pixels outside.
            int x = 41 + 20 * i, y = 41 + 20 * j;
            if (v == 0 || v == 7) {
                for (int dx : {0, 10, 19})
                    for (int dy : {0, 10, 19})
                        ASSERT_EQ(qbtest::at(qb::back, x + dx, y + dy), qb::color[v]) << "flat cell " << i << ", " << j;
            } else {
                ASSERT_EQ(qbtest::at(qb::back, x, y), 0) << "outline of " << i << ", " << j;
                ASSERT_EQ(qbtest::at(qb::back, x + 19, y + 19), 0) << "outline of " << i << ", " << j;
                ASSERT_EQ(qbtest::at(qb::back, x + 10, y + 10), qb::color[v]) << "face of " << i << ", " << j;
                ASSERT_EQ(qbtest::at(qb::back, x + 1, y + 10), qb::color[v] + 6) << "light edge of " << i << ", " << j;
            }
        }
    // Nothing outside the cells, and the screen shows what back holds.
    EXPECT_EQ(qbtest::at(qb::back, 40, 200), 250);
    EXPECT_EQ(qbtest::at(qb::back, 441, 200), 250);
    EXPECT_EQ(qbtest::at(qb::back, 200, 441), 250);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7)
            ASSERT_EQ(qbtest::at(screen, x, y), qbtest::at(qb::back, x, y)) << "screen at " << x << ", " << y;
}

TEST(Draw, TheCountEndsAt438WhateverItsWidth)
{
    qbtest::headless();
    const int h = text_height(qb::gameFont(2));
    qbtest::Span spans[3];
    // All three end in 5, so the last digit has the same shape and the right edges can be compared
    // exactly.
    const int counts[3] = {5, 45, 12345};
    for (int n = 0; n < 3; n++) {
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 20; j++)
                qb::grid[i][j] = 7;
        // Wipes the previous count away, since leftover digits would widen the next span.
        clear_to_color(qb::back, 250);
        qb::squares = counts[n];
        qb::round = 2;
        qb::screenDraw();
        spans[n] = qbtest::spanOf(qb::back, 215, 41, 0, 639, 479);
        ASSERT_TRUE(spans[n].found()) << "count " << counts[n] << " drawn";
        EXPECT_LE(spans[n].right, 438);
        EXPECT_GE(spans[n].top, 40);
        EXPECT_LT(spans[n].bottom, 40 + h);
    }
    // The same last digit ends at the same place; more digits reach further left.
    EXPECT_EQ(spans[0].right, spans[1].right);
    EXPECT_EQ(spans[0].right, spans[2].right);
    EXPECT_LT(spans[2].left, spans[1].left);
    EXPECT_LT(spans[1].left, spans[0].left);
    // Zero is shown when the quota is met.
    qb::squares = 0;
    qb::screenDraw();
    EXPECT_TRUE(qbtest::spanOf(qb::back, 215, 41, 40, 639, 40 + h - 1).found());
}

TEST(Draw, BonusIsLabelledOnlyInRoundFour)
{
    qbtest::headless();
    const int h = text_height(qb::gameFont(2));
    for (int r = 1; r <= 4; r++) {
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 20; j++)
                qb::grid[i][j] = 7;
        clear_to_color(qb::back, 250);
        qb::squares = 1;
        qb::round = r;
        qb::screenDraw();
        qbtest::Span span = qbtest::spanOf(qb::back, 35, 0, 0, 639, 479);
        if (r == 4) {
            EXPECT_GE(span.left, 45);
            // The label may start a little right of 45 because a glyph can have blank pixels on
            // its left, but by less than the width of the B.
            EXPECT_LT(span.left, 45 + text_length(qb::gameFont(2), "B"));
            // Reaching past the width of "BONU" shows that the last letter was drawn too.
            EXPECT_GE(span.right, 45 + text_length(qb::gameFont(2), "BONU"));
            EXPECT_GE(span.top, 40);
            EXPECT_LT(span.bottom, 40 + h);
        } else {
            EXPECT_FALSE(span.found()) << "round " << r;
        }
    }
}

// The cells cover 41 to 440, while the painted area runs from 40 to 440, so its extra pixel is on
// the left and top. The pixels at 39 and 441 must keep the marker colour.
TEST(Wipe, EmptiesEveryCellAndPaintsTheFieldOnePixelLarger)
{
    qbtest::headless();
    clear_to_color(qb::back, 250);
    clear_to_color(screen, 250);
    fill(qb::grid, 3);
    qb::wipeScreen();
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            ASSERT_EQ(qb::grid[i][j], 7);
    EXPECT_EQ(qbtest::at(qb::back, 40, 40), 72);
    EXPECT_EQ(qbtest::at(qb::back, 440, 440), 72);
    EXPECT_EQ(qbtest::at(qb::back, 240, 240), 72);
    EXPECT_EQ(qbtest::at(qb::back, 39, 240), 250);
    EXPECT_EQ(qbtest::at(qb::back, 441, 240), 250);
    EXPECT_EQ(qbtest::at(qb::back, 240, 441), 250);
    // The wipe paints only the back bitmap, so the visible screen still has its marker colour.
    EXPECT_EQ(qbtest::at(screen, 240, 240), 250) << "not shown";
}

}  // namespace

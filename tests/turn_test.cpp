// One player's round: the end of a turn, the bonus records, the falling
// block against the tick counter, the input table and the pause.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/turn.h"
#include "headless.h"
#include "held_input.h"
#include "scripted_random.h"
#include "state/state.h"

// What the game plays and how long it waits, in order: this program's own
// play_sample and rest stand in for the library's (without a timer the
// library's rest returns at once too).
std::string heard;

namespace {

const char *sampleName(const SAMPLE *spl)
{
    return spl == qb::drop ? "drop" : spl == qb::spin ? "spin" : spl == qb::pause1 ? "pause" : "other";
}

void note(const std::string &what) { heard += (heard.empty() ? "" : ", ") + what; }

// The game's samples as stand-ins of their own, so that they are played.
void standInSamples()
{
    for (SAMPLE **s : {&qb::drop, &qb::spin, &qb::pause1})
        if (!*s)
            *s = create_sample(8, 0, 11025, 16);
}

}  // namespace

extern "C" int play_sample(const SAMPLE *spl, int vol, int pan, int freq, int loop)
{
    note(std::string(sampleName(spl)) + " " + std::to_string(vol) + " " + std::to_string(pan) + " " +
         std::to_string(freq) + (loop ? " loop" : ""));
    return 0;
}

// Set, the waits take their time too, for a test that races the game's loop.
bool restForReal = false;

extern "C" void rest(unsigned int ms)
{
    note("rest " + std::to_string(ms));
    if (restForReal)
        qbtest::sleepMs(ms);
}

namespace {

void emptyField()
{
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            qb::grid[i][j] = 7;
}

void roundOf(int round, int squares)
{
    qb::player = 1;
    qb::inGame[1] = 1;
    qb::round = round;
    qb::colNum = round + 2;
    qb::minLine = 8;
    qb::squares = squares;
    qb::score[1] = 0;
    qb::startBonus = 0;
    qb::scoreBonus[1] = 0;
    qb::bonusScore = 0;
    qb::bonusPlayer = 0;
    qb::playerContinue = 1;
}

// ---------------------------------------------------------------- a turn

// Column 9 filled to the top in two alternating colours (no group), and a
// group of eight in colour 3 at the bottom left that clears for 512.
void topFilledAndAGroupOfEight()
{
    emptyField();
    for (int j = 0; j < 20; j++)
        qb::grid[9][j] = 1 + j % 2;
    for (int i = 0; i < 2; i++)
        for (int j = 16; j < 20; j++)
            qb::grid[i][j] = 3;
}

struct EndCase {
    const char *what;
    int round, squares;
    int wantInGame, wantSquares, wantScoreBonus;
};

void PrintTo(const EndCase &c, std::ostream *os) { *os << c.what; }

class TurnEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(TurnEnd, TheQuotaAndTheBonusRoundWinOverAFilledTop)
{
    qbtest::headless();
    qbtest::releaseAll();
    const EndCase &c = GetParam();
    roundOf(c.round, c.squares);
    topFilledAndAGroupOfEight();

    qbtest::Watchdog guard(10000);  // held input ends it, or the test fails
    EXPECT_EQ(qb::turnLoop(49), qb::landed);
    guard.finished();

    EXPECT_EQ(qb::playerContinue, 0);
    EXPECT_EQ(qb::inGame[1], c.wantInGame);
    EXPECT_EQ(qb::score[1], 512);
    EXPECT_EQ(qb::squares, c.wantSquares);
    EXPECT_EQ(qb::scoreBonus[1], c.wantScoreBonus);
    EXPECT_EQ(qb::bonusScore, c.wantScoreBonus);
    EXPECT_EQ(qb::bonusPlayer, c.wantScoreBonus ? 1 : 0);
    EXPECT_EQ(qb::grid[9][0], 1) << "a turn that ends the round places no block";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TurnEnd,
    ::testing::Values(EndCase{"quota met as the top fills: no loss", 1, 5, 1, 0, 0},
                      EndCase{"top filled, quota open: out", 1, 100, 0, 92, 0},
                      EndCase{"bonus round ended by the top", 4, 100, 1, 92, 512},
                      EndCase{"bonus quota met", 4, 8, 1, 0, 512}));

// Latin-square blocks (columns 1 2 3 / 2 3 1 / 3 1 2) never touch their own
// colour, however they stack: six of them fill the well under the spawn area.
std::vector<long> latinBlocks()
{
    return {1, 0, 1, 1, 1, 2, 1, 1, 1, 2, 1, 0, 1, 2, 1, 0, 1, 1};
}

TEST(TurnLoop, DownHeldLandsBlockAfterBlockUntilTheTopFills)
{
    qbtest::headless();
    qbtest::releaseAll();
    qbtest::scriptRandom([](int) { return latinBlocks(); });
    srandom(1);
    roundOf(1, 100);
    emptyField();
    key[KEY_DOWN] = 1;

    qbtest::Watchdog guard(10000);  // held input ends it, or the test fails
    EXPECT_EQ(qb::turnLoop(49), qb::landed);
    guard.finished();
    qbtest::releaseAll();

    EXPECT_EQ(qb::inGame[1], 0);
    EXPECT_EQ(qb::playerContinue, 0);
    EXPECT_EQ(qb::score[1], 0);
    for (int j = 2; j < 20; j++)
        for (int i = 8; i < 11; i++)
            EXPECT_EQ(qb::grid[i][j], 1 + (i - 8 + j - 2) % 3) << "column " << i << " row " << j;
    EXPECT_EQ(qb::grid[9][1], 7) << "no seventh block";
}

// ---------------------------------------------------------------- bonus records

struct BonusCase {
    const char *what;
    int gain, playerBest, gameBest, gameHolder;
    int wantPlayerBest, wantGameBest, wantHolder;
    bool redrawn;
};

void PrintTo(const BonusCase &c, std::ostream *os) { *os << c.what; }

class BonusRecord : public ::testing::TestWithParam<BonusCase> {};

TEST_P(BonusRecord, OnlyABeatenRecordMovesAndOnlyThePlayersBestRedraws)
{
    qbtest::headless();
    const BonusCase &c = GetParam();
    qb::multi = 2;
    qb::player = 1;
    qb::startBonus = 1000;
    qb::score[1] = 1000 + c.gain;
    qb::scoreBonus[1] = c.playerBest;
    qb::bonusScore = c.gameBest;
    qb::bonusPlayer = c.gameHolder;
    clear_to_color(qb::scoreBox, 17);
    rectfill(qb::back, 464, 33, 608, 446, 250);

    qb::bonusRecord();

    EXPECT_EQ(qb::scoreBonus[1], c.wantPlayerBest);
    EXPECT_EQ(qb::bonusScore, c.wantGameBest);
    EXPECT_EQ(qb::bonusPlayer, c.wantHolder);
    EXPECT_EQ(qbtest::at(qb::back, 466, 444) != 250, c.redrawn) << "score panel";
}

INSTANTIATE_TEST_SUITE_P(
    Gains, BonusRecord,
    ::testing::Values(BonusCase{"equal to the player's best", 500, 500, 800, 2, 500, 800, 2, false},
                      BonusCase{"above the player's, equal to the game's", 500, 300, 500, 2, 500, 500, 2,
                                true},
                      BonusCase{"above both", 500, 300, 400, 2, 500, 500, 1, true},
                      BonusCase{"nothing gained", 0, 0, 0, 0, 0, 0, 0, false}));

// ---------------------------------------------------------------- the drop loop

// A block of one colour at (5, 5) with a different top-left square, so a
// spin shows; nothing else on the field.
void blockAt(int x, int y)
{
    emptyField();
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            qb::grid[x + c][y + r] = 2;
    qb::grid[x][y] = 1;
    qb::topLeftX = x;
    qb::topLeftY = y;
}

struct TimingCase {
    const char *what;
    int gameTime, ticks;  // ynew - yold before the pass
    int passes;           // passes with the tick counter standing still
    int wantRows;
};

void PrintTo(const TimingCase &c, std::ostream *os) { *os << c.what; }

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, FallsOneRowOnceTheIntervalHasGoneBy)
{
    qbtest::headless();
    qbtest::releaseAll();
    const TimingCase &c = GetParam();
    blockAt(5, 0);
    qb::yold = 70000;
    qb::ynew = 70000 + c.ticks;

    for (int pass = 0; pass < c.passes; pass++)
        EXPECT_EQ(qb::dropPass(c.gameTime), qb::falling);

    EXPECT_EQ(qb::topLeftY, c.wantRows);
    EXPECT_EQ(qb::yold, c.wantRows ? 70000 + c.ticks : 70000) << "yold follows a fall only";
    EXPECT_EQ(qb::grid[5][c.wantRows], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, Timing,
    ::testing::Values(TimingCase{"49 ticks of 49: no fall", 49, 49, 1, 0},
                      TimingCase{"50 ticks of 49: one row", 49, 50, 1, 1},
                      TimingCase{"one row a pass at most", 49, 50, 3, 1},
                      TimingCase{"after a long pause one row only", 49, 100000, 3, 1},
                      TimingCase{"interval 0 needs a tick", 0, 0, 2, 0},
                      TimingCase{"interval 0, one tick", 0, 1, 2, 1},
                      TimingCase{"interval below 0: every pass", -1, 0, 3, 3}));

struct InputCase {
    const char *what;
    void (*hold)();
    int x;  // the block's column before
    int wantX, wantY;
    bool spun;
    std::string sounds;  // what the pass plays and waits, in order
};

void PrintTo(const InputCase &c, std::ostream *os) { *os << c.what; }

class Input : public ::testing::TestWithParam<InputCase> {};

TEST_P(Input, TheHighestHeldInputMovesTheBlock)
{
    qbtest::headless();
    qbtest::releaseAll();
    const InputCase &c = GetParam();
    blockAt(c.x, 5);
    qb::yold = qb::ynew = 0;
    standInSamples();
    c.hold();

    heard.clear();
    EXPECT_EQ(qb::dropPass(49), qb::falling);
    qbtest::releaseAll();
    EXPECT_EQ(heard, c.sounds);

    EXPECT_EQ(qb::topLeftX, c.wantX);
    EXPECT_EQ(qb::topLeftY, c.wantY);
    // Spun once, the top-left square moves one place down the left column.
    EXPECT_EQ(qb::grid[c.wantX][c.wantY + (c.spun ? 1 : 0)], 1);
}

// Down: the drop sound low and a short wait; a spin its own sound; a side
// step the drop sound higher, also when the block cannot move.
const std::string down = "drop 30 125 1000, rest 50";
const std::string spun = "spin 125 125 2000, rest 100";
const std::string side = "drop 30 125 1500, rest 100";

// Enter: a wait, then the pause, its ten strips down and back up with a
// sound each, a last wait.
std::string pauseSounds()
{
    std::string s = "rest 100";
    for (int strip = 0; strip < 20; strip++)
        s += ", pause 220 125 1200, rest 100";
    return s + ", rest 100";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Input,
    ::testing::Values(
        InputCase{"nothing held", [] {}, 5, 5, 5, false, ""},
        InputCase{"Down and Left: down", [] { key[KEY_DOWN] = key[KEY_LEFT] = 1; }, 5, 5, 6, false,
                  down},
        InputCase{"joystick down and up: down",
                  [] { joy[0].stick[0].axis[1].d2 = joy[0].stick[0].axis[1].d1 = 1; }, 5, 5, 6,
                  false, down},
        InputCase{"Up and Right: spin", [] { key[KEY_UP] = key[KEY_RIGHT] = 1; }, 5, 5, 5, true,
                  spun},
        InputCase{"joystick button 1: spin", [] { joy[0].button[0].b = 1; }, 5, 5, 5, true, spun},
        InputCase{"joystick up: spin", [] { joy[0].stick[0].axis[1].d1 = 1; }, 5, 5, 5, true, spun},
        InputCase{"left button and Right: spin", [] { mouse_b = 1, key[KEY_RIGHT] = 1; }, 5, 5, 5,
                  true, spun},
        InputCase{"Right and Left: right", [] { key[KEY_RIGHT] = key[KEY_LEFT] = 1; }, 5, 6, 5,
                  false, side},
        InputCase{"joystick right", [] { joy[0].stick[0].axis[0].d2 = 1; }, 5, 6, 5, false, side},
        InputCase{"Left", [] { key[KEY_LEFT] = 1; }, 5, 4, 5, false, side},
        InputCase{"joystick left", [] { joy[0].stick[0].axis[0].d1 = 1; }, 5, 4, 5, false, side},
        InputCase{"Left at the edge", [] { key[KEY_LEFT] = 1; }, 0, 0, 5, false, side},
        InputCase{"Right at the edge", [] { key[KEY_RIGHT] = 1; }, 17, 17, 5, false, side},
        InputCase{"Left and Enter: left", [] { key[KEY_LEFT] = key[KEY_ENTER] = 1; }, 5, 4, 5,
                  false, side},
        InputCase{"Enter and Esc: the pause, not the end",
                  [] { key[KEY_ENTER] = key[KEY_ESC] = 1; }, 5, 5, 5, false, pauseSounds()},
        InputCase{"Down and Esc: down", [] { key[KEY_DOWN] = key[KEY_ESC] = 1; }, 5, 5, 6,
                  false, down}));

TEST(DropLoop, EscFadesOutAndAbandons)
{
    qbtest::headless();
    qbtest::releaseAll();
    set_palette(qb::the_palette);
    blockAt(5, 5);
    key[KEY_ESC] = 1;

    qbtest::Watchdog guard(10000);  // held input ends it, or the test fails
    EXPECT_EQ(qb::dropLoop(49), qb::abandoned);
    guard.finished();
    qbtest::releaseAll();

    PALETTE now;
    get_palette(now);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(now[i].r + now[i].g + now[i].b, 0) << "palette entry " << i;
    EXPECT_EQ(qb::topLeftY, 5);
}

TEST(DropLoop, ABlockOnTheFloorHasLandedWhateverIsHeld)
{
    qbtest::headless();
    qbtest::releaseAll();
    blockAt(5, 17);
    key[KEY_LEFT] = 1;
    EXPECT_EQ(qb::dropPass(49), qb::landed);
    qbtest::releaseAll();
    EXPECT_EQ(qb::topLeftX, 5);
}

// The block at (5, 14), resting on three squares in row 17.
void blockOnSquares()
{
    blockAt(5, 14);
    for (int i = 5; i < 8; i++)
        qb::grid[i][17] = 3;
    qb::yold = qb::ynew = 0;
}

TEST(DropLoop, ABlockOnSquaresSlidesOffAndFallsOn)
{
    qbtest::headless();
    qbtest::releaseAll();
    blockOnSquares();

    key[KEY_RIGHT] = 1;
    for (int pass = 0; pass < 3; pass++)
        ASSERT_EQ(qb::dropPass(49), qb::falling);
    qbtest::releaseAll();
    EXPECT_EQ(qb::topLeftX, 8);

    qb::ynew = 50;
    EXPECT_EQ(qb::dropPass(49), qb::falling);
    EXPECT_EQ(qb::topLeftY, 15);

    key[KEY_DOWN] = 1;
    qbtest::Watchdog guard(10000);  // held input ends it, or the test fails
    EXPECT_EQ(qb::dropLoop(49), qb::landed);
    guard.finished();
    qbtest::releaseAll();
    EXPECT_EQ(qb::topLeftY, 17);
    EXPECT_EQ(qb::grid[8][17], 1);
}

TEST(DropLoop, ABlockOnSquaresLandsAtTheNextMoveDown)
{
    qbtest::headless();
    qbtest::releaseAll();
    blockOnSquares();

    EXPECT_EQ(qb::dropPass(49), qb::falling) << "resting is not landing";
    qb::ynew = 50;
    EXPECT_EQ(qb::dropPass(49), qb::landed);
    EXPECT_EQ(qb::topLeftY, 20);
}

// Nothing held and no fall due: the loop waits without drawing the
// unchanged field again and again; a move is drawn by the very next pass,
// without waiting for a fall; the next fall ends the wait.
TEST(DropLoop, WaitsWithoutRedrawingWhileNothingIsHeldAndShowsEveryMoveAtOnce)
{
    qbtest::headless();
    qbtest::releaseAll();
    standInSamples();
    blockAt(5, 5);
    qb::yold = qb::ynew = 0;
    const int markX = 51 + 20 * 15, markY = 51 + 20 * 15;  // an empty cell
    auto shows = [](int i, int j, int index) { return getpixel(screen, 51 + 20 * i, 51 + 20 * j) == index; };

    restForReal = true;  // one side step a tenth of a second
    bool drawn = false, markKept = false, moveShown = false, fell = false;
    qbtest::PlayerThread player([&](qbtest::PlayerThread &p) {
        drawn = p.waitFor([&] { return shows(6, 6, qb::color[2]); }, 2000);
        qbtest::sleepMs(50);
        putpixel(screen, markX, markY, 250);
        qbtest::sleepMs(200);
        markKept = getpixel(screen, markX, markY) == 250;

        key[KEY_LEFT] = 1;
        p.waitFor([] { return qb::topLeftX < 5; }, 2000);
        key[KEY_LEFT] = 0;
        moveShown = p.waitFor([&] { return shows(7, 6, 72) && shows(4, 6, qb::color[2]); }, 2000);

        qb::ynew = 50;
        fell = p.waitFor([] { return qb::topLeftY == 6; }, 2000);
        key[KEY_ESC] = 1;
        p.waitForReturn(2000);
    });
    EXPECT_EQ(qb::dropLoop(49), qb::abandoned);
    player.finished();
    restForReal = false;
    qbtest::releaseAll();

    EXPECT_TRUE(drawn) << "the first pass did not draw the block";
    EXPECT_TRUE(markKept) << "the field was drawn again while nothing was held";
    EXPECT_TRUE(moveShown) << "the move was not drawn before the next fall";
    EXPECT_TRUE(fell) << "the fall that came due did not end the wait";
}

// ---------------------------------------------------------------- the pause

// Every strip of the pause picture lies on the screen over the field.
bool fieldCovered()
{
    for (int k = 0; k < 10; k++)
        for (int y = 0; y < 40; y += 7)
            for (int x = 0; x < 400; x += 13)
                if (getpixel(screen, 40 + x, 40 + 40 * k + y) != getpixel(qb::paused, x, y))
                    return false;
    return true;
}

bool screenShowsBack()
{
    for (int y = 0; y < 480; y += 3)
        for (int x = 0; x < 640; x += 3)
            if (getpixel(screen, x, y) != getpixel(qb::back, x, y))
                return false;
    return true;
}

class Pause : public ::testing::TestWithParam<qbtest::Closer> {};

TEST_P(Pause, CoversTheFieldUntilTheCloserAndUncoversIt)
{
    qbtest::headless();
    ASSERT_NE(qb::paused, nullptr);
    blockAt(5, 5);
    clear_to_color(qb::back, 60);
    clear_to_color(screen, 0);
    qbtest::expectClosesOnlyFor(GetParam(), qb::pauser, fieldCovered);
    EXPECT_TRUE(screenShowsBack());
}

INSTANTIATE_TEST_SUITE_P(Inputs, Pause, ::testing::ValuesIn(qbtest::closers));

TEST(Pause, EnterStillHeldEndsItAtOnce)
{
    qbtest::headless();
    qbtest::releaseAll();
    clear_to_color(qb::back, 60);
    key[KEY_ENTER] = 1;
    qbtest::Watchdog guard(10000);  // held input ends it, or the test fails
    qb::pauser();
    guard.finished();
    qbtest::releaseAll();
    EXPECT_TRUE(screenShowsBack());
}

}  // namespace

// The real game under Xvfb, played like a player: rounds with blocks made
// from scripted random numbers, the keys held as a player holds them, the
// screen read back as palette indices.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "headless.h"
#include "platform/i_system.h"
#include "scoredir.h"
#include "scores/scorefile.h"
#include "shellscreens.h"
#include "state/state.h"
#include "xgame.h"

namespace {

using Clock = std::chrono::steady_clock;

// The numbers that make the game's blocks, cell by cell: Latin squares
// (columns 1 2 3 / 2 3 1 / 3 1 2) never touch their own colour; blocks of
// colour 1 clear as they land.
const char latinBlocks[] = "1,0,1,1,1,2,1,1,1,2,1,0,1,2,1,0,1,1";
const char oneColourBlocks[] = "1,0";

// Two blocks of colour 1, which clear as they land (648 points each), then
// Latin blocks until the top fills.
std::string pointsThenLatin()
{
    std::string s;
    for (int cell = 0; cell < 18; cell++)
        s += "1,0,";
    for (int block = 0; block < 12; block++)
        s += std::string(latinBlocks) + (block < 11 ? "," : "");
    return s;
}

using qbtest::Bytes;
using qbtest::sameColour;
using qbtest::Screen;

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string("(none)");
}

using qbtest::pauseCover;

// The fifteen records of a score file's bytes; none unless it holds 3004.
std::vector<qb::data> tablesOf(const std::string &bytes)
{
    std::vector<qb::data> list;
    if (bytes.size() == 3004) {
        list.resize(15);
        std::memcpy(list.data(), bytes.data(), 15 * sizeof(qb::data));
    }
    return list;
}

// The left edge of the current player's score frame (index 215) on the
// score panel, which moves left as the score grows; 640 when none.
int scoreFrameLeft(const Screen &s)
{
    for (int x = 464; x < 609; x++)
        if (sameColour(s.at(x, 40), 215))
            return x;
    return 640;
}

// The falling block: its column and top row, found as the 3x3 area of
// squares that holds the most cells of the Latin pattern. -1 when none.
struct Where {
    int x = -1, y = -1;
};

Where findLatinBlock(const Screen &s)
{
    Where best;
    int bestHits = 6;  // most of the block must be seen
    for (int x = 0; x <= 17; x++)
        for (int y = 0; y <= 17; y++) {
            int hits = 0;
            for (int c = 0; c < 3; c++)
                for (int r = 0; r < 3; r++)
                    hits += sameColour(s.cell(x + c, y + r), qb::color[1 + (c + r) % 3]);
            if (hits > bestHits) {
                bestHits = hits;
                best = {x, y};
            }
        }
    return best;
}

class Played : public ::testing::Test {
  protected:
    void SetUp() override
    {
        qbtest::headless();  // the palette and the pause picture, for reading the screen
        ASSERT_NE(qb::paused, nullptr);
        ASSERT_TRUE(x_.ok());
        dir_ = qbtest::gameDirWithout();
    }
    // Starts the game with random() following script, and waits for the menu.
    void start(const std::string &script)
    {
        setenv("QB_RANDOM", script.c_str(), 1);
        setenv("LD_PRELOAD", QB_PRELOAD_SCRIPTED_RANDOM, 1);
        game_ = std::make_unique<qbtest::Game>(dir_, x_.display());
        unsetenv("LD_PRELOAD");
        unsetenv("QB_RANDOM");
        ASSERT_TRUE(menuShown(25000)) << "no main menu";
    }
    bool menuShown(int timeoutMs)
    {
        return qbtest::waitForFadedIn(*game_, [](const qbtest::Screen &s) { return qbtest::showsMenu(s); },
                                      timeoutMs);
    }
    Screen shot() { return game_->screenIndices(); }
    // PLAY, one player, and the round message of player 1.
    void playOne()
    {
        game_->click(qbtest::playX, qbtest::playY);
        ASSERT_TRUE(qbtest::waitForFadedIn(*game_, qbtest::showsPlayerSelection, 5000)) << "no player selection";
        game_->click(165, 415);
        ASSERT_TRUE(messageShown(5000)) << "no round message";
    }
    // One player's game with Down held until the top fills (with the
    // blocks of pointsThenLatin, a game with points), up to the name prompt.
    void playToTheNamePrompt()
    {
        ASSERT_NO_FATAL_FAILURE(playOne());
        game_->key("Return");
        ASSERT_TRUE(game_->waitForIndex(110, 345, 72, 3000)) << "Enter did not close the message";

        game_->keyDown("Down");
        bool lost = loserShown(30000);
        game_->keyUp("Down");
        ASSERT_TRUE(lost) << "no end-of-game panel";
        ASSERT_TRUE(game_->waitForIndex(70, 110, qb::color[1], 8000)) << "not asked for a name";
    }
    bool messageShown(int timeoutMs)
    {
        return game_->waitForIndex(120, 130, qb::color[1], timeoutMs) &&
               game_->waitForIndex(110, 345, 189, 1000);
    }
    bool loserShown(int timeoutMs) { return game_->waitForIndex(90, 190, 189, timeoutMs); }
    // Looks at the screen until ok(look) or timeoutMs is up; the last look.
    template <class Ok> Screen shotWhen(Ok ok, int timeoutMs)
    {
        Screen s = shot();
        for (auto end = Clock::now() + std::chrono::milliseconds(timeoutMs); !ok(s) && Clock::now() < end;)
            s = shot();
        return s;
    }
    // Waits for a block of the Latin pattern that satisfies ok; the last
    // place seen (-1 when none).
    template <class Ok> Where latinBlockWhere(Ok ok, int timeoutMs)
    {
        Where w;
        shotWhen([&](const Screen &s) {
            w = findLatinBlock(s);
            return w.x >= 0 && ok(w);
        }, timeoutMs);
        return w;
    }
    // Waits for a block of the Latin pattern to show; its place.
    Where latinBlock(int timeoutMs = 3000)
    {
        return latinBlockWhere([](Where) { return true; }, timeoutMs);
    }

    // The times the block is first seen at each new row or column (along
    // &Where::y or &Where::x) while a key is held, as long as onPath(place,
    // place before) holds, until a place satisfies atEnd or timeoutMs is
    // up. A slow key event, a late start or a slow screenshot on a busy
    // machine changes how many places are seen, not the time from place to
    // place.
    struct Moves {
        Where first, last;
        Clock::time_point firstAt, lastAt;
        bool ended = false;
        double ms() const { return std::chrono::duration<double, std::milli>(lastAt - firstAt).count(); }
    };
    template <class OnPath, class AtEnd>
    Moves timeMoves(int Where::*along, OnPath onPath, AtEnd atEnd, int timeoutMs)
    {
        Moves m;
        Where was;
        for (auto end = Clock::now() + std::chrono::milliseconds(timeoutMs); Clock::now() < end;) {
            auto before = Clock::now();
            Screen s = shot();
            auto at = before + (Clock::now() - before) / 2;
            Where w = findLatinBlock(s);
            if (w.x < 0 || !onPath(w, was.x < 0 ? w : was))
                break;
            bool moved = was.x >= 0 && w.*along != was.*along;
            was = w;
            if (!moved)
                continue;
            if (m.first.x < 0) {
                m.first = w;
                m.firstAt = at;
            }
            m.last = w;
            m.lastAt = at;
            if (atEnd(w)) {
                m.ended = true;
                break;
            }
        }
        return m;
    }

    qbtest::XServer x_;
    std::string dir_;
    std::unique_ptr<qbtest::Game> game_;
};

TEST_F(Played, ARoundUntilTheTopFills)
{
    ASSERT_NO_FATAL_FAILURE(start(latinBlocks));
    std::string scoresBefore = fileBytes(dir_ + "/quoscore.dat");
    ASSERT_NO_FATAL_FAILURE(playOne());

    // Only Enter, joystick button 2 or the right button close the message.
    game_->click(300, 300, 1);
    game_->key("space");
    game_->key("Escape");
    EXPECT_TRUE(qbtest::holdsFor([&] { return sameColour(shot().at(110, 345), 189); }, 300, 20))
        << "closed by the left button, Space or Esc";
    game_->click(300, 300, 3);
    ASSERT_TRUE(game_->waitForIndex(110, 345, 72, 3000)) << "the right button did not close it";

    // The first block is the scripted one, in the spawn columns.
    Where first = latinBlock();
    ASSERT_EQ(first.x, 8);
    ASSERT_LE(first.y, 3);

    // Down and Left held together: only the moves down. Held until the
    // block has come two rows down, however long the machine takes to show it.
    game_->keyDown("Down");
    game_->keyDown("Left");
    Where after = latinBlockWhere([&](Where w) { return w.y >= first.y + 2 || w.x != 8; }, 3000);
    game_->keyUp("Left");
    game_->keyUp("Down");
    EXPECT_EQ(after.x, 8) << "moved sideways";
    EXPECT_GE(after.y, first.y + 2);
    after = latinBlock();
    EXPECT_EQ(after.x, 8) << "moved sideways";

    // Down held part of the way down; the block lands by itself, a row each
    // half second, and the next one appears at the top. (Down let go well
    // before the landing, so that a slow key event on a busy machine cannot
    // carry the next block down too.)
    game_->keyDown("Down");
    Where low = latinBlockWhere([](Where w) { return w.x == 8 && w.y >= 10; }, 5000);
    game_->keyUp("Down");
    ASSERT_GE(low.y, 10) << "Down held did not bring the block down";
    EXPECT_TRUE(game_->waitForIndex(51 + 20 * 8, 51 + 20 * 17, qb::color[1], 6000))
        << "the first block on the floor";
    Where second = latinBlockWhere([](Where w) { return w.y <= 3; }, 3000);
    ASSERT_EQ(second.x, 8);
    ASSERT_LE(second.y, 3);

    // Down held drops a row about every 50 ms, read before the block lands
    // on the first block (top row 12).
    game_->keyDown("Down");
    Moves fall = timeMoves(&Where::y, [](Where w, Where was) { return w.x == 8 && w.y >= was.y && w.y < 12; },
                           [](Where) { return false; }, 3000);
    game_->keyUp("Down");
    int rows = fall.last.y - fall.first.y;
    ASSERT_GE(rows, 5) << "too few rows seen falling, from " << fall.first.y << " to " << fall.last.y;
    double msPerRow = fall.ms() / rows;
    std::printf("Down held: %.1f ms a row over %d rows\n", msPerRow, rows);
    EXPECT_GE(msPerRow, 30) << "faster than a row each 50 ms";
    EXPECT_LE(msPerRow, 72) << "slower than a row each 50 ms";
    Where dropped = latinBlock();
    EXPECT_EQ(dropped.x, 8);

    // The pause: the strips come down over the field and go up again, a
    // strip each 100 ms, so the far end is still as it was when the first
    // strip has changed.
    game_->key("Return", 60);
    Screen half = shotWhen([](const Screen &s) { return pauseCover(s, 0, 0) > 0.9; }, 3000);
    EXPECT_GT(pauseCover(half, 0, 0), 0.9) << "the top strip is not drawn";
    EXPECT_LT(pauseCover(shot(), 9, 9), 0.5) << "the bottom strip is drawn with the top one";
    Screen covered = shotWhen([](const Screen &s) { return pauseCover(s, 0, 9) > 0.9; }, 3000);
    EXPECT_GT(pauseCover(covered, 0, 9), 0.9) << "the field is not covered";
    EXPECT_TRUE(qbtest::holdsFor([&] { return pauseCover(shot(), 0, 9) > 0.9; }, 500, 20))
        << "the pause ended by itself";
    game_->key("Return", 60);
    half = shotWhen([](const Screen &s) { return pauseCover(s, 9, 9) < 0.5; }, 3000);
    EXPECT_LT(pauseCover(half, 9, 9), 0.5) << "the bottom strip is not taken away";
    EXPECT_GT(pauseCover(shot(), 0, 0), 0.9) << "the top strip is taken away with the bottom one";
    Screen back = shotWhen([](const Screen &s) { return pauseCover(s, 0, 0) < 0.3; }, 3000);
    EXPECT_LT(pauseCover(back, 0, 9), 0.3) << "the field is not uncovered";
    Where resumed = findLatinBlock(back);
    EXPECT_EQ(resumed.x, 8) << "the block is not where it was";

    // Left held: a column about every 100 ms, and at the edge no further.
    game_->keyDown("Left");
    Moves side = timeMoves(&Where::x, [](Where w, Where was) { return w.x <= was.x; },
                           [](Where w) { return w.x == 0; }, 4000);
    ASSERT_TRUE(side.ended) << "Left held did not reach the edge";
    int columns = side.first.x - side.last.x;
    ASSERT_GE(columns, 4) << "too few columns seen, from " << side.first.x << " to " << side.last.x;
    double msPerColumn = side.ms() / columns;
    std::printf("Left held: %.1f ms a column over %d columns\n", msPerColumn, columns);
    EXPECT_GE(msPerColumn, 70) << "faster than a column each 100 ms";
    EXPECT_LE(msPerColumn, 160) << "slower than a column each 100 ms";
    EXPECT_TRUE(qbtest::holdsFor([&] { return latinBlock().x == 0; }, 600, 20)) << "moved past the edge";
    game_->keyUp("Left");

    // Down held until the top fills: the panel for three seconds, no
    // high-score entry for no points, then the menu.
    game_->keyDown("Down");
    ASSERT_TRUE(loserShown(20000)) << "no end-of-game panel";
    auto shown = Clock::now();
    game_->keyUp("Down");
    while (sameColour(shot().at(90, 190), 189) && Clock::now() - shown < std::chrono::seconds(8))
        qbtest::sleepMs(50);
    double seconds = std::chrono::duration<double>(Clock::now() - shown).count();
    EXPECT_GE(seconds, 2.7);
    EXPECT_LE(seconds, 4.8);
    EXPECT_TRUE(menuShown(5000)) << "not back at the menu";
    EXPECT_EQ(fileBytes(dir_ + "/quoscore.dat"), scoresBefore);
}

TEST_F(Played, EscLeavesForTheMenuWithoutAHighScore)
{
    ASSERT_NO_FATAL_FAILURE(start(oneColourBlocks));
    std::string scoresBefore = fileBytes(dir_ + "/quoscore.dat");
    ASSERT_NO_FATAL_FAILURE(playOne());
    game_->key("Return");
    ASSERT_TRUE(game_->waitForIndex(110, 345, 72, 3000)) << "Enter did not close the message";

    // Blocks of one colour clear as they land: points on the panel.
    game_->key("Down", 2500);
    const int twoDigits = 592 - text_length(qb::gameFont(1), "00");
    Screen s = shotWhen([&](const Screen &look) { return scoreFrameLeft(look) < twoDigits; }, 5000);
    EXPECT_LT(scoreFrameLeft(s), twoDigits) << "no points scored";

    // Esc held until the menu shows: a clear's flash still running when it
    // goes down does not look at the keys.
    game_->keyDown("Escape");
    bool backAtMenu = menuShown(6000);
    game_->keyUp("Escape");
    EXPECT_TRUE(backAtMenu) << "not back at the menu";
    EXPECT_FALSE(sameColour(shot().at(70, 110), qb::color[1])) << "asked for a name";
    EXPECT_EQ(fileBytes(dir_ + "/quoscore.dat"), scoresBefore);
}

// A game that ends with points: the panel, then the name asked for once,
// typed with the keyboard, and the game's results in the tables it earned a
// place in, with today's date.
TEST_F(Played, AGameWithPointsAsksForANameAndEntersIt)
{
    ASSERT_NO_FATAL_FAILURE(start(pointsThenLatin()));
    ASSERT_NO_FATAL_FAILURE(playToTheNamePrompt());

    game_->type("Tester 7");
    game_->key("BackSpace");
    game_->key("9");
    game_->key("Return");
    ASSERT_TRUE(menuShown(10000)) << "not back at the menu";

    std::string bytes = fileBytes(dir_ + "/quoscore.dat");
    std::vector<qb::data> list = tablesOf(bytes);
    ASSERT_EQ(list.size(), 15u);
    int32_t word;
    std::memcpy(&word, bytes.data() + 3000, 4);

    qb::date d;
    qb::getdate(&d);
    int32_t today = d.da_year * 10000 + d.da_mon * 100 + d.da_day;
    EXPECT_STREQ(list[0].hName, "Tester 9");
    EXPECT_EQ(list[0].hScore, 1296);
    EXPECT_EQ(list[0].hDate, today);
    EXPECT_STREQ(list[0].sName, "Tester 9");
    EXPECT_EQ(list[0].sScore, 648);
    EXPECT_STREQ(list[0].mName, "----------") << "no chain, no place";
    EXPECT_EQ(list[0].mScore, 0);
    EXPECT_STREQ(list[0].bName, "----------") << "no bonus round, no place";
    EXPECT_STREQ(list[0].name30, "Tester 9");
    EXPECT_EQ(list[0].score30, 1296);
    EXPECT_EQ(list[1].hScore, 0);
    EXPECT_STREQ(list[1].hName, "----------");
    EXPECT_EQ(word, qb::scoreCode(1296));
}

// The all-time table on the high-score screen: whether the first row shows
// this name and these points (every pixel of their letters in the row's
// colour: the table's own, 215, or the colour of a player of the last game).
bool firstRowShows(const Screen &s, const char *name, const char *points, int colour)
{
    BITMAP *ink = create_bitmap(640, 480);
    clear_to_color(ink, 0);
    textout(ink, qb::gameFont(1), name, 130, 45, 255);
    textout_right(ink, qb::gameFont(1), points, 430, 45, 255);
    bool shows = true;
    for (int y = 45; y < 70 && shows; y++)
        for (int x = 100; x < 440 && shows; x++)
            if (getpixel(ink, x, y) == 255 && !sameColour(s.at(x, y), colour))
                shows = false;
    destroy_bitmap(ink);
    return shows;
}

// From the menu: HIGH, the all-time table, and whether its first row comes
// to show name and points; then OK, back to the menu.
bool allTimeShows(qbtest::Game &g, const char *name, const char *points, int colour = 215)
{
    g.click(qbtest::highX, qbtest::highY);
    if (!qbtest::waitForFadedIn(g, [](const Screen &s) {
            return s[444 * 640 + 24] == 23 && s[444 * 640 + 574] == 96;
        }, 5000))
        return false;
    g.click(70, 455);  // "High"
    bool shown = qbtest::waitForScreen(g, [&](const Screen &s) { return firstRowShows(s, name, points, colour); }, 5000);
    g.click(595, 455);  // OK
    return shown;
}

// A score file kept as a link to a file elsewhere is the score file: the
// tables shown are that file's, a game's results are stored there, and the
// link stays a link. A new file that a killed write-back had left beside
// that file is gone once the game has started.
TEST_F(Played, AScoreFileBehindALinkIsShownAndStoredWhereItLeads)
{
    std::string far = qbtest::scratchDir("elsewhere");
    std::vector<qb::data> records(15, qbtest::blankRecord());
    qbtest::setEntry(records[0], 0, "Far Away", 1000, 20240101);
    qbtest::writeFile(qbtest::fileOf(records, 77), far + "/scores.dat");
    qbtest::writeFile({1, 2, 3}, far + "/" + qbtest::temporaryName());
    std::string link = dir_ + "/quoscore.dat";
    ASSERT_EQ(symlink((far + "/scores.dat").c_str(), link.c_str()), 0);

    ASSERT_NO_FATAL_FAILURE(start(pointsThenLatin()));
    EXPECT_EQ(qbtest::namesIn(far), std::vector<std::string>{"scores.dat"}) << "the leftover is still there";
    EXPECT_TRUE(allTimeShows(*game_, "Far Away", "1000")) << "not the linked file's table";
    ASSERT_TRUE(menuShown(5000));

    ASSERT_NO_FATAL_FAILURE(playToTheNamePrompt());
    game_->type("Tester");
    game_->key("Return");
    ASSERT_TRUE(menuShown(10000)) << "not back at the menu";

    std::vector<qb::data> list = tablesOf(fileBytes(far + "/scores.dat"));
    ASSERT_EQ(list.size(), 15u);
    EXPECT_STREQ(list[0].hName, "Tester");
    EXPECT_EQ(list[0].hScore, 1296);
    EXPECT_STREQ(list[1].hName, "Far Away");
    EXPECT_EQ(list[1].hScore, 1000);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_EQ(qbtest::namesIn(far), std::vector<std::string>{"scores.dat"});
    EXPECT_TRUE(allTimeShows(*game_, "Tester", "1296", qb::color[1]));
}

// What cannot be read as a score file, in the real game: a dangling link
// gets the fresh file made where it points, a FIFO is refused without
// waiting; both show blank tables, and the game goes on to EXIT.
struct Unreadable {
    const char *what;
    bool dangling;
};

void PrintTo(const Unreadable &u, std::ostream *os) { *os << u.what; }

class BlankTables : public Played, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(BlankTables, AreShownAndTheGameGoesOn)
{
    std::string far = qbtest::scratchDir("elsewhere");
    std::string name = dir_ + "/quoscore.dat";
    if (GetParam().dangling) {
        ASSERT_EQ(symlink((far + "/scores.dat").c_str(), name.c_str()), 0);
    } else {
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    }

    ASSERT_NO_FATAL_FAILURE(start(latinBlocks));
    EXPECT_TRUE(allTimeShows(*game_, "----------", "0")) << "no blank table";
    ASSERT_TRUE(menuShown(5000)) << "not back at the menu";
    struct stat st;
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    if (GetParam().dangling) {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        Bytes fresh = qbtest::fileOf(std::vector<qb::data>(15, qbtest::blankRecord()), 0);
        EXPECT_EQ(qbtest::readFile(far + "/scores.dat"), fresh) << "no fresh file where the link points";
    } else {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    game_->click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game_->wait(10000).status, 97);
}

INSTANTIATE_TEST_SUITE_P(ScoreFiles, BlankTables,
                         ::testing::Values(Unreadable{"dangling link", true}, Unreadable{"FIFO", false}));

}  // namespace

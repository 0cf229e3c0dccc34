// The high-score screens read back as palette indices: rows, colours,
// the players' highlight, the month filter and hostile file contents.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <set>

#include "headless.h"
#include "held_input.h"
#include "spans.h"
#include "scoredir.h"
#include "scores/category.h"
#include "scores/tables.h"
#include "shell/backgrounds.h"
#include "shell/buttons.h"
#include "state/state.h"

namespace {

using qbtest::today;

const int allTime = 0, single = 1, month = 4;
const int bg = 250;
const int tableColor[5] = {215, 213, 173, 179, 208};

int rowTop(int a) { return 45 + 25 * a; }

// Every colour in a box other than the background.
std::set<int> colorsIn(BITMAP *bmp, int x0, int y0, int x1, int y1)
{
    std::set<int> found = qbtest::coloursIn(bmp, x0, y0, x1, y1);
    found.erase(bg);
    return found;
}

bool sameBox(BITMAP *a, BITMAP *b, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (qbtest::at(a, x, y) != qbtest::at(b, x, y))
                return false;
    return true;
}

class Tables : public qbtest::ScoreDir {
  protected:
    void SetUp() override
    {
        qbtest::ScoreDir::SetUp();
        qbtest::headless();
        records_.assign(15, qbtest::blankRecord());
        want_ = create_bitmap(640, 480);
        clear_to_color(want_, bg);
    }
    void TearDown() override
    {
        destroy_bitmap(want_);
        qbtest::ScoreDir::TearDown();
    }
    void draw(int hpick)
    {
        qbtest::writeFile(qbtest::fileOf(records_, 0));
        clear_to_color(qb::back, bg);
        qb::highScore(hpick);
    }
    // The colour of row a: its rank's pixels, which must all be one colour.
    int rowColor(int a)
    {
        std::set<int> c = colorsIn(qb::back, 0, rowTop(a), 52, rowTop(a) + 22);
        EXPECT_EQ(c.size(), 1u) << "row " << a + 1;
        return c.empty() ? -1 : *c.begin();
    }
    // Whether row a's name, score and date read as these texts.
    bool rowReads(int a, const char *name, const char *points, const char *when, int colour)
    {
        int y = rowTop(a);
        clear_to_color(want_, bg);
        textout(want_, qb::gameFont(1), name, 130, y, colour);
        textout_right(want_, qb::gameFont(1), points, 430, y, colour);
        if (when)
            textout_right(want_, qb::gameFont(2), when, 610, y + 5, colour);
        return sameBox(qb::back, want_, 60, y, 639, y + 24);
    }

    std::vector<qb::data> records_;
    BITMAP *want_ = nullptr;
};

TEST_F(Tables, AFreshFileShowsFifteenBlankRowsUnderTheTitle)
{
    for (int hpick = 1; hpick <= 5; hpick++) {
        draw(hpick);
        std::set<int> title = colorsIn(qb::back, 0, 0, 639, 40);
        EXPECT_EQ(title, std::set<int>{tableColor[hpick - 1]}) << "table " << hpick;
        for (int a = 0; a < 15; a++) {
            EXPECT_TRUE(rowReads(a, "----------", "0", nullptr, tableColor[hpick - 1]))
                << "table " << hpick << " row " << a + 1;
            EXPECT_EQ(rowColor(a), tableColor[hpick - 1]);
        }
    }
    // The ranks end at the same x whatever their width.
    clear_to_color(want_, bg);
    textout_right(want_, qb::gameFont(1), "1.", 50, rowTop(0), 215);
    textout_right(want_, qb::gameFont(1), "15.", 50, rowTop(14), 215);
    draw(1);
    EXPECT_TRUE(sameBox(qb::back, want_, 0, rowTop(0), 59, rowTop(0) + 24));
    EXPECT_TRUE(sameBox(qb::back, want_, 0, rowTop(14), 59, rowTop(14) + 24));
}

TEST_F(Tables, RowsShowNameScoreAndDateAndNoDateForYearZero)
{
    qbtest::setEntry(records_[0], allTime, "Ann", 12345, 20240615);
    qbtest::setEntry(records_[1], allTime, "Bob", 900, 19990101);
    qbtest::setEntry(records_[2], allTime, "Cy", 800, 1231);  // year 0
    draw(1);
    EXPECT_TRUE(rowReads(0, "Ann", "12345", "15 -   6 - 2024", 215));
    EXPECT_TRUE(rowReads(1, "Bob", "900", " 1 -   1 - 1999", 215));
    EXPECT_TRUE(rowReads(2, "Cy", "800", nullptr, 215));
}

TEST_F(Tables, TheLastGamesPlayersAreShownInTheirColours)
{
    qb::multi = 3;
    qbtest::setPlayer(1, "Ann", 500, 40, 0, 0);
    qbtest::setPlayer(2, "Bob", 300, 0, 0, 0);
    qbtest::setPlayer(3, "Ann", 500, 0, 0, 0);  // same name and score as player 1
    qbtest::setEntry(records_[0], allTime, "Ann", 500, today);      // player 1
    qbtest::setEntry(records_[1], allTime, "Ann", 500, today);      // player 3: 1 is taken
    qbtest::setEntry(records_[2], allTime, "Ann", 500, today);      // both taken
    qbtest::setEntry(records_[3], allTime, "Bob", 300, 20240614);   // not today
    qbtest::setEntry(records_[4], allTime, "Bob", 301, today);      // other score
    qbtest::setEntry(records_[5], allTime, "Bob", 300, today);      // player 2
    qbtest::setEntry(records_[0], single, "Ann", 40, today);        // player 1
    qbtest::setEntry(records_[1], single, "Bob", 0, today);         // value 0 lights nothing
    draw(1);
    int want[6] = {qb::color[1], qb::color[3], 215, 215, 215, qb::color[2]};
    for (int a = 0; a < 6; a++)
        EXPECT_EQ(rowColor(a), want[a]) << "row " << a + 1;
    draw(2);
    EXPECT_EQ(rowColor(0), qb::color[1]);
    EXPECT_EQ(rowColor(1), 213);

    qb::multi = 0;  // before the first game
    draw(1);
    EXPECT_EQ(rowColor(0), 215);
}

TEST_F(Tables, TheMonthTableHidesOtherMonthsByTheMonthNumberOnly)
{
    qbtest::setEntry(records_[0], month, "Ann", 700, 20240610);
    qbtest::setEntry(records_[1], month, "Bob", 600, 20240512);  // last month
    qbtest::setEntry(records_[2], month, "Cy", 500, 20230620);   // June a year ago
    qbtest::setEntry(records_[3], month, "Dee", 400, 20250601);  // June next year
    draw(5);
    EXPECT_TRUE(rowReads(0, "Ann", "700", "10 -   6 - 2024", 208));
    EXPECT_TRUE(rowReads(1, "----------", "0", nullptr, 208));
    EXPECT_TRUE(rowReads(2, "Cy", "500", "20 -   6 - 2023", 208));
    EXPECT_TRUE(rowReads(3, "Dee", "400", " 1 -   6 - 2025", 208));
    // The other tables hide nothing.
    qbtest::setEntry(records_[1], allTime, "Bob", 600, 20240512);
    draw(1);
    EXPECT_TRUE(rowReads(1, "Bob", "600", "12 -   5 - 2024", 215));
}

// A damaged file: a name with no terminator, bytes the fonts have no glyph
// for, and scores and dates at the ends of 32 bits.
TEST_F(Tables, AHostileFileIsShownWithoutOverflow)
{
    qb::data &r = records_[0];
    std::memset(r.hName, 'N', 30);
    r.hScore = INT_MIN;
    r.hDate = INT_MIN;
    qbtest::setEntry(records_[1], allTime, "\x01\x7f\xff\t", INT_MAX, INT_MAX);
    records_[2].hDate = -20240615;
    draw(1);
    EXPECT_TRUE(rowReads(0, std::string(29, 'N').c_str(), "-2147483648", "-48 - -36 - -214748", 215));
    EXPECT_TRUE(rowReads(1, "\x01\x7f\xff\t", "2147483647", "47 -  36 - 214748", 215));
    EXPECT_TRUE(rowReads(2, "----------", "0", "-15 -  -6 - -2024", 215));

    // And a player whose name fills the field still matches its row.
    qb::multi = 1;
    qbtest::setPlayer(1, std::string(29, 'N').c_str(), 0, 0, 0, 0);
    qb::score[1] = INT_MIN;
    records_[0].hDate = today;
    draw(1);
    EXPECT_EQ(rowColor(0), qb::color[1]);
}

// ---- the screen with its buttons, driven by a mouse from another thread

TEST_F(Tables, TheScreenStartsWithButtonsOnlyAndEachButtonRedrawsItWhole)
{
    qbtest::setEntry(records_[0], allTime, "Ann", 500, today);
    qbtest::setEntry(records_[0], month, "Zed", 100, 20240501);  // hidden in June
    qbtest::writeFile(qbtest::fileOf(records_, 0));

    // The three looks of the screen above the buttons.
    BITMAP *look[3];
    for (int k = 0; k < 3; k++) {
        qb::refreshDark();
        if (k > 0)
            qb::highScore(k == 1 ? 1 : 5);
        look[k] = create_bitmap(640, 480);
        blit(qb::back, look[k], 0, 0, 0, 0, 640, 480);
    }
    auto shows = [&](int k) { return sameBox(screen, look[k], 0, 0, 639, 435); };
    clear_to_color(screen, bg);
    mouse_b = 0;

    std::atomic<bool> onlyButtons{false}, allTimeShown{false}, monthShown{false};
    qbtest::PlayerThread hand([&](qbtest::PlayerThread &p) {
        p.waitFor([] { return qbtest::at(screen, 25, 445) != bg; });
        onlyButtons = shows(0);
        p.press(70, 455);  // "High"
        allTimeShown = p.waitFor([&] { return shows(1); });
        p.press(515, 455);  // "Month": nothing of the all-time table may stay
        monthShown = p.waitFor([&] { return shows(2); });
        p.press(595, 455);  // "OK"
    });
    qb::high();
    hand.finished();

    EXPECT_TRUE(onlyButtons);
    EXPECT_TRUE(allTimeShown);
    EXPECT_TRUE(monthShown);
    EXPECT_TRUE(shows(2));
    EXPECT_FALSE(sameBox(look[1], look[2], 0, 0, 639, 435));
    for (BITMAP *b : look)
        destroy_bitmap(b);
}

}  // namespace

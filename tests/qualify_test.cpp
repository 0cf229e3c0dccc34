// Entering a finished player's results into the five tables, and the name
// prompt typed through Allegro's key buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "headless.h"
#include "spans.h"
#include "keyboard.h"
#include "scoredir.h"
#include "scores/category.h"
#include "scores/qualify.h"
#include "scores/scorefile.h"
#include "state/state.h"

namespace {

using qbtest::ScoreDir;
using qbtest::today;

const int allTime = 0, single = 1, multiGroup = 2, bonus = 3, month = 4;
const int32_t oldWord = 0x2468ace;

struct Entry {
    int32_t score, date;
};

struct InsertCase {
    const char *what;
    int table;
    std::vector<Entry> before;  // the table's top entries; the rest are blank
    int32_t value;
    int place;                  // where the value goes, -1 nowhere
};

void PrintTo(const InsertCase &c, std::ostream *os) { *os << c.what; }

// Runs a check on a file whose table holds the case's entries, with the
// player's value in that table only, and returns the records as written
// back. All-time and month always get the game total, so the all-time
// table (whose first place would set the word) is full of places out of
// the game's reach unless the case is about it, and so is the month table
// when the case is about a record table.
std::vector<qb::data> runCase(const InsertCase &c)
{
    std::vector<qb::data> records(15, qbtest::blankRecord());
    for (int k = 0; k < 15; k++) {
        if (c.table != allTime)
            qbtest::setEntry(records[k], allTime, "Top", 1000000 - k, 1);
        if (c.table != allTime && c.table != month)
            qbtest::setEntry(records[k], month, "Top", 1000000 - k, today);
    }
    for (std::size_t k = 0; k < c.before.size(); k++) {
        std::string name = "P" + std::to_string(k);
        qbtest::setEntry(records[k], c.table, name.c_str(), c.before[k].score, c.before[k].date);
    }
    qbtest::writeFile(qbtest::fileOf(records, oldWord));

    int32_t v[5] = {1, 0, 0, 0, 1};
    v[c.table] = c.value;
    if (c.table == allTime || c.table == month)
        v[allTime] = v[month] = c.value;
    qbtest::setPlayer(1, "Ann", v[allTime], v[single], v[multiGroup], v[bonus]);
    qb::checkHigh();

    qbtest::Bytes file = qbtest::readFile();
    EXPECT_EQ(file.size(), 3004u);
    std::vector<qb::data> after(15);
    std::memcpy(after.data(), file.data(), 3000);
    return after;
}

class Insertion : public ScoreDir, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(Insertion, PutsTheValueInItsPlaceAndMovesTheRestDown)
{
    const InsertCase c = GetParam();
    std::vector<qb::data> after = runCase(c);
    const qb::category &cat = qb::categories[c.table];

    std::vector<Entry> want = c.before;
    want.resize(15, Entry{0, 0});
    std::vector<std::string> names;
    for (std::size_t k = 0; k < 15; k++)
        names.push_back(k < c.before.size() ? "P" + std::to_string(k) : "----------");
    if (c.place >= 0) {
        want.insert(want.begin() + c.place, Entry{c.value, today});
        names.insert(names.begin() + c.place, "Ann");
    }
    for (int k = 0; k < 15; k++) {
        EXPECT_EQ(after[k].*cat.score, want[k].score) << "place " << k + 1;
        EXPECT_EQ(after[k].*cat.date, want[k].date) << "place " << k + 1;
        EXPECT_STREQ(after[k].*cat.name, names[k].c_str()) << "place " << k + 1;
    }

    bool newTop = c.table == allTime && c.place == 0;
    EXPECT_EQ(qb::code, newTop ? qb::scoreCode(c.value) : oldWord);
}

std::vector<Entry> full(int32_t top, int32_t date)
{
    std::vector<Entry> e;
    for (int k = 0; k < 15; k++)
        e.push_back({top - k, date});
    return e;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Insertion,
    ::testing::Values(
        InsertCase{"all-time fresh", allTime, {}, 500, 0},
        InsertCase{"all-time equal goes above", allTime, {{900, 1}, {500, 2}, {300, 3}}, 500, 1},
        InsertCase{"all-time below the filled places", allTime, {{900, 1}, {500, 2}}, 100, 2},
        InsertCase{"all-time new first place", allTime, {{900, 1}, {500, 2}}, 901, 0},
        InsertCase{"all-time below all fifteen", allTime, full(1000, 5), 985, -1},
        InsertCase{"all-time last place", allTime, full(1000, 5), 986, 14},
        InsertCase{"single fresh", single, {}, 40, 0},
        InsertCase{"single zero on a fresh table", single, {}, 0, -1},
        InsertCase{"multi equal goes above", multiGroup, {{80, 1}, {64, 2}}, 64, 1},
        InsertCase{"multi new first place leaves the word", multiGroup, {{80, 1}}, 81, 0},
        InsertCase{"bonus zero under zeros", bonus, {{0, 0}}, 0, -1},
        InsertCase{"bonus below", bonus, {{70, 1}, {60, 2}}, 10, 2},
        InsertCase{"month fresh", month, {}, 300, 0},
        InsertCase{"month lower score of this month above an older higher one", month,
                   {{900, 20240601}, {800, 20240531}}, 100, 1},
        InsertCase{"month same month of an earlier year counts as earlier", month,
                   {{900, 20230615}}, 100, 0},
        InsertCase{"month a later month counts as current", month, {{900, 20240701}}, 100, 1},
        InsertCase{"month below fifteen of this month", month, full(1000, 20240601), 985,
                   -1}));

// An insertion moves its own table's members only: every other byte of
// every record, padding and bytes after the names included, is written back.
TEST_F(ScoreDir, AnInsertionMovesOnlyItsOwnTable)
{
    std::vector<qb::data> records(15);
    unsigned char fill = 1;
    for (qb::data &r : records) {
        auto *p = reinterpret_cast<unsigned char *>(&r);
        for (std::size_t k = 0; k < sizeof r; k++)
            p[k] = fill++ | 0x80;  // no terminators anywhere
    }
    for (int k = 0; k < 15; k++) {
        records[k].hScore = records[k].score30 = 5000 - k;
        records[k].date30 = today;
        records[k].sScore = 100 - 5 * k;
    }
    qbtest::Bytes before = qbtest::fileOf(records, oldWord);
    qbtest::writeFile(before);

    qbtest::setPlayer(3, "Cy", 1, 88, 0, 0);  // single group: below 100, 95, 90
    qb::checkHigh();
    qbtest::Bytes after = qbtest::readFile();
    ASSERT_EQ(after.size(), 3004u);

    for (std::size_t at = 0; at < 3004; at++) {
        std::size_t rec = at / 200, off = at % 200;
        bool singleMember = off >= 40 && off < 70 ? true : off >= 72 && off < 80;
        if (rec >= 3 && singleMember)
            continue;
        ASSERT_EQ(after[at], before[at]) << "record " << rec << " byte " << off;
    }
    qb::data moved[15];
    std::memcpy(moved, after.data(), 3000);
    EXPECT_STREQ(moved[3].sName, "Cy");
    EXPECT_EQ(moved[3].sScore, 88);
    EXPECT_EQ(moved[3].sDate, today);
    // The unterminated name that moved down is its first 29 characters.
    EXPECT_EQ(strnlen(moved[4].sName, 30), 29u);
    EXPECT_EQ(std::memcmp(moved[4].sName, records[3].sName, 29), 0);
    EXPECT_EQ(moved[4].sScore, records[3].sScore);
    EXPECT_EQ(moved[4].sDate, records[3].sDate);
    EXPECT_EQ(moved[14].sScore, records[13].sScore);
}

// ---- the name prompt

int enter() { return 13 | (KEY_ENTER << 8); }
int backspace() { return 8 | (KEY_BACKSPACE << 8); }
int escape() { return 27 | (KEY_ESC << 8); }

std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class NamePrompt : public ScoreDir {
  protected:
    void SetUp() override
    {
        ScoreDir::SetUp();
        qbtest::headlessKeyboard();
        clear_to_color(qb::back, 250);
        clear_to_color(screen, 250);
    }
    // Types the keys into a prompt for player 2 and returns the name.
    std::string prompt(const std::vector<int> &keys)
    {
        qbtest::scriptKeys(keys);
        qb::player = 2;
        qb::getNames();
        EXPECT_EQ(qbtest::keysLeft(), 0u) << "the prompt ended before every key was read";
        return qb::playName[2];
    }
};

TEST_F(NamePrompt, IgnoresEnterBackspaceAndControlKeysOnAnEmptyField)
{
    std::vector<int> keys = {enter(), backspace(), escape(), 9 | (KEY_TAB << 8), 127,
                             0xe9 | (KEY_E << 8), KEY_F1 << 8};
    EXPECT_EQ(prompt(keys + qbtest::keysFor("Zo") + std::vector<int>{enter()}), "Zo");
    EXPECT_STREQ(qb::text, "----------");
}

TEST_F(NamePrompt, RefusesTheCharacterThatMakesTheNameTooWideThenBackspaceTakesTheLastShown)
{
    FONT *f = qb::gameFont(0);
    std::string fits;
    while (text_length(f, (fits + "W").c_str()) <= 200)
        fits += "W";
    ASSERT_LT(fits.size(), 29u) << "this font fits 29 W's; the width limit is not reached";

    EXPECT_EQ(prompt(qbtest::keysFor(fits + "WWW") + std::vector<int>{backspace(), enter()}),
              fits.substr(0, fits.size() - 1));
}

TEST_F(NamePrompt, DrawsThePanelThePromptAndTheTypedName)
{
    prompt(qbtest::keysFor("Ann") + std::vector<int>{enter()});
    // The panel in the player's colour, its outline black.
    EXPECT_EQ(qbtest::at(screen, 65, 105), 0);
    EXPECT_EQ(qbtest::at(screen, 415, 275), 0);
    EXPECT_EQ(qbtest::at(screen, 80, 190), qb::color[2]);
    // The field: outline 35, inside 255 on the back buffer, which keeps it empty.
    EXPECT_EQ(qbtest::at(qb::back, 134, 199), 35);
    EXPECT_EQ(qbtest::at(qb::back, 346, 241), 35);
    for (int x = 135; x <= 345; x += 5)
        for (int y = 200; y <= 240; y += 2)
            ASSERT_EQ(qbtest::at(qb::back, x, y), 255) << x << ", " << y;

    // The name on the screen is exactly "Ann" in font 0, colour 215, centred on 240.
    BITMAP *want = create_bitmap(640, 480);
    blit(qb::back, want, 0, 0, 0, 0, 640, 480);
    textout_centre(want, qb::gameFont(0), "Ann", 240, 200, 215);
    int text = 0;
    for (int y = 195; y <= 245; y++)
        for (int x = 130; x <= 350; x++) {
            ASSERT_EQ(qbtest::at(screen, x, y), qbtest::at(want, x, y)) << x << ", " << y;
            text += qbtest::at(want, x, y) == 215;
        }
    EXPECT_GT(text, 0);
    // The two prompt lines, colour 35, on the back buffer.
    int caption = 0;
    for (int y = 120; y < 180; y++)
        for (int x = 70; x < 410; x++)
            caption += qbtest::at(qb::back, x, y) == 35;
    EXPECT_GT(caption, 0);
    destroy_bitmap(want);
}

// What the field shows while the game waits for each key: nothing until a
// character is typed, whatever the last name left in the edit buffer, and
// nothing new after a key that was ignored or refused.
TEST_F(NamePrompt, TheFieldChangesOnlyWithTheName)
{
    std::strcpy(qb::text, "Old name");
    std::vector<bool> shown;
    std::vector<int> keys = {enter(), backspace(), 'A', enter()};
    qbtest::scriptKeys(keys);
    qbtest::whileWaiting([&](std::size_t) {
        shown.push_back(qbtest::coloursIn(screen, 135, 200, 345, 240) != std::set<int>{255});
    });
    qb::player = 2;
    qb::getNames();
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, true}));
    EXPECT_STREQ(qb::playName[2], "A");
}

struct KeyCase {
    const char *before;
    int count, key;
    int returns;
    const char *after;
};

class GetText : public ::testing::TestWithParam<KeyCase> {};

TEST_P(GetText, AppliesOneKey)
{
    qbtest::headlessKeyboard();
    const KeyCase c = GetParam();
    std::snprintf(qb::text, sizeof qb::text, "%s", c.before);
    qbtest::scriptKeys({c.key});
    EXPECT_EQ(qb::getText(c.count), c.returns);
    EXPECT_STREQ(qb::text, c.after);
}

const char *const full29 = "abcdefghijklmnopqrstuvwxyzABC";

INSTANTIATE_TEST_SUITE_P(
    Keys, GetText,
    ::testing::Values(KeyCase{"ab", 2, 'c' | (KEY_C << 8), 3, "abc"},
                      KeyCase{"ab", 2, ' ' | (KEY_SPACE << 8), 3, "ab "},
                      KeyCase{"ab", 2, '~', 3, "ab~"},
                      KeyCase{"ab", 2, 8 | (KEY_BACKSPACE << 8), 1, "a"},
                      KeyCase{"ab", 2, 13 | (KEY_ENTER << 8), 99, "ab"},
                      KeyCase{"ab", 2, 27 | (KEY_ESC << 8), 2, "ab"},
                      KeyCase{"ab", 2, 127, 2, "ab"},
                      KeyCase{"ab", 2, 0x1fe, 2, "ab"},           // 254: no name character
                      KeyCase{"ab", 2, 0x100 | 'x', 3, "abx"},    // the low byte counts
                      KeyCase{full29, 29, 'x', 29, full29},        // a 30th is refused
                      KeyCase{full29, 29, 8, 28, "abcdefghijklmnopqrstuvwxyzAB"}));

// ---- qualification asks for the name

TEST_F(NamePrompt, AsksOnceForEveryPlaceThePlayerEarns)
{
    qbtest::scriptKeys(qbtest::keysFor("Dee") + std::vector<int>{enter()});
    qbtest::setPlayer(2, qb::blankName, 500, 40, 30, 20);
    qb::checkHigh();
    EXPECT_EQ(qbtest::keysLeft(), 0u);
    for (int t = 0; t < 5; t++)
        EXPECT_STREQ(qb::list[0].*qb::categories[t].name, "Dee") << "table " << t;
    EXPECT_STREQ(qb::playName[2], "Dee");
}

TEST_F(NamePrompt, AsksAgainAfterThePlaceholderIsTyped)
{
    qbtest::scriptKeys(qbtest::keysFor("----------") + std::vector<int>{enter()} +
                       qbtest::keysFor("Eve") + std::vector<int>{enter()});
    qbtest::setPlayer(2, qb::blankName, 500, 40, 0, 0);
    qb::checkHigh();
    EXPECT_EQ(qbtest::keysLeft(), 0u);
    EXPECT_STREQ(qb::list[0].hName, "----------");  // typed for the all-time table
    EXPECT_STREQ(qb::list[0].sName, "Eve");
    EXPECT_STREQ(qb::list[0].name30, "Eve");
}

TEST_F(NamePrompt, NeverAsksAPlayerWhoEarnsNoPlace)
{
    std::vector<qb::data> records(15, qbtest::blankRecord());
    for (int k = 0; k < 15; k++) {
        qbtest::setEntry(records[k], allTime, "Top", 900 - k, 1);
        qbtest::setEntry(records[k], month, "Top", 900 - k, today);
    }
    qbtest::Bytes before = qbtest::fileOf(records, oldWord);
    qbtest::writeFile(before);
    qbtest::scriptKeys({});  // a prompt would stop the program
    qbtest::setPlayer(2, qb::blankName, 10, 0, 0, 0);
    qb::checkHigh();
    EXPECT_EQ(qbtest::readFile(), before);
}

}  // namespace

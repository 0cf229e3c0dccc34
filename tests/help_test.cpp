// The help viewer's pages: reading a section from the help file and drawing
// it line by line in its colours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "headless.h"
#include "held_input.h"
#include "scratch.h"
#include "shell/help.h"
#include "state/state.h"

namespace {

// A scratch working directory holding (or lacking) quohelp.txt.
class HelpFile : public qbtest::InScratchDir {
  protected:
    HelpFile() : InScratchDir("help") {}
    void SetUp() override
    {
        InScratchDir::SetUp();
        // Leftovers of an earlier page must never show through.
        std::memset(qb::storybuf, 'x', sizeof qb::storybuf);
    }
    static void write(const std::string &text)
    {
        FILE *f = std::fopen("quohelp.txt", "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    static std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (int r = 0; r < 16; r++)
            out.push_back(qb::storybuf[r]);
        return out;
    }
    static std::vector<std::string> emptyPage() { return std::vector<std::string>(16, ""); }
};

// Sections 0 to 4, each line naming its section.
const char fiveSections[] =
    "zero\n"
    "*1 first separator\n"
    "one\n"
    "*2\n"
    "two a\ntwo b\n"
    "*3\n"
    "three\n"
    "*4\n"
    "four\n";

TEST_F(HelpFile, ReadsTheSectionAfterItsSeparatorAndTheRestOfTheFileBehindIt)
{
    write(fiveSections);
    qb::readPage(2);
    std::vector<std::string> want = {"two a\n", "two b\n", "*3\n", "three\n", "*4\n", "four\n"};
    want.resize(16, "");
    EXPECT_EQ(rows(), want);

    qb::readPage(4);
    want = {"four\n"};
    want.resize(16, "");
    EXPECT_EQ(rows(), want);
}

TEST_F(HelpFile, ShowsAtMostSixteenLines)
{
    std::string text = "*\n*\n*\n";
    for (int n = 0; n < 20; n++)
        text += "line " + std::to_string(n) + "\n";
    write(text);
    qb::readPage(3);
    std::vector<std::string> got = rows();
    EXPECT_EQ(got.front(), "line 0\n");
    EXPECT_EQ(got.back(), "line 15\n");
}

TEST_F(HelpFile, LongLinesComeInPiecesThatCountAsLines)
{
    std::string a59(59, 'a'), b59(59, 'b');
    // In section 0 a long line whose second piece starts with '*' closes a
    // section of its own: every later section comes one number early.
    write(std::string(59, '-') + "*\n" + "*1\n" + "*2\n" + "too early\n" + "*3\n" +
          a59 + b59 + "tail\n" + "short\n");
    qb::readPage(2);
    std::vector<std::string> got = rows();
    EXPECT_EQ(got[0], "*2\n");
    qb::readPage(3);
    EXPECT_EQ(rows()[0], "too early\n");
    qb::readPage(4);
    got = rows();
    ASSERT_EQ(got[0], a59);
    EXPECT_EQ(got[1], b59);
    EXPECT_EQ(got[2], "tail\n");
    EXPECT_EQ(got[3], "short\n");
    EXPECT_EQ(got[4], "");
}

struct Unreadable {
    const char *what;
    bool exists;
    const char *text;
    int section;
};

void PrintTo(const Unreadable &c, std::ostream *os) { *os << c.what; }

class HelpMissing : public HelpFile, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(HelpMissing, GivesAnEmptyPage)
{
    const Unreadable c = GetParam();
    if (c.exists)
        write(c.text);
    qb::readPage(c.section);
    EXPECT_EQ(rows(), emptyPage()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HelpMissing,
    ::testing::Values(Unreadable{"no help file", false, "", 3},
                      Unreadable{"an empty file", true, "", 2},
                      Unreadable{"too few separators", true, fiveSections, 5},
                      Unreadable{"the last section asked for, no line end", true, "*\n*\n*\n*\n*", 12},
                      Unreadable{"far too few separators", true, fiveSections, 12}));

// The colour each of rows 0..15 ended up in on the screen; -1 for a row that
// drew nothing.
std::vector<int> rowColours()
{
    const int background = 250;
    // The lines overlap (descenders reach into the next row): look only at
    // the middle of each line.
    const int h = text_height(qb::gameFont(1));
    std::vector<int> out;
    for (int r = 0; r < 16; r++) {
        std::set<int> seen;
        for (int y = 10 + 21 * r + h / 4; y < 10 + 21 * r + 3 * h / 4 && y < 480; y++)
            for (int x = 0; x < 640; x++)
                if (qbtest::at(screen, x, y) != background)
                    seen.insert(qbtest::at(screen, x, y));
        EXPECT_LE(seen.size(), 1u) << "row " << r;
        out.push_back(seen.empty() ? -1 : *seen.begin());
    }
    return out;
}

struct Page {
    const char *what;
    int moveColor;                    // the section number
    std::vector<std::string> lines;   // the rows as read
    std::vector<int> colours;         // of the first rows; the rest draw nothing
};

void PrintTo(const Page &p, std::ostream *os) { *os << p.what; }

const int anyColour = -2;  // a blank line: its line end may or may not draw

class HelpColours : public ::testing::TestWithParam<Page> {};

TEST_P(HelpColours, EachLineTakesItsColour)
{
    qbtest::headless();
    const Page p = GetParam();
    std::memset(qb::storybuf, 0, sizeof qb::storybuf);
    for (size_t r = 0; r < p.lines.size(); r++)
        std::strcpy(qb::storybuf[r], p.lines[r].c_str());
    clear_to_color(screen, 250);
    clear_to_color(qb::back, 250);

    qb::showHelp(p.moveColor);

    std::vector<int> want = p.colours;
    want.resize(16, -1);
    std::vector<int> got = rowColours();
    for (int r = 0; r < 16; r++)
        if (want[r] == anyColour)
            want[r] = got[r];
    EXPECT_EQ(got, want) << p.what;
    for (int y = 0; y < 480; y++)
        ASSERT_EQ(qbtest::at(qb::back, 320, y), 250) << "the page belongs on the screen only";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HelpColours,
    ::testing::Values(
        Page{"General opens in capitals", 3, {"Quorbil\n", "Blocks\n"}, {198, 173}},
        Page{"the information page", 2, {"Welcome\n"}, {65}},
        Page{"Controls wraps past the eighth", 8, {"Keys\n", "Left\n"}, {83, 96}},
        Page{"lower case keeps the colour", 3, {"Start\n", "and on\n", "Next\n"}, {198, 198, 173}},
        Page{"a page opening in lower case", 3, {"first\n", "Then\n"}, {65, 198}},
        Page{"a blank line still steps", 3, {"One\n", "\n", "Two\n"}, {198, anyColour, 168}},
        Page{"digits, blanks and high bytes step", 5,
             {"1 two\n", " indented\n", "\xe9t\xe9\n", "{brace\n"}, {168, 59, 83, 83}},
        Page{"rows past the end step unseen", 6, {"Last\n", "", "", "Late\n"}, {59, -1, -1, 203}},
        Page{"the separator ends the page", 4, {"Only\n", "*5\n", "Never\n"}, {173}},
        Page{"Players opening in lower case stays in the table", 9, {"players\n", "Two\n"},
             {83, 96}},
        Page{"Misc. opening in lower case", 12, {"misc\n", "more\n", "End\n"}, {83, 83, 96}},
        Page{"Misc. opening in capitals", 12, {"Misc\n"}, {83}}));

// OK leaves the help viewer and the information page the same way: the
// screen faded out to black before the menu comes back.
TEST_F(HelpFile, OkFadesTheViewerAndTheInformationPageOut)
{
    qbtest::headless();
    qbtest::releaseAll();
    write(fiveSections);
    for (int b : {0, 2}) {
        SCOPED_TRACE(b == 0 ? "the help viewer" : "the information page");
        clear_to_color(screen, 250);
        qbtest::PlayerThread hand([](qbtest::PlayerThread &p) {
            // OK drawn on the screen (its face at the left of its middle),
            // then pressed.
            if (p.waitFor([] { return getpixel(screen, 575, 448) == 96; }))
                p.press(595, 448);
        });
        qb::help(b);
        hand.finished();
        PALETTE now;
        get_palette(now);
        int lit = 0;
        for (int c = 0; c < PAL_SIZE; c++)
            lit += now[c].r != 0 || now[c].g != 0 || now[c].b != 0;
        EXPECT_EQ(lit, 0) << "not faded out: " << lit << " colours still lit";
        set_palette(qb::the_palette);
    }
}

}  // namespace

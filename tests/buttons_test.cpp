// The button table: drawing, labels, hit tests and choosing with the mouse.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "headless.h"
#include "held_input.h"
#include "shell/buttons.h"
#include "shell/xbutton.h"
#include "state/state.h"

// The library's play_sample(), taken over in this program, which has no
// sound: every sound the game asks for is noted instead, as it was asked.
struct Played {
    const SAMPLE *sample;
    int vol, pan, freq, loop;
};
std::mutex playedLock;
std::vector<Played> played;
int play_sample(const SAMPLE *spl, int vol, int pan, int freq, int loop)
{
    std::lock_guard<std::mutex> hold(playedLock);
    played.push_back({spl, vol, pan, freq, loop});
    return -1;
}

namespace {

bool sameBitmaps(BITMAP *a, BITMAP *b)
{
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            if (getpixel(a, x, y) != getpixel(b, x, y))
                return false;
    return true;
}

struct LabelCase {
    int row, xplace, yplace;
    int labelDown;    // top of the label below the button's top edge
    int labelRight;   // centre of the label right of the button's left edge
};

class ButtonLabel : public ::testing::TestWithParam<LabelCase> {};

// The button drawn from the table looks exactly like a box with its label
// placed where the screens expect it.
TEST_P(ButtonLabel, SitsWhereTheScreensExpectIt)
{
    qbtest::headless();
    const LabelCase c = GetParam();
    const qb::placeButton &b = qb::pButton[c.row];
    BITMAP *expected = create_bitmap(640, 480);

    for (int pressed = 0; pressed <= 1; pressed++) {
        clear_to_color(qb::back, 250);
        qb::mouse = pressed;
        qb::showButton(c.row, c.row + 1, c.xplace, c.yplace);
        EXPECT_EQ(qb::mouse, 0);
        blit(qb::back, expected, 0, 0, 0, 0, 640, 480);

        clear_to_color(qb::back, 250);
        int left = b.xs + c.xplace, top = b.ys + c.yplace;
        qb::button(left, top, b.xe + c.xplace, b.ye + c.yplace, 0, b.face, pressed);
        textout_centre(qb::back, qb::gameFont(1), b.text, left + c.labelRight + 2 * pressed,
                       top + c.labelDown, pressed ? 215 : 0);
        EXPECT_TRUE(sameBitmaps(qb::back, expected)) << b.text << (pressed ? " pressed" : " raised");
    }
    destroy_bitmap(expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonLabel,
                         ::testing::Values(LabelCase{1, 190, 259, 1, 50},     // PLAY, 100x30
                                           LabelCase{8, 140, 390, 11, 25},    // "2", 50x50
                                           LabelCase{17, 20, 420, 0, 55},     // help topic, 28 high
                                           LabelCase{27, 20, 420, 14, 25},    // help OK, 56 high
                                           LabelCase{0, 190, 259, 1, 60}),    // the sound switch
                         [](const ::testing::TestParamInfo<LabelCase> &i) {
                             return "row" + std::to_string(i.param.row);
                         });

TEST(ButtonTable, OnlyTheFirstButtonAfterThePressFlagIsDrawnPressed)
{
    qbtest::headless();
    clear_to_color(qb::back, 250);
    qb::mouse = 1;
    qb::showButton(7, 9, 140, 390);  // "1" and "2"
    // Light edge of a raised box on top, dark on a pressed one.
    EXPECT_EQ(qbtest::at(qb::back, 160, 391), 83 - 6);
    EXPECT_EQ(qbtest::at(qb::back, 210, 391), 198 + 6);
}

TEST(ButtonTable, RowsAndTheirScreens)
{
    struct Row {
        int row;
        const char *text;
        int face;
    } rows[] = {{0, "Sound On", 198}, {1, "PLAY", 198}, {2, "HIGH", 23},     {3, "HELP", 190},
                {5, "INFO", 203},     {6, "EXIT", 83},  {10, "4", 23},       {13, "Multi.", 23},
                {16, "OK", 96},       {21, "Strategy", 190}, {26, "Misc.", 190}, {27, "OK", 96}};
    for (const Row &r : rows) {
        EXPECT_STREQ(qb::pButton[r.row].text, r.text);
        EXPECT_EQ(qb::pButton[r.row].face, r.face) << r.text;
        EXPECT_EQ(qb::pButton[r.row].border, 0) << r.text;
    }
    // On the main menu's offset the sound switch spans (180, 40) to (300, 70).
    EXPECT_EQ(qb::pButton[0].xs + 190, 180);
    EXPECT_EQ(qb::pButton[0].ys + 259, 40);
    EXPECT_EQ(qb::pButton[0].xe + 190, 300);
    EXPECT_EQ(qb::pButton[0].ye + 259, 70);
}

// Every row where the game's screens put it: the main menu at (190, 259),
// the player selection at (140, 390), the high-score screens at (20, 440),
// the help viewer and the information page at (20, 420). Each screen's
// buttons meet edge to edge, with no gap a press could fall into.
TEST(ButtonTable, EveryRowHasItsPlaceFaceAndLabel)
{
    struct Row {
        int xs, ys, xe, ye, face;
        const char *text;
    } rows[28] = {
        {-10, -219, 110, -189, 198, "Sound On"},
        {0, 0, 100, 30, 198, "PLAY"},        {0, 30, 100, 60, 23, "HIGH"},
        {0, 60, 100, 90, 190, "HELP"},       {0, 0, 0, 0, 0, ""},
        {0, 120, 100, 150, 203, "INFO"},     {0, 150, 100, 180, 83, "EXIT"},
        {0, 0, 50, 50, 83, "1"},             {50, 0, 100, 50, 198, "2"},
        {100, 0, 150, 50, 96, "3"},          {150, 0, 200, 50, 23, "4"},
        {0, 0, 100, 30, 23, "High"},         {100, 0, 220, 30, 23, "Singles"},
        {220, 0, 330, 30, 23, "Multi."},     {330, 0, 440, 30, 23, "Bonus"},
        {440, 0, 550, 30, 23, "Month"},      {550, 0, 600, 30, 96, "OK"},
        {0, 0, 110, 28, 190, "General"},     {110, 0, 220, 28, 190, "Levels"},
        {220, 0, 330, 28, 190, "Scores"},    {330, 0, 430, 28, 190, "Bonus"},
        {430, 0, 550, 28, 190, "Strategy"},  {0, 28, 120, 56, 190, "Controls"},
        {120, 28, 230, 56, 190, "Players"},  {230, 28, 340, 56, 190, "Highs"},
        {340, 28, 440, 56, 190, "Web"},      {440, 28, 550, 56, 190, "Misc."},
        {550, 0, 600, 56, 96, "OK"},
    };
    for (int r = 0; r < 28; r++) {
        const qb::placeButton &b = qb::pButton[r];
        const Row &want = rows[r];
        SCOPED_TRACE("row " + std::to_string(r) + " \"" + want.text + "\"");
        EXPECT_EQ(b.xs, want.xs);
        EXPECT_EQ(b.ys, want.ys);
        EXPECT_EQ(b.xe, want.xe);
        EXPECT_EQ(b.ye, want.ye);
        EXPECT_EQ(b.face, want.face);
        EXPECT_EQ(b.border, 0);
        EXPECT_STREQ(b.text, want.text);
    }
    // Side by side, each ending where the next begins: the high-score row,
    // and the help viewer's two rows of topics, each up to its OK.
    for (const std::vector<int> &line : {std::vector<int>{11, 12, 13, 14, 15, 16},
                                         std::vector<int>{17, 18, 19, 20, 21, 27},
                                         std::vector<int>{22, 23, 24, 25, 26, 27}})
        for (std::size_t k = 0; k + 1 < line.size(); k++)
            EXPECT_EQ(qb::pButton[line[k]].xe, qb::pButton[line[k + 1]].xs)
                << "between rows " << line[k] << " and " << line[k + 1];
}

struct HitCase {
    int row, x, y;
    bool hit;
};

class ButtonHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(ButtonHit, CountsOnlyPressesStrictlyInside)
{
    const HitCase c = GetParam();
    EXPECT_EQ(qb::buttonHit(c.row, 190, 259, c.x, c.y), c.hit) << c.x << ", " << c.y;
}

INSTANTIATE_TEST_SUITE_P(
    MainMenu, ButtonHit,
    ::testing::Values(HitCase{1, 191, 260, true}, HitCase{1, 289, 288, true},
                      HitCase{1, 190, 270, false}, HitCase{1, 290, 270, false},
                      HitCase{1, 240, 259, false}, HitCase{1, 240, 289, false},  // shared row
                      HitCase{2, 240, 289, false}, HitCase{2, 240, 290, true},
                      HitCase{0, 181, 41, true}, HitCase{0, 180, 50, false},
                      HitCase{4, 190, 259, false}, HitCase{4, 240, 380, false}),
    [](const ::testing::TestParamInfo<HitCase> &i) {
        return "row" + std::to_string(i.param.row) + "_at_" + std::to_string(i.param.x) + "_" +
               std::to_string(i.param.y);
    });

TEST(CheckMouse, IgnoresOutlinesAndReturnsAfterTheRelease)
{
    qbtest::headless();
    mouse_b = 0;
    clear_to_color(screen, 250);
    clear_to_color(qb::back, 250);
    qb::showButton(0, 7, 190, 259);
    SAMPLE *clickSound = create_sample(8, 0, 11025, 100);
    SAMPLE *saved = qb::click;
    qb::click = clickSound;
    {
        std::lock_guard<std::mutex> hold(playedLock);
        played.clear();
    }

    std::atomic<bool> released{false};
    qbtest::PlayerThread hand([&](qbtest::PlayerThread &p) {
        p.press(240, 289);  // the line PLAY and HIGH share
        p.press(100, 100);  // no button at all
        mouse_x = 150;      // pressed outside, then slid onto HIGH
        mouse_y = 300;
        mouse_b = 1;
        qbtest::sleepMs(40);
        mouse_x = 240;
        qbtest::sleepMs(100);
        released = true;
        mouse_b = 0;
    });
    int pick = qb::checkMouse(0, 7, 190, 259);
    bool afterRelease = released;
    hand.finished();

    EXPECT_EQ(pick, 2);
    EXPECT_TRUE(afterRelease);
    EXPECT_EQ(qb::mouse, 0);
    // Shown raised again: the light top edge of HIGH on the screen itself.
    EXPECT_EQ(qbtest::at(screen, 240, 290), 23 + 6);
    // One click for the one press that selected: volume 220, pan 125, 1400
    // per mille of its rate, once.
    qb::click = saved;
    std::lock_guard<std::mutex> hold(playedLock);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].sample, clickSound);
    EXPECT_EQ(played[0].vol, 220);
    EXPECT_EQ(played[0].pan, 125);
    EXPECT_EQ(played[0].freq, 1400);
    EXPECT_EQ(played[0].loop, 0);
    destroy_sample(clickSound);
}

}  // namespace

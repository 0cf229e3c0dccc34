// The button table: drawing, labels, hit tests and choosing with the mouse.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "headless.h"
#include "held_input.h"
#include "shell/buttons.h"
#include "shell/xbutton.h"
#include "state/state.h"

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
}

}  // namespace

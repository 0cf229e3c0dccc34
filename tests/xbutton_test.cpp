// The bevelled box, pixel for pixel.
#include <gtest/gtest.h>

#include <string>

#include "headless.h"
#include "shell/xbutton.h"
#include "state/state.h"

namespace {

// A 9x9 box: '#' outline, 'f' face, 'L' light edge, 'D' dark edge. Where the
// edges meet at the top-right and bottom-left the dark edge wins.
const char *const raisedBox[9] = {
    "#########",
    "#LLLLLLD#",
    "#LLLLLDD#",
    "#LLfffDD#",
    "#LLfffDD#",
    "#LLfffDD#",
    "#LDDDDDD#",
    "#DDDDDDD#",
    "#########",
};

struct BoxCase {
    int mouse;
    int face, light, dark;
};

class BoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTest, MatchesTheDrawingPixelForPixel)
{
    qbtest::headless();
    const BoxCase c = GetParam();
    const int x0 = 100, y0 = 50;
    clear_to_color(qb::back, 250);
    qb::button(x0, y0, x0 + 8, y0 + 8, 3, c.face, c.mouse);

    for (int y = -1; y <= 9; y++)
        for (int x = -1; x <= 9; x++) {
            int want = 250;  // nothing outside the box is touched
            if (x >= 0 && x <= 8 && y >= 0 && y <= 8) {
                switch (raisedBox[y][x]) {
                case '#': want = 3; break;
                case 'f': want = c.face; break;
                case 'L': want = c.light; break;
                case 'D': want = c.dark; break;
                }
            }
            EXPECT_EQ(qbtest::at(qb::back, x0 + x, y0 + y), want) << "at (" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(RaisedAndPressed, BoxTest,
                         ::testing::Values(BoxCase{0, 198, 204, 192},   // raised
                                           BoxCase{1, 198, 192, 204},   // pressed
                                           BoxCase{7, 198, 192, 204},   // any non-zero is pressed
                                           BoxCase{0, 83, 89, 77}),
                         [](const ::testing::TestParamInfo<BoxCase> &i) {
                             return "face" + std::to_string(i.param.face) + "_mouse" +
                                    std::to_string(i.param.mouse);
                         });

TEST(Box, ALargeBoxHasTwoPixelEdgesAndAFullFace)
{
    qbtest::headless();
    clear_to_color(qb::back, 250);
    qb::button(41, 41, 60, 60, 0, 96, 0);  // one cell of the play field
    EXPECT_EQ(qbtest::at(qb::back, 41, 50), 0);
    EXPECT_EQ(qbtest::at(qb::back, 42, 50), 102);
    EXPECT_EQ(qbtest::at(qb::back, 43, 50), 102);
    EXPECT_EQ(qbtest::at(qb::back, 44, 50), 96);
    EXPECT_EQ(qbtest::at(qb::back, 57, 57), 96);
    EXPECT_EQ(qbtest::at(qb::back, 58, 50), 90);
    EXPECT_EQ(qbtest::at(qb::back, 59, 50), 90);
    EXPECT_EQ(qbtest::at(qb::back, 60, 50), 0);
    EXPECT_EQ(qbtest::at(qb::back, 50, 42), 102);
    EXPECT_EQ(qbtest::at(qb::back, 50, 59), 90);
    // The four meeting corners are dark.
    EXPECT_EQ(qbtest::at(qb::back, 59, 42), 90);
    EXPECT_EQ(qbtest::at(qb::back, 58, 43), 90);
    EXPECT_EQ(qbtest::at(qb::back, 42, 59), 90);
    EXPECT_EQ(qbtest::at(qb::back, 43, 58), 90);
    EXPECT_EQ(qbtest::at(qb::back, 61, 50), 250);
}

}  // namespace

// Composing the light and dark backgrounds and the score-panel backdrop.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "headless.h"
#include "shell/backgrounds.h"
#include "state/state.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// A 640x480 picture in colour 50 with the three-pixel black frame.
BITMAP *framedScreen()
{
    BITMAP *b = create_bitmap(640, 480);
    clear_to_color(b, 50);
    for (int i = 0; i < 3; i++)
        rect(b, i, i, 639 - i, 479 - i, 0);
    return b;
}

struct EdgeCase {
    const char *what;
    Points highlight;   // pixels set to 215 first
    Points black;       // extra black pixels, outside the strips
    Points blackened;   // 215 pixels that must end black
    Points kept;        // 215 pixels that must stay 215
};

Points run(int x0, int y0, int x1, int y1)
{
    Points p;
    for (int x = x0; x <= x1; x++)
        for (int y = y0; y <= y1; y++)
            p.push_back({x, y});
    return p;
}

class EdgeCleanUp : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeCleanUp, BlackensHighlightsAsTheScanReachesThem)
{
    qbtest::headless();
    const EdgeCase &c = GetParam();
    BITMAP *b = framedScreen();
    for (auto [x, y] : c.highlight)
        putpixel(b, x, y, 215);
    for (auto [x, y] : c.black)
        putpixel(b, x, y, 0);
    qb::cleanEdges(b);
    for (auto [x, y] : c.blackened)
        EXPECT_EQ(qbtest::at(b, x, y), 0) << c.what << " at (" << x << ", " << y << ")";
    for (auto [x, y] : c.kept)
        EXPECT_EQ(qbtest::at(b, x, y), 215) << c.what << " at (" << x << ", " << y << ")";
    // The frame itself never changes, and nothing else is touched.
    EXPECT_EQ(qbtest::at(b, 2, 2), 0);
    EXPECT_EQ(qbtest::at(b, 320, 240), 50);
    destroy_bitmap(b);
}

INSTANTIATE_TEST_SUITE_P(
    Strips, EdgeCleanUp,
    ::testing::Values(
        EdgeCase{"corner pixel touches the frame", {{3, 3}}, {}, {{3, 3}}, {}},
        EdgeCase{"vertical run in the top strip goes black to row 7, row 8 is never looked at",
                 run(20, 3, 20, 8), {}, run(20, 3, 20, 7), {{20, 8}}},
        EdgeCase{"isolated highlight away from black stays", {{100, 5}, {300, 474}}, {}, {},
                 {{100, 5}, {300, 474}}},
        // Column 10 is scanned whole before column 11 turns black beside it.
        EdgeCase{"top strip goes column by column", {{10, 4}, {11, 3}}, {}, {{11, 3}}, {{10, 4}}},
        // The bottom strip runs right to left: a run blackened from its
        // right end goes black whole, from its left end only one pixel.
        EdgeCase{"bottom strip right to left, touched at the right end", run(300, 472, 400, 472),
                 {{401, 471}}, run(300, 472, 400, 472), {}},
        EdgeCase{"bottom strip right to left, touched at the left end", run(300, 472, 400, 472),
                 {{299, 471}}, {{300, 472}}, run(301, 472, 400, 472)},
        // The right strip runs bottom to top.
        EdgeCase{"right strip bottom up, touched below", run(632, 200, 632, 300), {{631, 301}},
                 run(632, 200, 632, 300), {}},
        EdgeCase{"right strip bottom up, touched above", run(632, 200, 632, 300), {{631, 199}},
                 {{632, 200}}, run(632, 201, 632, 300)},
        // The left strip runs top to bottom within each column.
        EdgeCase{"left strip top down, touched above", run(7, 200, 7, 300), {{8, 199}},
                 run(7, 200, 7, 300), {}},
        EdgeCase{"left strip top down, touched below", run(7, 200, 7, 300), {{8, 301}},
                 {{7, 300}}, run(7, 200, 7, 299)},
        EdgeCase{"bottom row touches the frame below", run(100, 476, 110, 476), {},
                 run(100, 476, 110, 476), {}}),
    [](const ::testing::TestParamInfo<EdgeCase> &i) {
        std::string name;
        for (const char *c = i.param.what; *c; c++)
            name += std::isalnum((unsigned char)*c) ? *c : '_';
        return name;
    });

// Tiles whose every pixel tells where it came from.
BITMAP *numberedTile(int base)
{
    BITMAP *t = create_bitmap(160, 120);
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 160; x++)
            putpixel(t, x, y, base + (x + 3 * y) % 100);
    return t;
}

TEST(Backgrounds, LoadBacksComposesPanelAndLightScreen)
{
    qbtest::headless();
    BITMAP *savedDark = qb::darkBack, *savedLight = qb::lightBack;
    qb::darkBack = numberedTile(1);
    qb::lightBack = numberedTile(101);

    qb::loadBacks();
    EXPECT_EQ(qb::lightBack, nullptr);

    // Panel: left 145 columns of each tile, 54 rows of the fourth, outline 202.
    for (int x = 0; x < 145; x++) {
        EXPECT_EQ(qbtest::at(qb::scoreBox, x, 0), 202);
        EXPECT_EQ(qbtest::at(qb::scoreBox, x, 413), 202);
    }
    for (int y = 0; y < 414; y++) {
        EXPECT_EQ(qbtest::at(qb::scoreBox, 0, y), 202);
        EXPECT_EQ(qbtest::at(qb::scoreBox, 144, y), 202);
    }
    for (int y = 1; y < 413; y += 7)
        for (int x = 1; x < 144; x += 5)
            EXPECT_EQ(qbtest::at(qb::scoreBox, x, y), qbtest::at(qb::darkBack, x, y % 120));
    EXPECT_EQ(qbtest::at(qb::scoreBox, 143, 412), qbtest::at(qb::darkBack, 143, 52));

    // Light screen: 4x4 tiles inside a three-pixel black frame.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(qbtest::at(qb::cleanBack, i, 240), 0);
        EXPECT_EQ(qbtest::at(qb::cleanBack, 639 - i, 240), 0);
        EXPECT_EQ(qbtest::at(qb::cleanBack, 320, i), 0);
        EXPECT_EQ(qbtest::at(qb::cleanBack, 320, 479 - i), 0);
    }
    for (int y = 8; y < 472; y += 11)
        for (int x = 8; x < 632; x += 13)
            EXPECT_EQ(qbtest::at(qb::cleanBack, x, y), 101 + (x % 160 + 3 * (y % 120)) % 100);

    clear_to_color(qb::back, 7);
    qb::refreshLight();
    EXPECT_EQ(qbtest::at(qb::back, 0, 0), 0);
    EXPECT_EQ(qbtest::at(qb::back, 170, 130), qbtest::at(qb::cleanBack, 170, 130));

    clear_to_color(qb::back, 7);
    qb::refreshDark();
    for (int y = 0; y < 480; y += 17)
        for (int x = 0; x < 640; x += 19)
            EXPECT_EQ(qbtest::at(qb::back, x, y), 1 + (x % 160 + 3 * (y % 120)) % 100);

    destroy_bitmap(qb::darkBack);
    qb::darkBack = savedDark;
    qb::lightBack = savedLight;
}

}  // namespace

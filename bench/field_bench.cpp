// What one pass of the drop loop and one cleared group cost: drawing the
// field beside the same boxes drawn by hand, settling, the group search and
// the score panel.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "headless.h"
#include "game/elimination.h"
#include "game/field.h"
#include "game/scorepanel.h"
#include "state/state.h"

namespace {

// Every cell a square, the colours mixed.
void fullField()
{
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            qb::grid[i][j] = 1 + (i * 7 + j * 3) % 6;
}

// Squares, empty cells and holes at random, as after a landing gone wrong.
void randomField(int out[20][20])
{
    srandom(2024);
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++) {
            int r = random() % 4;
            out[i][j] = r == 0 ? 7 : r == 1 ? 0 : 1 + random() % 6;
        }
}

void BM_screenDraw(benchmark::State &state)
{
    qbtest::headless();
    fullField();
    qb::squares = 123;
    qb::round = 4;
    for (auto _ : state) {
        qb::screenDraw();
        benchmark::DoNotOptimize(screen->line[0][0]);
    }
}
BENCHMARK(BM_screenDraw);

// The same picture with nothing but the library: 400 bevelled boxes,
// the count, the label and the copy to the screen.
void BM_screenDrawBaseline(benchmark::State &state)
{
    qbtest::headless();
    fullField();
    FONT *f = qb::gameFont(2);
    for (auto _ : state) {
        for (int i = 0; i < 20; i++)
            for (int j = 0; j < 20; j++) {
                int xs = 41 + 20 * i, ys = 41 + 20 * j, xe = xs + 19, ye = ys + 19;
                int face = qb::color[qb::grid[i][j]], light = face + 6, dark = face - 6;
                rect(qb::back, xs, ys, xe, ye, 0);
                rectfill(qb::back, xs + 3, ys + 3, xe - 3, ye - 3, face);
                hline(qb::back, xs + 1, ys + 1, xe - 1, light);
                hline(qb::back, xs + 1, ys + 2, xe - 2, light);
                vline(qb::back, xs + 1, ys + 2, ye - 1, light);
                vline(qb::back, xs + 2, ys + 2, ye - 2, light);
                hline(qb::back, xs + 2, ye - 2, xe - 1, dark);
                hline(qb::back, xs + 1, ye - 1, xe - 1, dark);
                vline(qb::back, xe - 2, ys + 2, ye - 2, dark);
                vline(qb::back, xe - 1, ys + 1, ye - 2, dark);
            }
        textout(qb::back, f, "123", 438 - text_length(f, "123"), 40, 215);
        textout(qb::back, f, "BONUS", 45, 40, 35);
        blit(qb::back, screen, 0, 0, 0, 0, 640, 480);
        benchmark::DoNotOptimize(screen->line[0][0]);
    }
}
BENCHMARK(BM_screenDrawBaseline);

void BM_cycleFull(benchmark::State &state)
{
    fullField();
    for (auto _ : state) {
        qb::cycle();
        benchmark::DoNotOptimize(qb::grid[0][0]);
    }
}
BENCHMARK(BM_cycleFull);

// Each round restores the unsettled field first (a 1600-byte copy).
void BM_cycleRandom(benchmark::State &state)
{
    int field[20][20];
    randomField(field);
    for (auto _ : state) {
        std::memcpy(qb::grid, field, sizeof field);
        qb::cycle();
        benchmark::DoNotOptimize(qb::grid[0][0]);
    }
}
BENCHMARK(BM_cycleRandom);

// The search that eliminate runs for the whole field as one group, with
// fresh marks each time.
void BM_searchWholeField(benchmark::State &state)
{
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            qb::grid[i][j] = 4;
    int check[20][20];
    int groupA[qb::groupSlots], groupB[qb::groupSlots];
    for (auto _ : state) {
        std::memset(check, 0, sizeof check);
        int n = qb::searchGroup(0, 0, check, groupA, groupB);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_searchWholeField);

void BM_displayScore(benchmark::State &state)
{
    qbtest::headless();
    qb::multi = 4;
    qb::player = 3;
    const int32_t scores[5] = {0, 123456, 98765, 2147483647, 0};
    std::memcpy(qb::score, scores, sizeof scores);
    qb::lastScore = 1712;
    qb::singleScore = 3200;
    qb::singlePlayer = 1;
    qb::multiScore = 51200;
    qb::multiPlayer = 3;
    qb::bonusScore = 0;
    for (auto _ : state) {
        qb::displayScore();
        benchmark::DoNotOptimize(qb::back->line[40][500]);
    }
}
BENCHMARK(BM_displayScore);

}  // namespace

BENCHMARK_MAIN();

// The rest of a drop-loop pass and the screens around it: presenting the
// back buffer, making a block, and drawing a high-score table (which reads
// the score file each time, as the game does).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "game/field.h"
#include "headless.h"
#include "scores/tables.h"
#include "shell/backgrounds.h"
#include "shell/present.h"
#include "state/state.h"

namespace {

void BM_showBack(benchmark::State &state)
{
    qbtest::headless();
    for (auto _ : state) {
        qb::showBack(0);
        benchmark::DoNotOptimize(screen->line[0][0]);
    }
}
BENCHMARK(BM_showBack);

// The floor of a pass: the bare full-screen copy.
void BM_showBackBaseline(benchmark::State &state)
{
    qbtest::headless();
    for (auto _ : state) {
        blit(qb::back, screen, 0, 0, 0, 0, 640, 480);
        benchmark::DoNotOptimize(screen->line[0][0]);
    }
}
BENCHMARK(BM_showBackBaseline);

void BM_pickColors(benchmark::State &state)
{
    srandom(77);
    qb::colNum = static_cast<int>(state.range(0));
    for (auto _ : state) {
        qb::pickColors();
        benchmark::DoNotOptimize(qb::grid[9][1]);
    }
}
BENCHMARK(BM_pickColors)->Arg(3)->Arg(6);

// One table with a fresh score file in a scratch directory.
void BM_highScore(benchmark::State &state)
{
    qbtest::headless();
    char dir[] = "/tmp/quorbil-bench-XXXXXX";
    std::string here = getcwd(nullptr, 0);
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        state.SkipWithError("no scratch directory");
        return;
    }
    qb::multi = 0;
    int hpick = static_cast<int>(state.range(0));
    for (auto _ : state) {
        qb::refreshDark();
        qb::highScore(hpick);
        benchmark::DoNotOptimize(qb::back->line[50][100]);
    }
    unlink("quoscore.dat");
    if (chdir(here.c_str()) == 0)
        rmdir(dir);
}
BENCHMARK(BM_highScore)->Arg(1)->Arg(5);

}  // namespace

BENCHMARK_MAIN();

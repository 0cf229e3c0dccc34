// The presenting step at 1x, 2x and 4x: one look of the presenter at the
// picture the game draws on, into a memory bitmap standing for the
// library's X screen, beside the library's own stretch_blit of the whole
// picture. A program of its own: once the picture is open, the game's
// `screen` is the picture.
#include <benchmark/benchmark.h>

#include "headless.h"
#include "platform/i_display.h"

namespace {

BITMAP *target(int k)
{
    static BITMAP *at[5] = {};
    if (!at[k])
        at[k] = create_bitmap_ex(8, 640 * k, 480 * k);
    return at[k];
}

// Whether dst shows the picture at scale k, each pixel a k x k square.
bool showsPicture(BITMAP *p, BITMAP *dst, int k)
{
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            for (int j = 0; j < k; j++)
                for (int i = 0; i < k; i++)
                    if (dst->line[k * y + j][k * x + i] != p->line[y][x])
                        return false;
    return true;
}

// A 640x480 picture of many colours, or (other) the same with every pixel
// another colour.
BITMAP *fullPicture(bool other)
{
    BITMAP *b = create_bitmap_ex(8, 640, 480);
    if (b)
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                b->line[y][x] = static_cast<unsigned char>(((x / 20) * 7 + (y / 20) * 13 + x % 3) ^ (other ? 1 : 0));
    return b;
}

BITMAP *picture()
{
    qbtest::headless();
    return qb::openPicture();
}

// A look while nothing was drawn: what a waiting screen costs each time
// the presenter looks.
void BM_presentNothingDrawn(benchmark::State &state)
{
    const int k = static_cast<int>(state.range(0));
    BITMAP *p = picture();
    BITMAP *dst = target(k);
    qb::presentChanges(dst, k, true, nullptr);
    qb::presentChanges(dst, k, false, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(qb::presentChanges(dst, k, false, nullptr));
    benchmark::DoNotOptimize(p->line[0][0]);
}
BENCHMARK(BM_presentNothingDrawn)->Arg(1)->Arg(2)->Arg(4);

// A look after one field cell (20x20) changed colour.
void BM_presentOneCell(benchmark::State &state)
{
    const int k = static_cast<int>(state.range(0));
    BITMAP *p = picture();
    BITMAP *dst = target(k);
    qb::presentChanges(dst, k, true, nullptr);
    int colour = 0;
    for (auto _ : state) {
        rectfill(p, 200, 200, 219, 219, colour = (colour + 1) & 0xff);
        qb::presentChanges(dst, k, false, nullptr);
    }
    qb::presentChanges(dst, k, false, nullptr);
    if (!showsPicture(p, dst, k))
        state.SkipWithError("the picture was not presented");
}
BENCHMARK(BM_presentOneCell)->Arg(1)->Arg(2)->Arg(4);

// A look after every pixel of the picture changed (a screen drawn anew).
void BM_presentWholePicture(benchmark::State &state)
{
    const int k = static_cast<int>(state.range(0));
    BITMAP *p = picture();
    BITMAP *dst = target(k);
    qb::presentChanges(dst, k, true, nullptr);
    BITMAP *a = fullPicture(false), *b = fullPicture(true);
    bool which = false;
    for (auto _ : state) {
        blit((which = !which) ? a : b, p, 0, 0, 0, 0, 640, 480);
        qb::presentChanges(dst, k, false, nullptr);
    }
    qb::presentChanges(dst, k, false, nullptr);
    if (!showsPicture(p, dst, k))
        state.SkipWithError("the picture was not presented");
    destroy_bitmap(a);
    destroy_bitmap(b);
}
BENCHMARK(BM_presentWholePicture)->Arg(1)->Arg(2)->Arg(4);

// The scaling alone, of the whole picture.
void BM_scaleLinesWholePicture(benchmark::State &state)
{
    const int k = static_cast<int>(state.range(0));
    BITMAP *p = picture();
    BITMAP *dst = target(k);
    for (auto _ : state) {
        qb::scaleLines(p, dst, k, 0, 639, 0, 479);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * k * k);
}
BENCHMARK(BM_scaleLinesWholePicture)->Arg(1)->Arg(2)->Arg(4);

// The bare library: the whole picture scaled by stretch_blit, and copied
// into the same picture first, as the benchmark above does.
void BM_stretchBlitBaseline(benchmark::State &state)
{
    const int k = static_cast<int>(state.range(0));
    qbtest::headless();
    BITMAP *dst = target(k);
    BITMAP *src = create_bitmap_ex(8, 640, 480);
    BITMAP *a = fullPicture(false), *b = fullPicture(true);
    bool which = false;
    for (auto _ : state) {
        blit((which = !which) ? a : b, src, 0, 0, 0, 0, 640, 480);
        stretch_blit(src, dst, 0, 0, 640, 480, 0, 0, 640 * k, 480 * k);
    }
    benchmark::DoNotOptimize(dst->line[0][0]);
    destroy_bitmap(a);
    destroy_bitmap(b);
    destroy_bitmap(src);
}
BENCHMARK(BM_stretchBlitBaseline)->Arg(1)->Arg(2)->Arg(4);

}  // namespace

BENCHMARK_MAIN();

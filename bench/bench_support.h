// Allegro without a display for the benchmarks: the screen and the game's
// buffers are memory bitmaps, and the game's fonts come from data/ when it
// is there (Allegro's own font otherwise).
#ifndef QB_BENCH_SUPPORT_H
#define QB_BENCH_SUPPORT_H

namespace qbbench {

// Idempotent.
void headless();

}  // namespace qbbench

#endif

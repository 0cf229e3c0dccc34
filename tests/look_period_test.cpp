// The time between two looks at the input, the one wait every loop for the
// player makes: a few milliseconds, and spent asleep.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdio>

#include "platform/i_wait.h"

namespace {

double seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Measured by the clock around many looks. The wait never ends early, so a
// look takes at least its 4 ms on any machine; a loop that does not wait
// at all gets nowhere near the lower bound, however the machine stalls it
// meanwhile. The upper bound, near four looks, leaves a busy machine's late
// wake-ups ample room, and a wait of 40 ms (a timed fall up to 40 ms late)
// is far beyond it. The waits sleep: the thread uses a small share of the
// time they take.
TEST(LookPeriod, AFewMillisecondsAsleep)
{
    const int looks = 250;
    double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < looks; i++)
        qb::waitForInput();
    double wall = seconds(CLOCK_MONOTONIC) - wall0, cpu = seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;

    double lookMs = wall * 1000 / looks;
    std::printf("a look every %.2f ms, the processor busy %.1f%% of the time\n", lookMs, 100 * cpu / wall);
    EXPECT_GE(lookMs, 3.0) << "the waits between looks do not wait";
    EXPECT_LE(lookMs, 15.0) << "the waits between looks are too long";
    EXPECT_LT(cpu, 0.2 * wall) << "the waits between looks keep the processor";
}

}  // namespace

// Waiting in tests, always by the clock: a test that counts screenshots,
// passes or reads instead gives a fast machine less time than a slow one.
#ifndef QB_TESTS_WAITS_H
#define QB_TESTS_WAITS_H

#include <chrono>
#include <functional>

namespace qbtest {

void sleepMs(int ms);

// Looks at cond every stepMs until it holds (true) or timeoutMs has gone
// by (false, after one last look).
bool waitUntil(const std::function<bool()> &cond, int timeoutMs, int stepMs = 5);

// The other way round, for what must not happen: looks at cond every stepMs
// for ms on the clock; false at the first look at which it does not hold.
bool holdsFor(const std::function<bool()> &cond, int ms, int stepMs = 5);

// Waits until what look() returns has stayed the same for steadyMs (true),
// or timeoutMs has gone by (false): for a picture that must settle, as a
// block after its key is let go.
template <class Look> bool waitUntilSteady(Look look, int steadyMs, int timeoutMs, int stepMs = 5)
{
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto was = look();
    auto since = Clock::now();
    while (Clock::now() - since < std::chrono::milliseconds(steadyMs)) {
        if (Clock::now() >= end)
            return false;
        sleepMs(stepMs);
        auto now = look();
        if (!(now == was)) {
            was = now;
            since = Clock::now();
        }
    }
    return true;
}

}  // namespace qbtest

#endif

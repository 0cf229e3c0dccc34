/*
 * Sleeps and polls a condition against the steady clock, which a change of the system time does
 * not move.
 */
#include "waits.h"

#include <chrono>
#include <thread>

namespace qbtest {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool waitUntil(const std::function<bool()> &cond, int timeoutMs, int stepMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (cond())
            return true;
        sleepMs(stepMs);
    }
    // Last look, for a condition met during the final sleep; with timeoutMs 0 it is the only one.
    return cond();
}

bool holdsFor(const std::function<bool()> &cond, int ms, int stepMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (!cond())
            return false;
        sleepMs(stepMs);
    }
    return cond();
}

}  // namespace qbtest

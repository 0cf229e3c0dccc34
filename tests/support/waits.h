// Waiting in tests: a plain sleep, and a wait for a condition that gives up.
#ifndef QB_TESTS_WAITS_H
#define QB_TESTS_WAITS_H

#include <functional>

namespace qbtest {

void sleepMs(int ms);

// Looks at cond every stepMs until it holds (true) or timeoutMs has gone
// by (false, after one last look).
bool waitUntil(const std::function<bool()> &cond, int timeoutMs, int stepMs = 5);

}  // namespace qbtest

#endif

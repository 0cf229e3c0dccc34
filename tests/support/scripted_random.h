// random() and srandom() under the test's control. This file defines them
// in place of the C library's: include it in one source file of a test
// program, and only of a program that wants it (a static helper library
// would hand the fakes to every test program that calls random()).
#ifndef QB_TESTS_SCRIPTED_RANDOM_H
#define QB_TESTS_SCRIPTED_RANDOM_H

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace qbtest {

namespace scripted {
inline std::function<std::vector<long>(int)> script;
inline std::vector<long> numbers{0};
inline size_t next = 0;
inline int calls = 0;
}  // namespace scripted

// From now on the n-th call of srandom (n from 1) starts the numbers
// script(n), which random() then returns in turn, over and over.
inline void scriptRandom(std::function<std::vector<long>(int call)> script)
{
    scripted::script = std::move(script);
    scripted::calls = 0;
    scripted::numbers = {0};
    scripted::next = 0;
}

}  // namespace qbtest

extern "C" void srandom(unsigned int) noexcept
{
    using namespace qbtest::scripted;
    calls++;
    numbers = script ? script(calls) : std::vector<long>{0};
    if (numbers.empty())
        numbers = {0};
    next = 0;
}

extern "C" long random(void) noexcept
{
    using namespace qbtest::scripted;
    long r = numbers[next % numbers.size()];
    next++;
    return r;
}

#endif

#pragma once

#include <QtGlobal>
#include <algorithm>
#include <chrono>

namespace mesavo::test {

// How many times slower this build runs than the plain test build: MESAVO_TEST_TIME_FACTOR, which the
// sanitized test run sets. A time budget a test holds the program to and the limits it gives the program
// (a follow-up's limit, a poll interval) are scaled together, so the test still tells the same thing apart.
inline int timeFactor()
{
    static const int factor = std::max(1, qEnvironmentVariableIntValue("MESAVO_TEST_TIME_FACTOR"));
    return factor;
}

template <typename Rep, typename Period>
std::chrono::duration<Rep, Period> scaled(std::chrono::duration<Rep, Period> time)
{
    return time * timeFactor();
}

// Milliseconds, as QTest::qWait and QElapsedTimer count them.
inline int scaled(int ms) { return ms * timeFactor(); }

} // namespace mesavo::test

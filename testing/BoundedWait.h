#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace ovik::testing {

// Generous enough for a sanitizer build on a machine whose every core is busy: ten times and
// more the longest wait seen there.
inline constexpr std::chrono::seconds kBoundedWaitLimit{60};
// The same in milliseconds, for the waits that take a count of them.
inline constexpr int kBoundedWaitLimitMs = static_cast<int>(std::chrono::milliseconds(kBoundedWaitLimit).count());

// Checks `condition` every couple of milliseconds until it holds or `limit` has passed;
// the failure names what was awaited and how long, so a wait that cannot end fails with a
// message instead of hanging or passing unnoticed.
template <class Condition>
::testing::AssertionResult waitUntil(Condition condition, const std::string& what,
                                     std::chrono::milliseconds limit = kBoundedWaitLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (condition())
                break;
            return ::testing::AssertionFailure() << what << " did not happen within " << limit.count() << " ms";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ovik::testing

#pragma once

// What every build's exports promise a client that stops and closes a streaming camera
// from two threads at once while a third keeps calling parameter functions.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace tqvorere::contract {

struct StopAndCloseCalls {
    std::function<int()> stop;
    std::function<int()> close;
    // One round of parameter calls; repeated until the close has returned.
    std::function<void()> parameters;
};

// Runs the stop, the close and the parameter calls on three threads: every call answers,
// the stop with 0 or 1 and the close with 1, and nothing is left streaming.
inline void stopAndCloseFromTwoThreads(const StopAndCloseCalls& calls)
{
    std::atomic<bool> closed{false};
    std::atomic<int> stopResult{99}, closeResult{99};
    std::thread parameters([&] {
        while (!closed)
            calls.parameters();
    });
    std::thread stopper([&] { stopResult = calls.stop(); });
    std::thread closer([&] {
        closeResult = calls.close();
        closed = true;
    });
    stopper.join();
    closer.join();
    parameters.join();
    EXPECT_TRUE(stopResult == 0 || stopResult == 1) << stopResult;
    EXPECT_EQ(closeResult.load(), 1);
    EXPECT_EQ(calls.stop(), 0) << "nothing left streaming";
}

}  // namespace tqvorere::contract

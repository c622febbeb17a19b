#pragma once

// Counts what frame callbacks see and lets a test wait for a number of them; waits for a
// condition within a bound.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vantri::testing {

class FrameWaiter {
public:
    void add(std::vector<uint8_t> image = {})
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++frames;
        if (!image.empty())
            lastImage = std::move(image);
        changed.notify_all();
    }
    bool waitFor(int wanted, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return frames >= wanted; });
    }
    int count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return frames;
    }
    std::vector<uint8_t> image()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return lastImage;
    }

private:
    std::mutex mutex;  // guards frames, lastImage
    std::condition_variable changed;
    int frames = 0;
    std::vector<uint8_t> lastImage;
};

// Polls a condition until it holds or the limit passes; answers whether it held.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vantri::testing

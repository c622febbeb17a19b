#pragma once

// Work split into horizontal bands of a frame, each on a thread of its own, all waited for.
// A band whose thread cannot be started (no threads left) runs on the calling thread.

#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace qcam {

// Calls band(i) for i = 0 .. count - 1 and returns when every call has returned.
template <typename Band>
void runBands(std::uint32_t count, const Band& band)
{
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            threads.emplace_back([&band, i] { band(i); });
        } catch (const std::system_error&) {
            band(i);
        }
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace qcam

#pragma once

#include <outside/quessa/SimulatedCamera.h>
#include <zel/log.h>
#include <zel/system.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kittest {

// Polls until the condition holds or the time is up; the condition's last result.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Threads of this process (/proc/self/task).
int threadCount();
// Waits, within bounds, until the process has `expected` threads: the kernel lists a thread
// in /proc/self/task for a moment after a join has returned, so a count taken right after
// a join may still hold it.
bool threadsSettleAt(int expected);

// The frame number and row the simulated camera stamps at the start of a row.
unsigned frameNumberOf(const std::vector<unsigned char>& frame);

// A frame callback that keeps copies of the first frames it receives, in buffers
// allocated up front so that the streaming thread never waits on fresh memory; later
// frames are only counted.
class FrameCollector {
public:
    explicit FrameCollector(std::size_t keep = 8, std::size_t frameBytes = 2592 * 1944);
    static int receive(unsigned char* data, unsigned int width, unsigned int height, void* user);

    struct Frame {
        unsigned width = 0;
        unsigned height = 0;
        std::vector<unsigned char> bytes;
    };
    // The frames kept, once the stream has stopped.
    std::vector<Frame> kept() const;
    std::size_t count() const { return received; }
    // The frame number stamped on the newest frame.
    unsigned lastNumber() const { return newest; }

private:
    mutable std::mutex mutex;  // guards frames, keptCount
    std::vector<Frame> frames;
    std::size_t keptCount = 0;
    std::atomic<std::size_t> received{0};
    std::atomic<unsigned> newest{0};
};

// Keeps every line it is given.
class LineObserver : public zel::Observer {
public:
    void logger(const wchar_t* line) override { lines.emplace_back(line); }
    std::vector<std::wstring> lines;
};

// A 5 MP camera plugged into the simulated bus and registered by a System scan.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The camera's read mode by its index in the mode list.
    zel::Resolution resolution(int index) const;

    outside::quessa::SimulatedCamera camera{0};
    zel::System system;
    zel::Device* device = nullptr;
};

} // namespace kittest

/*
 * Implements the shared helpers of the camera tests: polling with a time limit, counting threads,
 * collecting frames and scanning a simulated camera. The collector is filled on the streaming
 * thread while the test polls its atomic counters; the stored frames are guarded by a mutex.
 */
#include "DeviceTestSupport.h"

#include <dirent.h>

#include <thread>

namespace kittest {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // Checks once more after the deadline, so a condition that came true during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        // Each thread has an entry named by its number; the dot entries are skipped. If the
        // directory cannot be opened, the count is 0.
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

bool threadsSettleAt(int expected)
{
    return waitUntil([expected] { return threadCount() == expected; });
}

unsigned frameNumberOf(const std::vector<unsigned char>& frame)
{
    // Low byte first: 0x34, 0x12 gives 0x1234.
    return frame.size() < 2 ? 0u : unsigned(frame[0]) | unsigned(frame[1]) << 8;
}

FrameCollector::FrameCollector(std::size_t keep, std::size_t frameBytes) : frames(keep)
{
    for (Frame& frame : frames)
        frame.bytes.assign(frameBytes, 0);
}

int FrameCollector::receive(unsigned char* data, unsigned int width, unsigned int height, void* user)
{
    auto* collector = static_cast<FrameCollector*>(user);
    const std::size_t size = std::size_t(width) * height;
    {
        std::lock_guard<std::mutex> lock(collector->mutex);
        // The count is tested first, so frames[0] is not touched when nothing is to be kept. A
        // frame within the capacity is copied without allocating; a larger one is only counted.
        if (collector->keptCount < collector->frames.size() && size <= collector->frames[0].bytes.capacity()) {
            Frame& frame = collector->frames[collector->keptCount++];
            frame.width = width;
            frame.height = height;
            frame.bytes.assign(data, data + size);
        }
    }
    // Stored before the count goes up, so a test that sees the new count also sees this frame's
    // number or a later one.
    collector->newest = size >= 2 ? unsigned(data[0]) | unsigned(data[1]) << 8 : 0u;
    ++collector->received;
    return 0;
}

std::vector<FrameCollector::Frame> FrameCollector::kept() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<Frame>(frames.begin(), frames.begin() + std::ptrdiff_t(keptCount));
}

void CameraTest::SetUp()
{
    camera.plug();
    int ids[8] = {};
    ASSERT_EQ(system.scanDevice(zel::DeviceTypeAll, ids), 1);
    device = system.device(ids[0]);
    ASSERT_NE(device, nullptr);
}

zel::Resolution CameraTest::resolution(int index) const
{
    zel::Resolution modes[4] = {};
    device->resolutionList(modes, 4);
    return modes[index];
}

} // namespace kittest

#pragma once

// The library on an in-memory network with simulated cameras, for tests that drive it
// through its exported functions as a client does.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <outside/gige/SimulatedCamera.h>
#include <platform/Clock.h>
#include <yrgige/Link.h>
#include <yrgige/YRGigE_WP.h>

namespace gigetest {

// The platform clock runs on real time plus an offset a test can move forward, and every
// fixed pause of the library returns at once.
class FastTime {
public:
    FastTime();
    ~FastTime();
    void advance(uint64_t ms) { *offset += ms; }

private:
    std::shared_ptr<std::atomic<uint64_t>> offset;
    platform::ClockFunction previousClock;
    platform::SleepFunction previousSleep;
};

// Collects what the library hands to the frame callback of one device.
class FrameSink {
public:
    explicit FrameSink(int index);
    ~FrameSink();
    // Waits until the camera has handled every request sent so far (sensor writes go out
    // without waiting for it), then until two frames delivered after its next frame have
    // come, so that every setting made before the call has reached the frames; a failure
    // saying what did not come.
    ::testing::AssertionResult waitForSettledFrames(const outside::gige::SimulatedCamera& camera,
                                                    int timeoutMs = 10000);
    // Waits for the callback to have run `count` times in all.
    ::testing::AssertionResult waitForFrames(int count, int timeoutMs = 5000);
    ::testing::AssertionResult waitForLinkLoss(int timeoutMs = 5000);
    int frames() const;
    std::vector<uint8_t> lastFrame() const;
    // A fingerprint of every frame delivered, in order.
    std::vector<uint64_t> fingerprints() const;
    int lastWidth() const;
    int lastHeight() const;
    int lastChannels() const;

private:
    static void onFrame(YR_FrameInfo* info);
    int deviceIndex;
};

struct Bench {
    // Cameras of the given models on adapters 0, 1, ... of a fresh in-memory network.
    explicit Bench(const std::vector<outside::gige::SimulatedCamera::Settings>& cameras);
    explicit Bench(const std::string& model = "JX472DK");
    ~Bench();

    outside::gige::SimulatedCamera& camera(int index = 0) { return *simulated.at(size_t(index)); }
    // Waits until the camera of the device has handled every request sent so far (syncCamera).
    void sync(int index = 0);
    std::shared_ptr<yrgige::MemoryNetwork> network;
    FastTime time;

private:
    std::vector<std::unique_ptr<outside::gige::SimulatedCamera>> simulated;
};

// Waits until the camera of the device has handled every request sent so far (a read of
// its user number, whose reply comes after them); the read stays in its request log. A host
// that falls behind a stream loses a reply with its full buffer, as on an adapter, and then
// reads again, up to five times. False when the camera did not answer.
bool syncCamera(int index);

uint64_t fingerprint(const std::vector<uint8_t>& bytes);

// Polls `condition` until it holds, for what gives no event to wait on; a failure naming
// `what` when `timeoutMs` pass first.
::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what,
                                     int timeoutMs = 10000);

// Waits until the camera has sent `count` frames more than it had at the call.
::testing::AssertionResult waitForFramesSent(const outside::gige::SimulatedCamera& camera, int count);

// A still scene (no frame counter) at a quick frame rate.
outside::gige::SimulatedCamera::Settings stillCamera(const std::string& model);
// The same at two frames per second, for large sensors whose frames a test does not need.
outside::gige::SimulatedCamera::Settings slowCamera(const std::string& model);

// YR_OpenDevice, YR_DevCapInit (parameter files in the state root's GigE folder): true
// when both succeed.
bool openAndInitialise(int index = 0, const char* iniDir = nullptr);

}  // namespace gigetest

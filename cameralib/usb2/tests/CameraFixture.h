#pragma once

// What the end-to-end tests share: the builds under test, simulated cameras plugged into
// the USB bus, a frame recorder behind the library's plain-function callback, captured
// message boxes and short sensor pauses.

#include "CameraLibrary.h"

#include <outside/usb2/SimulatedCamera.h>
#include <platform/Clock.h>
#include <platform/MessageBox.h>
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tqvorere::testing {

struct Build {
    const char* name;
    const char* path;
    const outside::usb2::ModelFirmware* firmware;
    const char* registryWord;
    int smallIndex;  // 640 x 480
    int otherIndex;
    int otherWidth, otherHeight;
    int roiIndex;
};

const std::vector<Build>& allBuilds();
const Build& buildNamed(const std::string& name);

// Frames as the library's callback delivers them, identified by the simulator's stamps.
class FrameRecorder {
public:
    FrameRecorder(int width, int height, std::chrono::milliseconds callbackDelay = std::chrono::milliseconds(0));
    ~FrameRecorder();

    static int callback(unsigned char* raw);
    // Waits until `count` frames arrived; false after the time limit.
    bool waitFor(size_t count, std::chrono::seconds limit = std::chrono::seconds(60));
    std::vector<uint32_t> frameNumbers() const;
    int misplacedRows() const;  // rows whose stamp did not match their position
    std::vector<uint8_t> lastFrame() const;

private:
    void record(const unsigned char* raw);

    const int width, height;
    const std::chrono::milliseconds delay;
    mutable std::mutex mutex;  // guards numbers, misplaced, last
    std::condition_variable arrived;
    std::vector<uint32_t> numbers;
    int misplaced = 0;
    std::vector<uint8_t> last;
};

class CameraTest : public ::testing::Test {
protected:
    CameraTest();
    ~CameraTest() override;

    std::unique_ptr<outside::usb2::SimulatedCamera> plug(const Build& build, int index, double speedUp = 40.0);
    static int threadCount();
    static std::string stateFile(const std::string& name);

    platform::MessageBoxCapture messages;
    platform::MessageSink window;

private:
    platform::SleepFunction previousSleep;
};

}  // namespace tqvorere::testing

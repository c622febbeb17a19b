#pragma once

// Plugging simulated cooled cameras in and opening them through qCamInit.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BoundedWait.h"

#include <outside/cooled/SimulatedUsbCamera.h>
#include <qCam/qCam.h>

namespace qcam::testing {

// Simulated USB cameras of the given types at index 0, plugged in for the fixture's life.
class PluggedCameras {
public:
    explicit PluggedCameras(const std::vector<std::uint32_t>& types, double speedUp = 20.0);
    ~PluggedCameras();  // uninitialises the library, then unplugs

    outside::cooled::SimulatedUsbCamera& camera(std::size_t i) { return *cameras[i]; }
    // Pulls camera i out and plugs a new camera of its type in at its port, as a user
    // re-plugs a cable: the bus sees a new device that knows none of the old settings.
    void replug(std::size_t i);
    // qCamInit; the handles in enumeration order.
    std::vector<qCamHandle> open();
    // The handle of the opened camera with this type code, or null.
    qCamHandle handleOf(std::uint32_t type) const;

private:
    std::vector<std::unique_ptr<outside::cooled::SimulatedUsbCamera>> cameras;
    std::vector<qCamHandle> handles;
    double speedUp;
};

// A finished frame as qCamGetFrame hands it out.
struct Frame {
    std::uint32_t width = 0, height = 0, bitsPerPixel = 0;
    std::vector<std::uint8_t> bytes;

    std::size_t stride() const { return (std::size_t{width} * bitsPerPixel / 8 + 3) / 4 * 4; }
    std::uint16_t sample16(std::uint32_t x, std::uint32_t y) const;
    std::uint8_t sample8(std::uint32_t x, std::uint32_t y, int channel = 0) const;
};

// The wait for a frame: room for a loaded machine to make the largest frames (tens of
// megabytes under the sanitizers), and for a network camera's receiver to ride out other test
// programs holding both cores; ten times and more the longest seen there.
inline constexpr int kFrameWaitMs = 120000;

// Waits up to timeoutMs (real time) for a frame; false when none came.
bool waitForFrame(qCamHandle handle, Frame& frame, int timeoutMs = kFrameWaitMs);
// Takes live frames until one of the given size comes (frames of an earlier setting may
// still be in the ring).
bool waitForFrameOfSize(qCamHandle handle, std::uint32_t width, std::uint32_t height, Frame& frame,
                        int timeoutMs = kFrameWaitMs);
// Waits for the single frame of the capture begun, up to the library's own bound for it at the
// camera's settings (QCAM_PARAM_SINGLE_FRAME_BOUND: a few frame times, each read out at a slow
// link's pace) where that is longer than a frame wait.
bool waitForSingleFrame(qCamHandle handle, Frame& frame);

// "Type40500" for type 0x40500: a test name of a camera type.
std::string typeTestName(std::uint32_t type);

// Exposures (milliseconds) a camera type is asked for; whether it has a gain.
struct ProgrammingCase {
    std::uint32_t type;
    std::vector<double> exposures;
    bool hasGain = true;
};
void PrintTo(const ProgrammingCase& c, std::ostream* out);

// Asks a capturing camera for each exposure and then for gains through the library, and
// expects the simulated camera to run each: the exposure within a millisecond (the
// resolution of a long part or of a setting block), the gain as asked (0 without a gain),
// and after the gains still the last exposure.
template <typename SimulatedCamera>
void expectProgrammingTaken(qCamHandle handle, const SimulatedCamera& camera, const ProgrammingCase& c)
{
    const auto expectExposure = [&](double asked) {
        EXPECT_TRUE(ovik::testing::waitUntil([&] { return std::abs(camera.exposureMs() - asked) <= 1.0; },
                                             "the camera exposing " + std::to_string(asked) + " ms"))
            << "the camera exposes " << camera.exposureMs() << " ms";
    };
    for (double asked : c.exposures) {
        ASSERT_TRUE(qCamSetExposure(handle, asked));
        expectExposure(asked);
    }
    for (int asked : {40, 100, 20}) {
        ASSERT_TRUE(qCamSetGain(handle, static_cast<std::uint8_t>(asked)));
        const int expected = c.hasGain ? asked : 0;
        EXPECT_TRUE(ovik::testing::waitUntil([&] { return camera.gain() == expected; },
                                             "the camera at gain " + std::to_string(expected)))
            << "the camera's gain is " << camera.gain();
    }
    expectExposure(c.exposures.back());
}

// Whether the camera received the vendor request (host to device).
bool received(const outside::cooled::SimulatedUsbCamera& camera, std::uint8_t request);

// Waits (at most `limit`, a minute unless given) until the condition holds.
template <typename Condition>
::testing::AssertionResult eventually(Condition condition, const char* what,
                                      std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << "not within " << limit.count() << " s: " << what;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qcam::testing

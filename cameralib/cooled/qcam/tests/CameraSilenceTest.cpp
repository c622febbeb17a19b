// How long a capture has waited for its camera (QCAM_PARAM_CAMERA_SILENCE), on each USB road:
// it grows while the camera holds its frame back, it counts from the camera asked to stream
// (not the capture's buffers, reads or programming before), and a capture that is over has
// none.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <platform/Clock.h>
#include <qCam/CooledProtocol.h>
#include <qCam/OwnParameters.h>

#include "CooledTestSupport.h"

namespace qcam::testing {
namespace {

// The silence the capture reports; -1 when it reports that no capture runs.
std::int64_t silenceOf(qCamHandle handle)
{
    std::uint32_t milliseconds = 0;
    return qCamGetParam(handle, QCAM_PARAM_CAMERA_SILENCE, &milliseconds) == 0 ? std::int64_t{milliseconds} : -1;
}

// A generous bound for a capture's steps under the sanitizers on a loaded machine.
constexpr std::chrono::seconds kStepLimit{60};

class CameraSilence : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(CameraSilence, GrowsWhileTheCameraHoldsItsFrameAndEndsWithTheCapture)
{
    PluggedCameras cameras({GetParam()});
    const qCamHandle handle = cameras.open().at(0);
    auto& camera = cameras.camera(0);
    // One sensor frame makes the single frame (second road: an exposure beyond the window it
    // averages over), the second road's at its smallest readout mode.
    ASSERT_TRUE(qCamSetExposure(handle, 1000));
    if (GetParam() == 0x31200) {
        ASSERT_TRUE(qCamSetMode(handle, 21));
    }
    std::uint32_t value = 0;
    EXPECT_EQ(silenceOf(handle), -1) << "before any capture";
    EXPECT_EQ(qCamSetParam(handle, QCAM_PARAM_CAMERA_SILENCE, &value), 1) << "it cannot be set";

    camera.holdNextFrame();
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    ASSERT_TRUE(eventually([&] { return camera.holdsFrame(); }, "the camera holding its frame", kStepLimit));
    EXPECT_GE(silenceOf(handle), 0) << "the capture runs";
    EXPECT_TRUE(eventually([&] { return silenceOf(handle) >= 1000; }, "a second of silence", kStepLimit));

    camera.releaseHeldFrame();
    EXPECT_TRUE(eventually([&] { return silenceOf(handle) == -1; }, "the capture over once its frame is made",
                           kStepLimit));
    Frame frame;
    EXPECT_TRUE(waitForFrame(handle, frame)) << "the frame waits for the client";
    EXPECT_EQ(silenceOf(handle), -1);
}

// A camera on qCyUsb (first and second road) and one on qWinUsb.
INSTANTIATE_TEST_SUITE_P(Roads, CameraSilence, ::testing::Values(0x40100u, 0x31200u, 0x10110u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) { return typeTestName(info.param); });

constexpr std::int64_t kDayMs = 24 * 60 * 60 * 1000;

// The platform clock while it lives: the steady clock, or a day ahead of it once the
// capture's own work has taken a day (jump()).
class JumpingClock {
public:
    JumpingClock()
    {
        previous = platform::setClockFunction([offset = offset] {
            using namespace std::chrono;
            return static_cast<std::uint64_t>(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + offset->load());
        });
    }
    ~JumpingClock() { platform::setClockFunction(std::move(previous)); }
    JumpingClock(const JumpingClock&) = delete;
    JumpingClock& operator=(const JumpingClock&) = delete;

    void jump() const { offset->store(kDayMs); }
    bool jumped() const { return offset->load() != 0; }
    // jump() for a capture's thread, which may run it after the clock has gone.
    std::function<void()> jumpLater() const
    {
        return [offset = offset] { offset->store(kDayMs); };
    }

private:
    std::shared_ptr<std::atomic<std::int64_t>> offset = std::make_shared<std::atomic<std::int64_t>>(0);
    platform::ClockFunction previous;
};

#if defined(OVIK_ADDRESS_SANITIZER) || defined(OVIK_THREAD_SANITIZER)
// The sanitizer runtime's hooks (its public interface; GCC ships no header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, std::size_t),
                                                         void (*onRelease)(const volatile void*));
#endif

// While a BuffersTakeADay lives, every block of a megabyte or more that its thread allocates
// takes a day of its clock: a capture's buffers as a loaded machine gives them.
class BuffersTakeADay {
public:
    explicit BuffersTakeADay(const JumpingClock& clock) { slowClock = &clock; }
    ~BuffersTakeADay() { slowClock = nullptr; }
    BuffersTakeADay(const BuffersTakeADay&) = delete;
    BuffersTakeADay& operator=(const BuffersTakeADay&) = delete;

    // False where no allocation hook can be had (a build without a sanitizer).
    static bool possible()
    {
#if defined(OVIK_ADDRESS_SANITIZER) || defined(OVIK_THREAD_SANITIZER)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease) != 0;
        return installed;
#else
        return false;
#endif
    }

private:
    static void onAllocation(const volatile void*, std::size_t size)
    {
        if (slowClock != nullptr && size >= kLargeBlock) slowClock->jump();
    }
    static void onRelease(const volatile void*) {}

    static constexpr std::size_t kLargeBlock = std::size_t{1} << 20;
    static thread_local const JumpingClock* slowClock;
};

thread_local const JumpingClock* BuffersTakeADay::slowClock = nullptr;

// A USB camera, the request with which its reader asks it to stream, and the first request of
// the reader's programming before that.
struct StartCase {
    std::uint32_t type;
    std::uint8_t streamRequest;
    std::vector<std::uint8_t> streamRequestData;
    std::uint8_t programmingRequest;
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << typeTestName(c.type);
}

std::string startCaseName(const ::testing::TestParamInfo<StartCase>& info)
{
    return typeTestName(info.param.type);
}

class SilenceStart : public ::testing::TestWithParam<StartCase> {
protected:
    void SetUp() override
    {
        handle = cameras.open().at(0);
        // The second road at its smallest readout mode.
        if (GetParam().type == 0x31200) {
            ASSERT_TRUE(qCamSetMode(handle, 21));
        }
    }

    // The camera holds its frame back; it is let go, and the capture hands it on.
    void expectTheFrameOnceLetGo()
    {
        cameras.camera(0).releaseHeldFrame();
        Frame frame;
        EXPECT_TRUE(waitForFrame(handle, frame));
        qCamStopCapture(handle);
    }

    PluggedCameras cameras{{GetParam().type}};
    qCamHandle handle = nullptr;
};

// A capture's buffers are its own work, which a loaded machine may take seconds for with a
// large frame: here they take a day of the clock, and the reader, asking the camera to stream,
// finds no silence of that day.
class SilenceAfterTheBuffers : public SilenceStart {};

TEST_P(SilenceAfterTheBuffers, CountsNothingOfTheCapturesBuffers)
{
    if (!BuffersTakeADay::possible()) GTEST_SKIP() << "the buffers' day needs a sanitizer's allocation hook";
    auto& camera = cameras.camera(0);
    const JumpingClock clock;
    camera.holdNextVendorRequest(GetParam().streamRequest, GetParam().streamRequestData);
    camera.holdNextFrame();
    {
        const BuffersTakeADay slowBuffers(clock);
        ASSERT_TRUE(qCamBeginCapture(handle, 0));
    }
    EXPECT_TRUE(clock.jumped()) << "the capture allocated no buffer";
    ASSERT_TRUE(eventually([&] { return camera.holdsRequest(); }, "the reader asking the camera to stream", kStepLimit));
    const std::int64_t silence = silenceOf(handle);
    EXPECT_GE(silence, 0);
    EXPECT_LT(silence, kDayMs);
    camera.releaseHeldRequest();
    expectTheFrameOnceLetGo();
}

// The transport's reads that a qCyUsb reader queues before it asks its camera to stream are
// its own work too: here they take a day of the clock, and the silence counts from the camera
// asked to stream. (On qWinUsb the stream's read is queued after the start, as the wait for
// the camera's data.)
class SilenceAfterTheReads : public SilenceStart {};

TEST_P(SilenceAfterTheReads, CountsFromTheCameraAskedToStream)
{
    auto& camera = cameras.camera(0);
    const JumpingClock clock;
    camera.beforeStreamReadQueued(clock.jumpLater());
    camera.holdNextFrame();
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    EXPECT_TRUE(eventually([&] { return camera.holdsFrame(); }, "the camera asked to stream", kStepLimit));
    EXPECT_TRUE(clock.jumped()) << "the reader queued no read";
    // Data would end the silence: the camera holds its frame while it is read.
    EXPECT_TRUE(eventually(
        [&] {
            const std::int64_t silence = silenceOf(handle);
            return silence >= 0 && silence < kDayMs && camera.holdsFrame();
        },
        "a silence counted from the stream's start while the camera holds its frame", kStepLimit))
        << silenceOf(handle) << " ms";
    expectTheFrameOnceLetGo();
    camera.beforeStreamReadQueued({});
}

// A USB reader programs its camera before it asks it to stream, and a busy camera may hold one
// of its requests up for long: the programming is the capture's own work too. Here the camera
// holds the reader's first programming request while the clock moves on a day; the capture
// counts no silence of that day, neither while the camera holds the request nor once it is
// asked to stream.
class SilenceAfterTheProgramming : public SilenceStart {};

TEST_P(SilenceAfterTheProgramming, CountsNothingOfTheCamerasProgramming)
{
    auto& camera = cameras.camera(0);
    const JumpingClock clock;
    camera.holdNextVendorRequest(GetParam().programmingRequest);
    camera.holdNextFrame();
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    ASSERT_TRUE(eventually([&] { return camera.holdsRequest(); }, "the reader programming the camera", kStepLimit));
    clock.jump();
    const std::int64_t whileHeld = silenceOf(handle);
    EXPECT_GE(whileHeld, 0);
    EXPECT_LT(whileHeld, kDayMs) << "the day the camera held the programming counted as silence";
    camera.releaseHeldRequest();
    ASSERT_TRUE(eventually([&] { return camera.holdsFrame(); }, "the camera asked to stream", kStepLimit));
    const std::int64_t streaming = silenceOf(handle);
    EXPECT_GE(streaming, 0);
    EXPECT_LT(streaming, kDayMs) << "the day the camera held the programming counted as silence";
    expectTheFrameOnceLetGo();
}

namespace vendor = protocol::vendor;
const StartCase kFirstRoadCyUsb{0x40100, vendor::kStreamStart, {0}, vendor::kRegister16Write};
const StartCase kSecondRoadCyUsb{0x31200, vendor::kD0, {1}, vendor::kD5};
const StartCase kFirstRoadWinUsb{0x10110, vendor::kStreamStart, {0}, vendor::kSettingBlock};

INSTANTIATE_TEST_SUITE_P(Roads, SilenceAfterTheBuffers,
                         ::testing::Values(kFirstRoadCyUsb, kSecondRoadCyUsb, kFirstRoadWinUsb), startCaseName);
INSTANTIATE_TEST_SUITE_P(CyUsbRoads, SilenceAfterTheReads, ::testing::Values(kFirstRoadCyUsb, kSecondRoadCyUsb),
                         startCaseName);
INSTANTIATE_TEST_SUITE_P(Roads, SilenceAfterTheProgramming,
                         ::testing::Values(kFirstRoadCyUsb, kSecondRoadCyUsb, kFirstRoadWinUsb), startCaseName);

}  // namespace
}  // namespace qcam::testing

#include <platform/usb/BulkInEndpoint.h>
#include <platform/usb/FrameStreamer.h>
#include <platform/usb/SimulatedDevice.h>

#include "BoundedWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace platform::usb {
namespace {

using namespace std::chrono_literals;
using ovik::testing::waitUntil;

constexpr std::size_t kFrameBytes = 256 * 1024;

// A camera that streams the same numbered bytes as its every frame, a frame per 2 ms.
class StreamingCamera : public SimulatedDevice, public FrameSource {
public:
    StreamingCamera() : stream(addBulkIn(0x82, 512, 4)) {}
    ControlResult control(const SetupPacket&, std::uint8_t*) override { return ControlResult::stall(); }
    bool isStreaming() const override { return true; }
    FrameJob takeFrame(std::vector<std::uint8_t>& frame) override
    {
        frame.resize(kFrameBytes);
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
        ++taken;
        FrameJob job;
        job.period = 2ms;
        return job;
    }

    BulkInEndpoint& stream;
    std::atomic<int> taken{0};
};

TEST(FrameStreamer, ACameraThatWaitsForTheHostLosesNothingWhileNoReadIsQueued)
{
    StreamingCamera camera;
    camera.connect();
    FrameStreamer streamer(camera, camera.stream, camera);
    streamer.setWaitsForHost(true);
    ASSERT_TRUE(waitUntil([&] { return camera.stream.waitForRoom(1, 0ms) == 0; }, "the camera's FIFO filling up"));

    std::vector<std::uint8_t> received(kFrameBytes + 512);
    auto done = std::make_shared<Event>(Event::Reset::Manual);
    const auto read = camera.stream.submit(received.data(), received.size(), 1, done);
    ASSERT_TRUE(read);
    ASSERT_EQ(done->wait(30000), WaitResult::Signalled) << "the frame's end";
    EXPECT_EQ(read->status(), IoStatus::Success);
    ASSERT_EQ(read->bytesTransferred(), kFrameBytes) << "the first frame, whole";
    std::vector<std::uint8_t> expected;
    camera.takeFrame(expected);
    received.resize(kFrameBytes);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(camera.stream.droppedBytes(), 0u);
}

}  // namespace
}  // namespace platform::usb

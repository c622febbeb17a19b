#include <platform/usb/BulkInEndpoint.h>
#include <platform/usb/FrameStreamer.h>
#include <platform/usb/SimulatedDevice.h>

#include "BoundedWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace platform::usb {
namespace {

using namespace std::chrono_literals;
using ovik::testing::waitUntil;

constexpr std::size_t kFrameBytes = 256 * 1024;

// A camera whose every frame holds numbered bytes offset by its setting at the frame's start,
// a frame per `period` (2 ms unless set) while it streams.
class StreamingCamera : public SimulatedDevice, public FrameSource {
public:
    StreamingCamera() : stream(addBulkIn(0x82, 512, 4)) {}
    ControlResult control(const SetupPacket&, std::uint8_t*) override { return ControlResult::stall(); }
    bool isStreaming() const override
    {
        ++streamingChecks;
        return streaming;
    }
    FrameJob takeFrame(std::vector<std::uint8_t>& frame) override
    {
        FrameJob job;
        job.period = period;
        job.waitsForHost = framesWaitForHost;
        if (makesWhileSent) {
            frame.clear();
            job.madeWhileSent = madeBytes;
        } else {
            render(frame);
        }
        ++taken;
        return job;
    }
    void beforeSending(std::vector<std::uint8_t>& frame, std::size_t from, std::size_t to) override
    {
        if (!makesWhileSent) return;
        if (from != madeUpTo || frame.size() < to) outOfOrder = true;
        for (std::size_t i = from; i < to && i < frame.size(); ++i) frame[i] = byteAt(i);
        madeUpTo = to % madeBytes;
    }
    void render(std::vector<std::uint8_t>& frame) const
    {
        frame.resize(kFrameBytes);
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = byteAt(i);
    }
    std::uint8_t byteAt(std::size_t i) const { return static_cast<std::uint8_t>((i ^ (i >> 8)) + setting); }

    BulkInEndpoint& stream;
    bool makesWhileSent = false;  // set before streaming starts
    std::size_t madeBytes = kFrameBytes;      // of a frame made while sent; set before streaming starts
    std::chrono::nanoseconds period = 2ms;   // set before streaming starts
    bool framesWaitForHost = false;          // each frame's job asks it; set before streaming starts
    std::size_t madeUpTo = 0;     // the streamer's thread's
    std::atomic<bool> outOfOrder{false};
    std::atomic<bool> streaming{false};
    std::atomic<int> setting{0};
    std::atomic<int> taken{0};
    mutable std::atomic<int> streamingChecks{0};
};

// Whether the streamer waits for the host with every frame, or the camera asks it of each
// frame it takes.
enum class HostWait { EveryFrame, FrameByFrame };

// A streamer that waits for the host, on a camera that then starts streaming.
struct WaitingStreamer {
    explicit WaitingStreamer(StreamingCamera& camera, HostWait wait = HostWait::EveryFrame)
        : streamer(camera, camera.stream, camera)
    {
        camera.connect();
        if (wait == HostWait::EveryFrame)
            streamer.setWaitsForHost(true);
        else
            camera.framesWaitForHost = true;
        camera.streaming = true;
        streamer.wake();
    }
    FrameStreamer streamer;
};

struct HostRead {
    explicit HostRead(std::size_t length) : buffer(length), done(std::make_shared<Event>(Event::Reset::Manual)) {}
    std::vector<std::uint8_t> buffer;
    std::shared_ptr<Event> done;
    std::shared_ptr<BulkRead> read;
};

// One read with room to spare gets one frame, whole, as the camera's setting makes it.
::testing::AssertionResult hostReadsOneWholeFrame(StreamingCamera& camera)
{
    HostRead read(kFrameBytes + 512);
    read.read = camera.stream.submit(read.buffer.data(), read.buffer.size(), 1, read.done);
    if (read.done->wait(30000) != WaitResult::Signalled) return ::testing::AssertionFailure() << "no frame came";
    if (read.read->bytesTransferred() != kFrameBytes)
        return ::testing::AssertionFailure() << read.read->bytesTransferred() << " bytes came";
    std::vector<std::uint8_t> expected;
    camera.render(expected);
    read.buffer.resize(kFrameBytes);
    if (read.buffer != expected) return ::testing::AssertionFailure() << "the frame's bytes differ";
    return ::testing::AssertionSuccess();
}

class WaitsForTheHost : public ::testing::TestWithParam<HostWait> {};

// The host reads the first bytes of a frame, then falls behind until the camera's FIFO is
// full, then reads the rest.
TEST_P(WaitsForTheHost, LosesNothingOfAFrameTheHostFellBehindOn)
{
    StreamingCamera camera;
    WaitingStreamer streamer(camera, GetParam());
    HostRead first(4096), rest(kFrameBytes);
    first.read = camera.stream.submit(first.buffer.data(), first.buffer.size(), 1, first.done);
    ASSERT_EQ(first.done->wait(30000), WaitResult::Signalled) << "a frame starts for a queued read";
    ASSERT_TRUE(waitUntil([&] { return camera.stream.waitForRoom(1, 0ms) == 0; }, "the camera's FIFO filling up"));
    rest.read = camera.stream.submit(rest.buffer.data(), rest.buffer.size(), 1, rest.done);
    ASSERT_EQ(rest.done->wait(30000), WaitResult::Signalled) << "the frame's end";

    std::vector<std::uint8_t> received = first.buffer;
    received.insert(received.end(), rest.buffer.begin(),
                    rest.buffer.begin() + static_cast<std::ptrdiff_t>(rest.read->bytesTransferred()));
    std::vector<std::uint8_t> expected;
    camera.render(expected);
    EXPECT_EQ(received.size(), kFrameBytes) << "the first frame, whole";
    EXPECT_TRUE(received == expected);
    EXPECT_EQ(camera.stream.droppedBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FrameStreamer, WaitsForTheHost, ::testing::Values(HostWait::EveryFrame, HostWait::FrameByFrame),
                         [](const ::testing::TestParamInfo<HostWait>& info) {
                             return std::string(info.param == HostWait::EveryFrame ? "EveryFrame" : "FrameByFrame");
                         });

// A camera that waits for the host starts no frame while nothing is read, so a host that
// reads again later gets a frame of the settings at that time.
TEST(FrameStreamer, ACameraThatWaitsForTheHostStartsNoFrameWhileNothingIsRead)
{
    StreamingCamera camera;
    WaitingStreamer streamer(camera);
    ASSERT_TRUE(waitUntil([&] { return camera.streamingChecks >= 3; }, "the camera looking for a host read"));
    EXPECT_EQ(camera.taken, 0);

    camera.setting = 7;
    EXPECT_TRUE(hostReadsOneWholeFrame(camera)) << "a frame of the setting when the host read";
}

// A camera that makes each frame as it reads it out is asked for every part of it, in order,
// just before the part leaves, and the host reads the frame whole.
TEST(FrameStreamer, ACameraThatMakesItsFrameAsItIsReadOutSendsItWhole)
{
    StreamingCamera camera;
    camera.makesWhileSent = true;
    WaitingStreamer streamer(camera);
    EXPECT_TRUE(hostReadsOneWholeFrame(camera));
    EXPECT_FALSE(camera.outOfOrder) << "a part was asked for out of order, or before the frame had room for it";
}

// A slow frame given up when the camera stops its stream, or starts it afresh, in the middle:
// the next frame begins once the stream is on, not when the abandoned readout would have ended.
class AbandonedFrame : public ::testing::TestWithParam<bool> {};

TEST_P(AbandonedFrame, LeavesTheNextFrameToBeginAtOnce)
{
    const bool restarted = GetParam();
    StreamingCamera camera;
    camera.makesWhileSent = true;
    camera.madeBytes = 64 * 1024 * 1024;  // a part leaves every 0.3 s
    camera.period = 10min;
    camera.connect();
    FrameStreamer streamer(camera, camera.stream, camera);
    camera.streaming = true;
    streamer.wake();
    ASSERT_TRUE(waitUntil([&] { return camera.taken == 1 && streamer.readsOutFrame(); }, "the first frame's readout"));
    if (restarted) {
        streamer.restartStream();
    } else {
        camera.streaming = false;
        ASSERT_TRUE(waitUntil([&] { return !streamer.readsOutFrame(); }, "the stopped frame given up"));
        camera.streaming = true;
        streamer.wake();
    }
    EXPECT_TRUE(waitUntil([&] { return camera.taken == 2; }, "the next frame"));
}

INSTANTIATE_TEST_SUITE_P(StopOrRestart, AbandonedFrame, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Restarted" : "Stopped");
                         });

// A camera that sends one frame per stream start, as a host that reads whole frames starts
// them: a start restarts the stream, then arms one frame. The first frame waits at its take
// until the test lets it go.
class StartedCamera : public SimulatedDevice, public FrameSource {
public:
    StartedCamera() : stream(addBulkIn(0x82, 512, 4)), streamer(*this, stream, *this) { connect(); }
    ~StartedCamera()
    {
        letGo.set();
        streamer.stop();
    }
    ControlResult control(const SetupPacket&, std::uint8_t*) override { return ControlResult::stall(); }
    void start()
    {
        std::lock_guard<std::mutex> lock(mutex);
        streamer.restartStream();
        armed = true;
    }
    bool isStreaming() const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return armed || sending;
    }
    FrameJob takeFrame(std::vector<std::uint8_t>& frame) override
    {
        taking.set();
        letGo.wait();
        std::lock_guard<std::mutex> lock(mutex);
        frame.clear();
        sending = armed;
        if (!armed) return {};
        armed = false;
        streamer.frameTaken();
        frame.assign(kFrameBytes, 0x5A);
        return {};
    }

    Event taking{Event::Reset::Manual};
    Event letGo{Event::Reset::Manual};

private:
    mutable std::mutex mutex;
    bool armed = false;
    bool sending = false;  // the frame taken last is on its way

public:
    BulkInEndpoint& stream;
    FrameStreamer streamer;  // last: its thread uses the members above
};

// A restart before a frame is taken belongs to earlier frames: the frame the start armed
// reaches the host whole, though the streamer was already on its way to take it.
TEST(FrameStreamer, AFrameTakenAfterARestartIsSentWhole)
{
    StartedCamera camera;
    camera.start();
    camera.streamer.wake();
    ASSERT_EQ(camera.taking.wait(30000), WaitResult::Signalled) << "the streamer taking the first frame";
    camera.start();  // a second start, the host's, before the armed frame is taken
    HostRead read(kFrameBytes);
    read.read = camera.stream.submit(read.buffer.data(), read.buffer.size(), 1, read.done);
    camera.letGo.set();
    ASSERT_EQ(read.done->wait(30000), WaitResult::Signalled) << "the armed frame never came";
    EXPECT_EQ(read.read->bytesTransferred(), kFrameBytes);
    EXPECT_EQ(read.buffer, std::vector<std::uint8_t>(kFrameBytes, 0x5A));
}

}  // namespace
}  // namespace platform::usb

#include <outside/usb2/SimulatedCamera.h>

#include <gtest/gtest.h>

#include <functional>

#include "DriverClient.h"

namespace outside::usb2 {
namespace {

using testing::ChunkReader;
using testing::DriverClient;
using testing::Chunk;
using namespace platform::usb;

constexpr int kWidth = 640, kHeight = 480;
constexpr std::uint32_t kBlock = 81920;
// About 250 ms per frame, so that a reader on a loaded machine never falls a frame behind.
constexpr std::uint16_t kLineLength = 2000;
constexpr std::uint16_t kFrameLength = 3000;
constexpr std::uint32_t kChunkTimeoutMs = 10000;
// The camera library gives up on a chunk after this long.
constexpr std::uint32_t kLibraryTimeoutMs = 1500;

class CameraFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera.plug();
        client = std::make_unique<DriverClient>(kPellit, 0);
        ASSERT_TRUE(client->startStream(kWidth, kHeight, kLineLength, kFrameLength));
        reader = std::make_unique<ChunkReader>(client->deviceHandle(), kBlock);
    }

    // Reads to the end of the frame in progress, so that the next chunk starts a frame.
    void skipToFrameStart()
    {
        for (;;) {
            const auto chunk = reader->next(kChunkTimeoutMs);
            ASSERT_TRUE(chunk && chunk->ok);
            if (chunk->bytes.size() < kBlock) return;
        }
    }

    // Sizes of the chunks up to and including the next one shorter than a block.
    std::vector<std::uint32_t> chunksToNextEnd()
    {
        std::vector<std::uint32_t> sizes;
        for (;;) {
            const auto chunk = reader->next(kChunkTimeoutMs);
            if (!chunk || !chunk->ok) return sizes;
            sizes.push_back(static_cast<std::uint32_t>(chunk->bytes.size()));
            if (chunk->bytes.size() < kBlock) return sizes;
        }
    }

    SimulatedCamera camera{kPellit, 0};
    std::unique_ptr<DriverClient> client;
    std::unique_ptr<ChunkReader> reader;
};

// A fault scripted at a frame boundary hits the frame the camera starts next, which may
// already be under way: up to one whole frame can come before the scripted one.
struct DataFaultCase {
    const char* name;
    std::function<void(SimulatedCamera&)> script;
    std::vector<std::vector<std::uint32_t>> transfers;  // chunks up to each end of a transfer
};

class CameraDataFaults : public CameraFaults, public ::testing::WithParamInterface<DataFaultCase> {
protected:
    // Scripts the fault and reads the transfers it shapes and the next frame after them.
    std::vector<std::vector<std::uint32_t>> scriptedTransfers(const DataFaultCase& c)
    {
        std::vector<std::vector<std::uint32_t>> transfers;
        skipToFrameStart();
        if (::testing::Test::HasFatalFailure()) return transfers;
        c.script(camera);
        transfers.push_back(chunksToNextEnd());
        if (transfers.front() == kWholeFrame) transfers.front() = chunksToNextEnd();
        for (std::size_t i = 0; i < c.transfers.size(); ++i) transfers.push_back(chunksToNextEnd());
        return transfers;
    }

    const std::vector<std::uint32_t> kWholeFrame{kBlock, kBlock, kBlock, 61440};
};

// A reader that falls behind on a loaded machine lets the camera's small FIFO overflow,
// which reshapes the transfers as a real camera's would; such a run says nothing of the
// fault and is tried again.
TEST_P(CameraDataFaults, ScriptedFrameEndsAsTheFaultDictates)
{
    constexpr int kAttempts = 5;
    const DataFaultCase& c = GetParam();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::uint64_t droppedBefore = camera.droppedBytes();
        const std::vector<std::vector<std::uint32_t>> transfers = scriptedTransfers(c);
        if (HasFatalFailure()) return;
        if (camera.droppedBytes() != droppedBefore) continue;
        for (std::size_t i = 0; i < c.transfers.size(); ++i) EXPECT_EQ(transfers[i], c.transfers[i]) << c.name << " transfer " << i;
        EXPECT_EQ(transfers.back(), kWholeFrame) << "the next frame is whole again";
        return;
    }
    FAIL() << "the camera dropped bytes while the reader fell behind in each of " << kAttempts << " attempts";
}

INSTANTIATE_TEST_SUITE_P(Scripts, CameraDataFaults,
    ::testing::Values(
        DataFaultCase{"ShortTransfer", [](SimulatedCamera& c) { c.injectShortTransfer(100000); },
                      {{kBlock, 18080}, {kBlock, kBlock, 43360}}},
        DataFaultCase{"LostTransfer", [](SimulatedCamera& c) { c.injectLostData(kBlock, kBlock); },
                      {{kBlock, kBlock, 61440}}},
        DataFaultCase{"ShortTransferOnABlockBoundary", [](SimulatedCamera& c) { c.injectShortTransfer(2 * kBlock); },
                      {{kBlock, kBlock, 0}, {kBlock, 61440}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraFaults, SilenceOutlastsTheLibrarysTimeoutAndStreamingResumes)
{
    ASSERT_NO_FATAL_FAILURE(skipToFrameStart());
    camera.injectSilence(2 * kLibraryTimeoutMs);
    bool timedOut = false;
    for (int i = 0; i < 10 && !timedOut; ++i) {
        const auto chunk = reader->next(kLibraryTimeoutMs);
        timedOut = !chunk;
        if (chunk) {
            ASSERT_TRUE(chunk->ok);
        }
    }
    EXPECT_TRUE(timedOut) << "no read waited out the silence";
    const auto resumed = reader->next(kChunkTimeoutMs);
    ASSERT_TRUE(resumed);
    EXPECT_TRUE(resumed->ok);
}

TEST_F(CameraFaults, ReadErrorFailsOneReadAndTheStreamGoesOn)
{
    camera.injectReadError();
    std::optional<Chunk> chunk;
    do {
        chunk = reader->next(kChunkTimeoutMs);
        ASSERT_TRUE(chunk);
    } while (chunk->ok);
    EXPECT_EQ(chunk->error, IoError::GenFailure);
    const auto after = reader->next(kChunkTimeoutMs);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->ok);
}

TEST_F(CameraFaults, UnplugMidStreamFailsPendingReadsAndTheDeviceIsGone)
{
    ASSERT_NO_FATAL_FAILURE(skipToFrameStart());
    camera.injectUnplug(100000);
    std::optional<Chunk> chunk;
    do {
        chunk = reader->next(kChunkTimeoutMs);
        ASSERT_TRUE(chunk) << "a pending read never completed";
    } while (chunk->ok);
    EXPECT_EQ(chunk->error, IoError::DeviceNotConnected);
    EXPECT_FALSE(camera.isPlugged());
    EXPECT_FALSE(client->writeRegister(0x3012, 10));
    EXPECT_EQ(lastError(), IoError::DeviceNotConnected);
    EXPECT_FALSE(DriverClient(kPellit, 0).isOpen());

    camera.plug();
    EXPECT_TRUE(DriverClient(kPellit, 0).isOpen());
}

class PendingReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(client.isOpen());
        for (auto& slot : slots) ASSERT_TRUE(readFile(client.deviceHandle(), buffer.data(), kBlock, slot));
    }

    void expectAllEndWith(IoError error)
    {
        for (auto& slot : slots) {
            ASSERT_EQ(slot.wait(kChunkTimeoutMs), platform::WaitResult::Signalled);
            std::uint32_t bytes = 0;
            EXPECT_FALSE(getOverlappedResult(client.deviceHandle(), slot, &bytes, false));
            EXPECT_EQ(lastError(), error);
        }
    }

    testing::PluggedCamera camera{kQuarvel, 0};
    DriverClient client{kQuarvel, 0};
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kBlock);
    Overlapped slots[4];
};

TEST_F(PendingReads, UnplugCompletesThemWithAnError)
{
    camera.unplug();
    expectAllEndWith(IoError::DeviceNotConnected);
}

TEST_F(PendingReads, CancelCompletesThemAsCancelled)
{
    ASSERT_TRUE(cancelIo(client.deviceHandle()));
    expectAllEndWith(IoError::OperationAborted);
}

}  // namespace
}  // namespace outside::usb2

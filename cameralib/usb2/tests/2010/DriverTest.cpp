// The driver object's transfer sizes and frame read against the simulated camera's stream.

#include "DrvUsb.h"

#include "Client2010.h"

#include <functional>

namespace tqvorere2010::testing {
namespace {

// A reader starved on a loaded machine may miss a few frames in a row; fifty reads bound a
// driver that never gets to what a test waits for.
constexpr int kReads = 50;

TEST(DriverSizes2010, BlocksOf128RowsFromThreeHundredAndEightyFourRowsOn)
{
    const struct {
        int rows;
        std::uint32_t block;
        std::uint32_t transfers;
        std::uint32_t last;
    } cases[] = {
        {2058, 327680, 17, 25600},  // mode 1, 8-bit
        {624, 327680, 5, 286720},   // mode 0, 16-bit
        {312, 163840, 5, 143360},   // mode 0, 8-bit
        {4116, 327680, 33, 51200},  // mode 1, 16-bit
    };
    for (const auto& c : cases) {
        DrvUsb driver(kSorbat);
        driver.setTransferSizes(2560, c.rows);
        EXPECT_EQ(driver.blockSize(), c.block) << c.rows;
        EXPECT_EQ(driver.transfersPerFrame(), c.transfers) << c.rows;
        EXPECT_EQ(driver.frameBytes() % driver.blockSize(), c.last) << c.rows;
    }
}

// Streams the other mode (1029 rows of 8-bit samples), which the camera reads out until a
// mode update selects another.
class DriverRead : public Camera2010Test {
protected:
    void SetUp() override
    {
        // At the camera's own pace, whether the driver reads or not, as a camera without a
        // frame buffer streams: a faster camera overflows its FIFO whenever a loaded
        // machine's reader falls behind, and whole frames become a matter of luck.
        plug(kSorbat, 0, 1.0);
        camera->setWaitsForHost(false);
        ASSERT_TRUE(driver.open());
        driver.setTransferSizes(2560, 1029);
        ASSERT_TRUE(driver.control(kRequestStream, kStreamOn, kStreamIndex));
        frame.resize(driver.frameBytes());
    }

    // The frame's number, from its first row's stamp.
    std::uint32_t number() const { return static_cast<std::uint32_t>(frame[0] | frame[1] << 8); }
    int readUntilComplete()
    {
        for (int attempt = 0; attempt < kReads; ++attempt)
            if (driver.readFrame(frame.data()) == 1) return 1;
        return 0;
    }

    DrvUsb driver{kSorbat};
    std::vector<std::uint8_t> frame;
};

TEST_F(DriverRead, FramesArriveWholeAndInOrder)
{
    ASSERT_EQ(readUntilComplete(), 1);
    const std::uint32_t first = number();
    // A reader that falls behind (a loaded machine) overflows the camera's FIFO, and the frame
    // cut short is not delivered; the next whole one is.
    ASSERT_EQ(readUntilComplete(), 1);
    EXPECT_EQ(frame, camera->renderFrame(number()));
    EXPECT_GT(number(), first);
}

// A read that meets a short transfer starts again with the next frame: the frame cut short
// is never delivered, the ones after it arrive whole.
TEST_F(DriverRead, AFrameCutShortIsNeverDelivered)
{
    ASSERT_EQ(readUntilComplete(), 1);
    const std::uint32_t cut = camera->framesProduced();
    camera->injectShortTransfer(100000);
    ASSERT_EQ(readUntilComplete(), 1);
    EXPECT_NE(number(), cut);
    EXPECT_EQ(frame, camera->renderFrame(number()));
}

// The camera streams on while the test reads: a fault may hit a frame sent between two
// reads, so each is scripted again until a read meets it.
TEST_F(DriverRead, ASecondShortTransferOrAWrongLastLengthLosesTheFrame)
{
    const auto lostWith = [this](const std::function<void()>& fault) {
        for (int attempt = 0; attempt < kReads; ++attempt) {
            fault();
            if (driver.readFrame(frame.data()) == 0) return true;
        }
        return false;
    };
    ASSERT_EQ(readUntilComplete(), 1);
    EXPECT_TRUE(lostWith([this] {
        camera->injectShortTransfer(100000);
        camera->injectShortTransfer(120000);
        camera->injectShortTransfer(140000);
    })) << "the restart after the first short transfer meets the second";
    ASSERT_EQ(readUntilComplete(), 1);
    EXPECT_TRUE(lostWith([this] { camera->injectLostData(2560 * 1000, 4096); })) << "a short last transfer";
}

TEST_F(DriverRead, AnUnpluggedCameraEndsTheReadWithAnError)
{
    ASSERT_EQ(readUntilComplete(), 1);
    camera->injectUnplug(300000);
    // Reads before the unplug answer a whole frame, or none when a loaded machine's reader fell
    // behind; the read that meets the unplug answers the error.
    int result = 1;
    for (int attempt = 0; attempt < kReads && result != -1; ++attempt) result = driver.readFrame(frame.data());
    EXPECT_EQ(result, -1);
}

}  // namespace
}  // namespace tqvorere2010::testing

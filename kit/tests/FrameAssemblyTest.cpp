/*
 * Checks how a frame is split into transfers, how it is put together again, and the stream's byte
 * and rate counters. planTransfers gives the number of full transfers and the length of the tail,
 * and FrameAssembler judges incoming transfers against that plan. A transfer shorter than full
 * size closes the frame as Complete or Bad, and the next one starts a new frame.
 */
#include "src/frame_stream_p.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zel {
namespace {

TEST(TransferPlan, FramesOfEveryModeAtTheDefaultTransferSize)
{
    // For 640 x 480, 307,200 bytes hold four transfers of 65,536 and leave 45,056, hence five in
    // all. 1024 x 768 is exactly twelve, so its tail is 0 and count does not include a zero-length
    // transfer.
    const struct {
        std::size_t width, height, count, fullPerFrame, lastBytes;
    } cases[] = {
        {2592, 1944, 77, 76, 58112},
        {1280, 960, 19, 18, 49152},
        {640, 480, 5, 4, 45056},
        {1024, 768, 12, 12, 0},
    };
    for (const auto& c : cases) {
        const TransferPlan plan = planTransfers(c.width * c.height, 512 * 128);
        EXPECT_EQ(plan.count, c.count) << c.width;
        EXPECT_EQ(plan.fullPerFrame, c.fullPerFrame) << c.width;
        EXPECT_EQ(plan.lastBytes, c.lastBytes) << c.width;
    }
    // A transfer size of 0 gives an empty plan instead of a division by zero.
    EXPECT_EQ(planTransfers(1000, 0).count, 0u);
}

// A frame of 10 bytes in transfers of 4: two full transfers and a short one of 2, or, at
// 5-byte transfers, two full ones and a zero-length one.
class Assembly : public ::testing::Test {
protected:
    FrameAssembler::Result add(FrameAssembler& assembler, std::size_t length)
    {
        // This copy is gone when add returns, so the assembler has to keep the bytes itself for
        // frame() to match later.
        const std::vector<unsigned char> transfer(bytes.begin() + next, bytes.begin() + next + length);
        next += length;
        return assembler.add(transfer.data(), length);
    }

    std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(64);
        std::iota(b.begin(), b.end(), 1);
        return b;
    }();
    std::size_t next = 0;
};

using Result = FrameAssembler::Result;

TEST_F(Assembly, AWholeFrameIsTheExpectedFullTransfersAndTheExpectedTail)
{
    FrameAssembler assembler(planTransfers(10, 4));
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    EXPECT_EQ(add(assembler, 2), Result::Complete);
    EXPECT_EQ(assembler.frame(), std::vector<unsigned char>(bytes.begin(), bytes.begin() + 10));
}

TEST_F(Assembly, AnExactMultipleEndsOnItsZeroLengthTransfer)
{
    FrameAssembler assembler(planTransfers(10, 5));
    // The second pass expects bytes 11 to 20, which shows that a completed frame is cleared before
    // the next.
    for (int frame = 0; frame < 2; ++frame) {
        const std::size_t start = next;
        EXPECT_EQ(add(assembler, 5), Result::Pending);
        EXPECT_EQ(add(assembler, 5), Result::Pending);
        EXPECT_EQ(add(assembler, 0), Result::Complete);
        EXPECT_EQ(assembler.frame(), std::vector<unsigned char>(bytes.begin() + start, bytes.begin() + start + 10));
    }
}

TEST_F(Assembly, TooFewOrTooManyFullTransfersOrAWrongTailMakeABadFrame)
{
    FrameAssembler assembler(planTransfers(10, 4));
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    EXPECT_EQ(add(assembler, 2), Result::Bad) << "a frame joined part-way, as after a start";
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    // Already 12 bytes for a 10-byte frame, yet still Pending: the verdict waits for the short
    // transfer.
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    EXPECT_EQ(add(assembler, 2), Result::Bad) << "one full transfer too many";
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    EXPECT_EQ(add(assembler, 1), Result::Bad) << "a tail of the wrong length";
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    EXPECT_EQ(add(assembler, 4), Result::Pending);
    EXPECT_EQ(add(assembler, 2), Result::Complete) << "the next frame is whole again";
}

TEST(StreamCounters, ByteCountWrapsAndRatesCountWholeMiB)
{
    EXPECT_EQ(addStreamBytes(2147483600, 47), 2147483647);
    EXPECT_EQ(addStreamBytes(2147483600, 48), 0) << "past 2,147,483,647 the count starts again";
    // 3,900,000 bytes are 3.7 MiB, counted as 3, and 3 / 2 s = 1.5.
    EXPECT_DOUBLE_EQ(transferRateOf(3900000, 2.0), 1.5);
    EXPECT_DOUBLE_EQ(transferRateOf(3900000, 0.0), 0.0) << "before any time has elapsed";
}

} // namespace
} // namespace zel

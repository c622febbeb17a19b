/*
 * Checks the hand-over between a writer, which fills writeSlot and then publishes, and a reader,
 * which calls take before it looks at readSlot; a frame's number travels in its width.
 */
#include <gtest/gtest.h>

#include "CameraRecord.h"

namespace qcam {
namespace {

// Marks the write slot's frame and publishes it.
void finish(FrameRing& ring, std::uint32_t frame)
{
    ring.writeSlot().width = frame;
    ring.publish();
}

TEST(FrameRing, ASlowClientGetsTheNewestFinishedFrame)
{
    FrameRing ring;
    EXPECT_FALSE(ring.take());
    for (std::uint32_t frame = 1; frame <= 5; ++frame) finish(ring, frame);
    ASSERT_TRUE(ring.take());
    EXPECT_EQ(ring.readSlot().width, 5u);
    EXPECT_FALSE(ring.take());  // nothing newer yet
    finish(ring, 6);
    ASSERT_TRUE(ring.take());
    EXPECT_EQ(ring.readSlot().width, 6u);
}

TEST(FrameRing, TheWriterNeverWritesTheSlotBeingRead)
{
    FrameRing ring;
    finish(ring, 1);
    ASSERT_TRUE(ring.take());
    // The loop never calls take, so this slot stays the reader's while eight more frames are
    // published, and must still hold frame 1 afterwards.
    FrameSlot* reading = &ring.readSlot();
    for (std::uint32_t frame = 2; frame < 10; ++frame) {
        EXPECT_NE(&ring.writeSlot(), reading);
        finish(ring, frame);
    }
    EXPECT_EQ(reading->width, 1u);
}

}  // namespace
}  // namespace qcam

// A process whose allocator refuses blocks over 16 MiB, as a machine short of memory does:
// counting cameras allocates no frame buffers, and an initialisation whose buffers cannot be
// allocated reports it. (The sanitizers' throwing operator new ends the process instead of
// throwing, so only allocations that may fail are made on these paths.)
#include "AllocationLimit.h"
#include "CameraFixture.h"

OVIK_ALLOCATION_LIMIT_MB(16)

namespace tqvorere::testing {
namespace {

using MemoryLimit = CameraTest;

TEST_F(MemoryLimit, CountingAndInitialisingReportWhatCannotBeAllocated)
{
    OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT();
    const Build& build = buildNamed("Ferrio");  // 4384 x 3288: a full frame's buffers exceed the limit
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    unsigned char count = 0, saved = 9, reserved = 9;
    EXPECT_EQ(library.CameraGetMultiCameraNumber(&count, &saved, &reserved), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(library.CameraInit(nullptr, 0, window.handle(), 1, window.handle()), -2) << "full-frame buffers";
    EXPECT_EQ(library.CameraPlay(), 0);
    EXPECT_EQ(library.CameraUnInit(), 1);

    FrameRecorder recorder(640, 480);
    ASSERT_EQ(library.CameraInit(&FrameRecorder::callback, build.smallIndex, window.handle(), 1, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    EXPECT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(library.CameraStop(), 1);
    EXPECT_EQ(library.CameraUnInit(), 1);
}

}  // namespace
}  // namespace tqvorere::testing

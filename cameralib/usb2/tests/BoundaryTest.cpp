// A process whose allocator refuses blocks over 16 MiB, as a machine short of memory does:
// counting cameras allocates no frame buffers, and an initialisation whose buffers cannot be
// allocated reports it. (The sanitizers' throwing operator new ends the process instead of
// throwing, so only allocations that may fail are made on these paths.)
#include "CameraFixture.h"

// The sanitizers' allocator refuses larger blocks: operator new throws, malloc returns null.
// (Visible, so that the sanitizer runtime finds them.)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "max_allocation_size_mb=16:allocator_may_return_null=1";
}
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options()
{
    return "max_allocation_size_mb=16:allocator_may_return_null=1";
}

namespace tqvorere::testing {
namespace {

using MemoryLimit = CameraTest;

TEST_F(MemoryLimit, CountingAndInitialisingReportWhatCannotBeAllocated)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the allocation limit needs a sanitizer build";
#endif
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

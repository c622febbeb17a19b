#pragma once

// Work on a frame split into bands of rows (or of any indexes) that run side by side.
// Ordinary builds run the bands on oneTBB's worker threads, which live across frames;
// ThreadSanitizer builds run them on threads of their own, whose hand-overs the sanitizer
// sees, so that it reports a race between two bands or between a band and the thread that
// hands the frame on.

#include <functional>

#include <platform/Export.h>

namespace platform {

struct BandPlan {
    // A band of at most this many indexes is not split further.
    int grain = 1;
    // At most this many threads, the calling one included; 0: as many as the process may use.
    int threads = 0;
};

// Calls band(first, end) over bands that together cover the indexes 0 .. count - 1, each
// index once, and returns when every call has returned. What a band throws is thrown here
// once the bands under way have ended.
PLATFORM_EXPORT void runBands(int count, const BandPlan& plan, const std::function<void(int first, int end)>& band);

}  // namespace platform

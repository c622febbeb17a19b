// The Ombr camera's library: the 2010 form with a two-argument capture and a region of
// interest that the camera keeps for its clients (its one readout mode stays as it is).

#include "Exports.h"
#include "ActiveModel.h"

#include <algorithm>
#include <mutex>

using tqvorere2010::Library;

namespace {

constexpr int kCaptureJpegQuality = 80;

struct Region {
    std::mutex mutex;  // guards x, y, width, height
    std::uint16_t x = 0, y = 0, width = 0, height = 0;
};

Region& region()
{
    static Region stored;
    return stored;
}

}  // namespace

TQVORERE2010_API int CameraCaptureFile(const char* path, int typeFlags)
{
    return tqvorere2010::lifecycleCall(
        __func__, [=](Library& library) { return library.captureFile(path, typeFlags, kCaptureJpegQuality); });
}

// Kept within the camera's output frame.
TQVORERE2010_API int CameraSetROI(int x, int y, int width, int height)
{
    return tqvorere2010::guardedCall(__func__, [=] {
        const tqvorere2010::ResolutionMode& frame = tqvorere2010::activeModel().modes[0];
        const int left = std::clamp(x, 0, frame.outputWidth - 1), top = std::clamp(y, 0, frame.outputHeight - 1);
        Region& stored = region();
        std::lock_guard<std::mutex> lock(stored.mutex);
        stored.x = static_cast<std::uint16_t>(left);
        stored.y = static_cast<std::uint16_t>(top);
        stored.width = static_cast<std::uint16_t>(std::clamp(width, 1, frame.outputWidth - left));
        stored.height = static_cast<std::uint16_t>(std::clamp(height, 1, frame.outputHeight - top));
        return 1;
    });
}

TQVORERE2010_API int CameraGetROI(std::uint16_t* x, std::uint16_t* y, std::uint16_t* width, std::uint16_t* height)
{
    return tqvorere2010::guardedCall(__func__, [=] {
        const tqvorere2010::ResolutionMode& frame = tqvorere2010::activeModel().modes[0];
        Region& stored = region();
        std::lock_guard<std::mutex> lock(stored.mutex);
        *x = stored.x;
        *y = stored.y;
        *width = stored.width != 0 ? stored.width : static_cast<std::uint16_t>(frame.outputWidth);
        *height = stored.height != 0 ? stored.height : static_cast<std::uint16_t>(frame.outputHeight);
        return 1;
    });
}

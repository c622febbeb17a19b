#include "Library.h"
#include "Messages.h"

#include <platform/Preview.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using tqvorere::CommUsb;
using tqvorere::Library;

namespace {

// Saves and releases the camera of the slot and frees the frame buffers.
void releaseCamera(Library& library)
{
    library.stop();
    if (std::unique_ptr<CommUsb> camera = library.takeCamera()) {
        camera->saveTeam(camera->currentTeam);
        camera->releaseSensor();
    }
    library.freeBuffers();
}

// Regions smaller than this cannot be demosaiced.
constexpr int kMinimumRoiSide = 16;

}  // namespace

TQVORERE_API int CameraInit(CameraFrameCallback callback, int resolutionIndex, void* displayWindow, int cameraNumber,
                            void* messageWindow)
{
    Library& library = Library::instance();
    std::lock_guard<std::recursive_mutex> lock(library.lifecycleMutex);
    releaseCamera(library);
    std::unique_ptr<CommUsb> camera(new (std::nothrow) CommUsb(tqvorere::activeModel()));
    if (!camera || !camera->driver.selectCamera(cameraNumber))
        return -1;
    library.messageWindow = messageWindow;
    library.callback = callback;
    {
        std::lock_guard<std::mutex> pendingLock(library.pendingMutex);
        camera->applyRoi(library.pendingRoi);
    }
    const bool roiTooSmall = camera->normalisedIndex(resolutionIndex) == camera->model.roiIndex
                             && (camera->roi.width < kMinimumRoiSide || camera->roi.height < kMinimumRoiSide);
    if (roiTooSmall || !camera->initCamera(resolutionIndex)) {
        camera.reset();
        // The host application stays up: the caller sees -1 and decides.
        tqvorere::showMessage("Init Camera failed!", "Error", tqvorere::MessageIcon::Error);
        return -1;
    }
    CommUsb* cam = camera.get();
    library.setCamera(std::move(camera));
    if (!library.allocateBuffers(cam->frameWidth, cam->frameHeight))
        return -2;
    cam->displayWindow = displayWindow;
    cam->driver.control(tqvorere::streamOnRequest(cam->model));
    return 1;
}

TQVORERE_API int CameraUnInit()
{
    Library& library = Library::instance();
    std::lock_guard<std::recursive_mutex> lock(library.lifecycleMutex);
    releaseCamera(library);
    return 1;
}

TQVORERE_API int CameraPlay()
{
    Library& library = Library::instance();
    std::lock_guard<std::recursive_mutex> lock(library.lifecycleMutex);
    return library.play() ? 1 : 0;
}

TQVORERE_API int CameraStop()
{
    Library& library = Library::instance();
    std::lock_guard<std::recursive_mutex> lock(library.lifecycleMutex);
    return library.stop() ? 1 : 0;
}

TQVORERE_API int CameraGetMultiCameraNumber(unsigned char* count, unsigned char* savedResolution, unsigned char* reserved)
{
    // A camera of its own, so that an initialised camera in the slot stays as it is.
    std::unique_ptr<CommUsb> probe(new (std::nothrow) CommUsb(tqvorere::activeModel()));
    if (!probe)
        return -1;
    const uint8_t found = probe->driver.enumerate();
    if (count)
        *count = found;
    if (savedResolution)
        *savedResolution = static_cast<unsigned char>(probe->savedResolution);
    if (reserved)
        *reserved = 0;
    return 1;
}

TQVORERE_API int CameraGetImageSize(int* width, int* height)
{
    CommUsb* camera = Library::instance().camera();
    if (!camera)
        return 0;
    if (width)
        *width = camera->frameWidth;
    if (height)
        *height = camera->frameHeight;
    return 1;
}

TQVORERE_API unsigned char* CameraISP(const unsigned char* rawFrame)
{
    CommUsb* camera = Library::instance().camera();
    if (!camera || !rawFrame)
        return nullptr;
    const int width = camera->frameWidth, height = camera->frameHeight;
    camera->process(rawFrame, camera->ispResult(), width, height);
    if (!camera->model.autoExposureInPipeline && camera->autoExposure)
        camera->autoExposureStep(camera->ispResult(), width, height);
    return camera->ispResult();
}

TQVORERE_API int CameraImageProcess(const unsigned char* rawFrame, unsigned char* rgb24)
{
    CommUsb* camera = Library::instance().camera();
    if (!camera)
        return 0;
    if (!rawFrame || !rgb24)
        return -1;
    camera->process(rawFrame, rgb24, camera->frameWidth, camera->frameHeight);
    return 1;
}

TQVORERE_API void CameraDisplayRGB24(const unsigned char* rgb24)
{
    CommUsb* camera = Library::instance().camera();
    if (!camera || !rgb24 || !camera->displayWindow)
        return;
    const int width = camera->frameWidth, height = camera->frameHeight;
    const size_t row = static_cast<size_t>(width) * 3, stride = (row + 3) & ~size_t{3};
    std::vector<uint8_t> padded(stride * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(padded.data() + y * stride, rgb24 + y * row, row);
    tqvorere::Window source;
    {
        std::lock_guard<std::mutex> lock(camera->windowMutex);
        source = camera->displaySource;
    }
    platform::drawPreviewImage(static_cast<platform::WindowHandle>(camera->displayWindow), width, height, 24,
                               padded.data(), {source.x, source.y, source.width, source.height}, width, height);
}

TQVORERE_API int CameraSetDisplayWindow(int x, int y, int width, int height)
{
    CommUsb* camera = Library::instance().camera();
    if (!camera)
        return 0;
    x = std::max(x, 0);
    y = std::max(y, 0);
    const int w = camera->modeWidth, h = camera->modeHeight;
    if (x > w || y > h || width > w - x || height > h - y)
        return 0;
    std::lock_guard<std::mutex> lock(camera->windowMutex);
    camera->displaySource = {x, y, width, height};
    return 1;
}

TQVORERE_API int CameraSetVideoMessage(int message)
{
    Library::instance().videoMessage = message;
    return 1;
}

TQVORERE_API int CameraSetSnapMode(int)
{
    return -4;
}

TQVORERE_API int CameraGetSnapMode(unsigned char* mode)
{
    if (mode)
        *mode = 0;
    return 1;
}

TQVORERE_API int CameraLoadDefault()
{
    CommUsb* camera = Library::instance().camera();
    if (!camera)
        return 0;
    camera->loadDefaults();
    return 1;
}

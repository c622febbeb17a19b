/*
 * Creates and deletes the camera held by the library, starts and stops its streaming, and runs
 * single frames through its image processing or onto the display window. CameraInit fills the slot
 * and the buffers, CameraPlay then starts the frames, and CameraUnInit empties both again. These
 * calls take the lifecycle lock, while the ones that only use the camera take the slot lock
 * through withCamera. A few answer without a camera, such as CameraSetVideoMessage.
 */
#include "ExportCall.h"
#include "Messages.h"

#include <platform/Preview.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using tqvorere::CommUsb;
using tqvorere::Library;
using tqvorere::lifecycleCall;
using tqvorere::withCamera;

namespace {

// Saves and releases the camera of the slot and frees the frame buffers.
void releaseCamera(Library& library)
{
    // The threads are stopped before the camera leaves the slot, since they use it. With an empty
    // slot nothing is saved and only the buffers are freed.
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
    return lifecycleCall("CameraInit", [&](Library& library) {
        // The old camera goes first, so its settings are saved before the new object is built, and
        // either CAMERA_FAILED return below leaves the slot empty.
        releaseCamera(library);
        std::unique_ptr<CommUsb> camera(new (std::nothrow) CommUsb(tqvorere::activeModel()));
        if (!camera || !camera->driver.selectCamera(cameraNumber))
            return int(CAMERA_FAILED);
        library.messageWindow = messageWindow;
        library.callback = callback;
        {
            std::lock_guard<std::mutex> pendingLock(library.pendingMutex);
            camera->applyRoi(library.pendingRoi);
        }
        // The size limit counts only when the region mode is the one asked for. A region 8 wide
        // and 480 high then fails, but does not stop any other resolution.
        const bool roiTooSmall = camera->normalisedIndex(resolutionIndex) == camera->model.roiIndex
                                 && (camera->roi.width < kMinimumRoiSide || camera->roi.height < kMinimumRoiSide);
        if (roiTooSmall || !camera->initCamera(resolutionIndex)) {
            camera.reset();
            // The host application stays up: the caller sees -1 and decides.
            tqvorere::showMessage("Init Camera failed!", "Error", tqvorere::MessageIcon::Error);
            return int(CAMERA_FAILED);
        }
        CommUsb* cam = camera.get();
        // From here the slot owns the camera; cam is a borrowed pointer, needed because the move
        // empties the local one.
        library.setCamera(std::move(camera));
        if (!library.allocateBuffers(cam->frameWidth, cam->frameHeight) || !cam->allocateIspBuffer())
            return int(CAMERA_NO_MEMORY);
        cam->displayWindow = displayWindow;
        cam->driver.control(tqvorere::streamOnRequest(cam->model));
        return int(CAMERA_OK);
    });
}

TQVORERE_API int CameraUnInit()
{
    return lifecycleCall("CameraUnInit", [](Library& library) {
        releaseCamera(library);
        return int(CAMERA_OK);
    });
}

TQVORERE_API int CameraPlay()
{
    return lifecycleCall("CameraPlay", [](Library& library) { return library.play(); });
}

TQVORERE_API int CameraStop()
{
    // stop() reports whether streaming was running, so stopping an idle camera answers
    // CAMERA_REFUSED.
    return lifecycleCall("CameraStop", [](Library& library) { return library.stop() ? CAMERA_OK : CAMERA_REFUSED; });
}

TQVORERE_API int CameraGetMultiCameraNumber(unsigned char* count, unsigned char* savedResolution, unsigned char* reserved)
{
    // Neither the slot lock nor the lifecycle lock is taken, and the call is not refused inside
    // the frame callback.
    return tqvorere::guardedCall("CameraGetMultiCameraNumber", [&] {
        // A camera object of its own, so that an initialised camera in the slot stays as it
        // is; it reads the registry and enumerates, and allocates no frame buffers.
        const CommUsb probe(tqvorere::activeModel());
        if (count)
            *count = probe.driver.presentCount();
        if (savedResolution)
            *savedResolution = static_cast<unsigned char>(probe.savedResolution);
        if (reserved)
            *reserved = 0;
        return int(CAMERA_OK);
    });
}

TQVORERE_API int CameraGetImageSize(int* width, int* height)
{
    return withCamera("CameraGetImageSize", [&](CommUsb& camera) {
        if (width)
            *width = camera.frameWidth;
        if (height)
            *height = camera.frameHeight;
        return int(CAMERA_OK);
    });
}

TQVORERE_API unsigned char* CameraISP(const unsigned char* rawFrame)
{
    unsigned char* result = nullptr;
    // The code of withCamera is dropped, so a null result is the only sign of failure. The buffer
    // belongs to the camera and is written again by the next call; the caller must not free it.
    withCamera("CameraISP", [&](CommUsb& camera) {
        if (!rawFrame || !camera.ispResult())
            return int(CAMERA_REFUSED);
        const int width = camera.frameWidth, height = camera.frameHeight;
        camera.process(rawFrame, camera.ispResult(), width, height);
        // Models that adjust exposure inside the pipeline are left out, as a step here would
        // adjust twice for one frame.
        if (!camera.model.autoExposureInPipeline && camera.autoExposure)
            camera.autoExposureStep(camera.ispResult(), width, height);
        result = camera.ispResult();
        return int(CAMERA_OK);
    });
    return result;
}

TQVORERE_API int CameraImageProcess(const unsigned char* rawFrame, unsigned char* rgb24)
{
    return withCamera("CameraImageProcess", [&](CommUsb& camera) {
        if (!rawFrame || !rgb24)
            return int(CAMERA_FAILED);
        camera.process(rawFrame, rgb24, camera.frameWidth, camera.frameHeight);
        return int(CAMERA_OK);
    });
}

TQVORERE_API void CameraDisplayRGB24(const unsigned char* rgb24)
{
    withCamera("CameraDisplayRGB24", [&](CommUsb& camera) {
        if (!rgb24 || !camera.displayWindow)
            return int(CAMERA_REFUSED);
        const int width = camera.frameWidth, height = camera.frameHeight;
        // Bitmap rows start on 4-byte boundaries, so the tightly packed rows are copied one by
        // one. A width of 1278 gives 3834 bytes a row and a stride of 3836.
        const size_t row = static_cast<size_t>(width) * 3, stride = (row + 3) & ~size_t{3};
        std::vector<uint8_t> padded(stride * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(padded.data() + y * stride, rgb24 + y * row, row);
        tqvorere::Window source;
        {
            // Copied under the lock that guards the window, which is free again before the drawing
            // starts.
            std::lock_guard<std::mutex> lock(camera.windowMutex);
            source = camera.displaySource;
        }
        platform::drawPreviewImage(static_cast<platform::WindowHandle>(camera.displayWindow), width, height, 24,
                                   padded.data(), {source.x, source.y, source.width, source.height}, width, height);
        return int(CAMERA_OK);
    });
}

TQVORERE_API int CameraSetDisplayWindow(int x, int y, int width, int height)
{
    return withCamera("CameraSetDisplayWindow", [&](CommUsb& camera) {
        // Negative offsets are moved to 0 rather than refused. In a mode 1280 wide, an x of 1000
        // leaves room for a width of 280, and 281 is refused.
        x = std::max(x, 0);
        y = std::max(y, 0);
        const int w = camera.modeWidth, h = camera.modeHeight;
        if (x > w || y > h || width > w - x || height > h - y)
            return int(CAMERA_REFUSED);
        std::lock_guard<std::mutex> lock(camera.windowMutex);
        camera.displaySource = {x, y, width, height};
        return int(CAMERA_OK);
    });
}

TQVORERE_API int CameraSetVideoMessage(int message)
{
    // Kept in the library rather than in the camera, so it can be set before CameraInit.
    Library::instance().videoMessage = message;
    return CAMERA_OK;
}

TQVORERE_API int CameraSetSnapMode(int)
{
    return CAMERA_NOT_SUPPORTED;
}

TQVORERE_API int CameraGetSnapMode(unsigned char* mode)
{
    if (mode)
        *mode = 0;
    return CAMERA_OK;
}

TQVORERE_API int CameraLoadDefault()
{
    return withCamera("CameraLoadDefault", [](CommUsb& camera) {
        camera.loadDefaults();
        return int(CAMERA_OK);
    });
}

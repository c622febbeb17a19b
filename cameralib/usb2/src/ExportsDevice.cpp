/*
 * Handles the sensor region, white-balance window, dead pixels, GPIO, serial number and lot date.
 * Most calls run through withCamera, so they hold the slot lock and work on the initialised
 * camera. CameraSetROI needs no camera: it leaves a region in the library for CameraInit to apply.
 * CameraInitDeadPixel stops streaming, so it goes through lifecycleCall and is refused inside the
 * frame callback.
 */
#include "ExportCall.h"

using tqvorere::CommUsb;
using tqvorere::Library;
using tqvorere::withCamera;

TQVORERE_API int CameraSetROI(int x, int y, int width, int height)
{
    Library& library = Library::instance();
    std::lock_guard<std::mutex> lock(library.pendingMutex);
    // Only the low 16 bits of each value are kept, so 65537 becomes 1. Nothing is sent to a
    // running camera; the region waits for CameraInit.
    library.pendingRoi = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height)};
    return CAMERA_OK;
}

TQVORERE_API int CameraGetROI(uint16_t* x, uint16_t* y, uint16_t* width, uint16_t* height)
{
    return withCamera("CameraGetROI", [&](CommUsb& c) {
        Library& library = Library::instance();
        std::lock_guard<std::mutex> lock(library.pendingMutex);
        // The active region replaces the pending one, so a region set since the last CameraInit is
        // dropped by this read.
        library.pendingRoi = c.roi;
        if (x) *x = c.roi.x;
        if (y) *y = c.roi.y;
        if (width) *width = c.roi.width;
        if (height) *height = c.roi.height;
        return CAMERA_OK;
    });
}

TQVORERE_API int CameraSetWBWindow(int x, int y, int width, int height)
{
    return withCamera("CameraSetWBWindow", [&](CommUsb& c) {
        // Compared as the 16-bit values they are stored as, so no negative value passes.
        const int ux = x & 0xFFFF, uy = y & 0xFFFF, uw = width & 0xFFFF, uh = height & 0xFFFF;
        const int w = c.modeWidth, h = c.modeHeight;
        // The offsets are checked first, which keeps the subtractions from going below zero. In a
        // mode 1280 wide with x at 1000, a width of 280 passes and 281 is refused; an x of -1 has
        // become 65535 and fails.
        if (ux > w || uy > h || uw > w - ux || uh > h - uy)
            return CAMERA_REFUSED;
        std::lock_guard<std::mutex> lock(c.windowMutex);
        c.whiteBalanceWindow = {ux, uy, uw, uh};
        return CAMERA_OK;
    });
}

TQVORERE_API int CameraEnableDeadPixelCorrection()
{
    return withCamera("CameraEnableDeadPixelCorrection", [&](CommUsb& c) {
        if (c.resolutionIndex == 0)
            c.writeLotDate();
        c.deadPixelDetectionRequest = 1;
        return CAMERA_OK;
    });
}

TQVORERE_API int CameraInitDeadPixel()
{
    // A lifecycle call: it stops the threads to have the device and the frame buffers alone.
    return tqvorere::lifecycleCall("CameraInitDeadPixel", [](Library& library) {
        CommUsb* camera = library.camera();
        if (!camera || !library.hasBuffers())
            return int(CAMERA_REFUSED);
        CommUsb& c = *camera;
        const bool wasStreaming = library.stop();
        if (c.resolutionIndex == 0)
            c.writeLotDate();
        const int width = c.frameWidth, height = c.frameHeight;
        std::vector<uint8_t> raw(tqvorere::rawFrameBufferBytes(width, height));
        // The result of this read is ignored and the loop reads again, so no table is built from
        // this frame.
        c.driver.readFrame(raw.data());
        int result = CAMERA_REFUSED;
        // A failed read uses up one of the three attempts, and so does a table that
        // storeDeadPixelTable refuses. Success or any other code ends the loop.
        for (int attempt = 0; attempt < 3 && result == CAMERA_REFUSED; ++attempt) {
            if (c.driver.readFrame(raw.data()) != 1)
                continue;
            const auto table = tqvorere::detectDeadPixels(raw.data(), width, height, tqvorere::kDeadPixelLimit,
                                                          c.model.deadPixelHistogramFloor);
            result = c.storeDeadPixelTable(c.resolutionIndex, table);
        }
        if (wasStreaming)
            library.play();
        return result;
    });
}

TQVORERE_API int CameraSetGpio(int configuration)
{
    return withCamera("CameraSetGpio", [&](CommUsb& c) { return c.driver.configureGpio(static_cast<uint8_t>(configuration)) ? CAMERA_OK : CAMERA_FAILED; });
}

TQVORERE_API int CameraReadGpio(unsigned char* state)
{
    return withCamera("CameraReadGpio", [&](CommUsb& c) {
        // A negative reply means failure. The caller then gets 0xFF, so it must look at the return
        // code to tell that from a state.
        const int reply = c.driver.gpio(0, false);
        if (state)
            *state = reply < 0 ? 0xFF : static_cast<unsigned char>(reply);
        return reply < 0 ? CAMERA_FAILED : CAMERA_OK;
    });
}

TQVORERE_API int CameraWriteGpio(int value)
{
    return withCamera("CameraWriteGpio", [&](CommUsb& c) { return c.driver.gpio(static_cast<uint8_t>(value), true) < 0 ? CAMERA_FAILED : CAMERA_OK; });
}

TQVORERE_API int CameraWriteSN(const char* data, int length)
{
    // Without a camera the serial number calls answer CAMERA_FAILED instead of the usual
    // CAMERA_REFUSED.
    return withCamera("CameraWriteSN", [&](CommUsb& c) { return c.writeSerialNumber(data, length); }, CAMERA_FAILED);
}

TQVORERE_API int CameraReadSN(char* buffer, int length)
{
    return withCamera("CameraReadSN", [&](CommUsb& c) { return c.readSerialNumber(buffer, length); }, CAMERA_FAILED);
}

TQVORERE_API int CameraReadBN(uint16_t* year, unsigned char* month, unsigned char* day)
{
    return withCamera("CameraReadBN", [&](CommUsb& c) { return c.readLotDate(year, month, day); });
}

TQVORERE_API int CameraWriteLotDate()
{
    return withCamera("CameraWriteLotDate", [&](CommUsb& c) { return c.writeLotDate(); });
}

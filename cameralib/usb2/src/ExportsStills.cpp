/*
 * Takes single pictures and writes them to files or to a caller's buffer. The capture calls are
 * lifecycle calls: PausedStream stops the threads, SwitchedResolution moves the sensor if another
 * size is asked for, readStill fetches a complete raw frame, and writeStills or process turns it
 * into output. The two guards undo their changes on every way out, in reverse order of creation.
 * CameraSaveCurrentImage uses the newest delivered frame instead of reading one, and SaveBmpFile
 * needs no camera.
 */
#include "ExportCall.h"
#include "ImageWriters.h"
#include "Messages.h"
#include "PngFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using tqvorere::CommUsb;
using tqvorere::Library;

namespace {

// Bits that may be combined: 3 asks for a JPEG and a BMP file of the same frame.
enum TypeFlag { kJpeg = 1, kBmp = 2, kRaw = 4, kPng = 8 };
constexpr int kReadAttempts = 10;

// Streaming paused for a still, restarted when it ran before.
class PausedStream {
public:
    explicit PausedStream(Library& library) : library(library), wasStreaming(library.stop()) {}
    ~PausedStream()
    {
        if (wasStreaming)
            library.play();
    }
    // A copy would restart the stream a second time.
    PausedStream(const PausedStream&) = delete;
    PausedStream& operator=(const PausedStream&) = delete;

private:
    Library& library;
    bool wasStreaming;
};

// The sensor at another resolution for a still. Switching back restores the exposure
// rows exactly and reloads the dead-pixel table of the live resolution.
class SwitchedResolution {
public:
    SwitchedResolution(CommUsb& camera, int index)
        : camera(camera), from(camera.resolutionIndex), rows(camera.exposureRows),
          switched(camera.normalisedIndex(index) != from)
    {
        // The index was normalised before it was compared, so another index for the live
        // resolution causes no switch.
        if (switched)
            camera.switchResolution(index);
    }
    ~SwitchedResolution()
    {
        if (!switched)
            return;
        // The switch must come first: the rows and the dead-pixel table belong to the resolution
        // being restored.
        camera.switchResolution(from);
        camera.setExposureRows(rows);
        camera.loadDeadPixelTable(from);
    }
    SwitchedResolution(const SwitchedResolution&) = delete;
    SwitchedResolution& operator=(const SwitchedResolution&) = delete;

private:
    CommUsb& camera;
    // Declared before switched because members are initialised in this order and switched is
    // computed from it.
    int from;
    int rows;
    bool switched;
};

bool allocate(std::vector<uint8_t>& buffer, size_t size)
{
    try {
        buffer.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Keeps the first failure: a later writer that succeeds does not hide an earlier one.
void combine(int& result, int writerResult)
{
    if (result == CAMERA_OK)
        result = writerResult;
}

// Writes the files of `flags` from one raw frame; 1 or the first failing writer's code.
int writeStills(CommUsb& camera, const std::string& base, int flags, int quality, const uint8_t* raw,
                std::vector<uint8_t>& rgb, int width, int height, int processedFlags)
{
    int result = CAMERA_OK;
    if (flags & kRaw)
        combine(result, tqvorere::writeRawFile(base + ".raw", raw, width, height));
    // Processing is skipped when only the raw file is wanted. It is also skipped for types the
    // caller does not offer: with kJpeg | kBmp, a request for PNG alone gives 8 & 3 = 0 and
    // returns CAMERA_OK without a file.
    if ((flags & processedFlags) == 0)
        return result;
    camera.process(raw, rgb.data(), width, height);
    if (flags & kJpeg)
        combine(result, tqvorere::writeJpegFile(base + ".jpg", rgb.data(), width, height, quality));
    if (flags & kBmp)
        combine(result, tqvorere::writeBmpFile(base + ".bmp", rgb.data(), width, height));
    if ((flags & kPng) && (processedFlags & kPng))
        combine(result, tqvorere::PngFile().write(base + ".png", rgb.data(), width, height) ? CAMERA_OK : CAMERA_REFUSED);
    return result;
}

// Reads up to ten frames until one is complete; the last read's result. After a switch to a
// smaller frame the rest of a frame of the earlier size may still be on its way: as many
// more reads as that takes are allowed first.
int readStill(CommUsb& camera, uint8_t* raw, size_t earlierFrameBytes)
{
    // At least 1, so that the division below is defined for an empty frame.
    const size_t frameBytes = std::max<size_t>(1, static_cast<size_t>(camera.frameWidth) * camera.frameHeight);
    // Rounded up: going from 1280 x 1024 to 640 x 480 gives 1310720 / 307200, so 5 more reads and
    // 15 in all. An earlier frame of equal or smaller size adds none.
    const size_t drainingReads = earlierFrameBytes > frameBytes ? (earlierFrameBytes + frameBytes - 1) / frameBytes : 0;
    const int attempts = kReadAttempts + static_cast<int>(drainingReads);
    int result = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Each read goes into the same buffer, so its content counts only when the result returned
        // is 1.
        result = camera.driver.readFrame(raw);
        if (result == 1)
            break;
    }
    return result;
}

}  // namespace

TQVORERE_API int SaveBmpFile(const char* path, const unsigned char* image, int width, int height)
{
    // No lock is needed, because no camera state is used here.
    return tqvorere::guardedCall("SaveBmpFile", [&] {
        if (!path || !image || width <= 0 || height <= 0)
            return int(CAMERA_FAILED);
        return tqvorere::writeBmpFile(path, image, width, height);
    });
}

TQVORERE_API int CameraCaptureFile(const char* path, int typeFlags, int jpegQuality, int resolutionIndex)
{
    return tqvorere::lifecycleCall("CameraCaptureFile", [&](Library& library) {
        CommUsb* camera = library.camera();
        if (!camera || !library.isStreaming()) {
            tqvorere::showMessage("Camera is closed!\r\nPlease Open it.");
            return int(CAMERA_REFUSED);
        }
        PausedStream paused(library);
        // Taken before the switch, which changes the frame size; readStill needs it to count the
        // draining reads.
        const size_t streamedFrameBytes = static_cast<size_t>(camera->frameWidth) * camera->frameHeight;
        // Created after paused and so destroyed before it: the old resolution is back before
        // streaming restarts.
        SwitchedResolution resolution(*camera, resolutionIndex);
        const int width = camera->frameWidth, height = camera->frameHeight;
        std::vector<uint8_t> rgb, raw;
        if (!allocate(rgb, static_cast<size_t>(width) * height * 4) ||
            !allocate(raw, tqvorere::rawFrameBufferBytes(width, height)))
            return int(CAMERA_NO_MEMORY);
        const int read = readStill(*camera, raw.data(), streamedFrameBytes);
        if (read != CAMERA_OK)
            return read;
        // The path is a base name to which each writer's extension is added, so shot with flags 9
        // gives shot.jpg and shot.png.
        return writeStills(*camera, path ? path : "", typeFlags, jpegQuality, raw.data(), rgb, width, height,
                           kJpeg | kBmp | kPng);
    });
}

TQVORERE_API int CameraSaveCurrentImage(const char* path, int typeFlags, int jpegQuality)
{
    return tqvorere::lifecycleCall("CameraSaveCurrentImage", [&](Library& library) {
        CommUsb* camera = library.camera();
        if (!camera || !library.hasBuffers())
            return int(CAMERA_REFUSED);
        // With the threads stopped, the newest frame cannot be replaced while it is copied.
        PausedStream paused(library);
        const int width = camera->frameWidth, height = camera->frameHeight;
        std::vector<uint8_t> rgb, raw;
        if (!allocate(rgb, static_cast<size_t>(width) * height * 3 + 512) ||
            !allocate(raw, static_cast<size_t>(width) * height + 512))
            return int(CAMERA_NO_MEMORY);
        std::memcpy(raw.data(), library.newestDelivered(), static_cast<size_t>(width) * height);
        return writeStills(*camera, path ? path : "", typeFlags, jpegQuality, raw.data(), rgb, width, height,
                           kJpeg | kBmp);
    });
}

TQVORERE_API int CameraCaptureToBuf(unsigned char* buffer, int mode, int resolutionIndex)
{
    return tqvorere::lifecycleCall("CameraCaptureToBuf", [&](Library& library) {
        CommUsb* camera = library.camera();
        if (!camera)
            return int(CAMERA_REFUSED);
        PausedStream paused(library);
        const size_t streamedFrameBytes = static_cast<size_t>(camera->frameWidth) * camera->frameHeight;
        SwitchedResolution resolution(*camera, resolutionIndex);
        const int width = camera->frameWidth, height = camera->frameHeight;
        std::vector<uint8_t> raw;
        if (!allocate(raw, tqvorere::rawFrameBufferBytes(width, height)))
            return int(CAMERA_NO_MEMORY);
        const int read = readStill(*camera, raw.data(), streamedFrameBytes);
        // The caller's buffer must fit the resolution asked for, not the live one: at 640 x 480
        // mode 0 writes 307200 bytes, and mode 1 writes three bytes a pixel, 921600. With another
        // mode or a null buffer the frame is still read and the result reported.
        if (read == CAMERA_OK && buffer) {
            if (mode == 0)
                std::memcpy(buffer, raw.data(), static_cast<size_t>(width) * height);
            else if (mode == 1)
                camera->process(raw.data(), buffer, width, height);
        }
        return read;
    });
}

TQVORERE_API int CameraSnap(unsigned char* buffer, int mode)
{
    return tqvorere::lifecycleCall("CameraSnap", [&](Library& library) {
        CommUsb* camera = library.camera();
        if (!camera)
            return int(CAMERA_REFUSED);
        // Other modes answer CAMERA_OK before the stream is paused, unlike in CameraCaptureToBuf,
        // where the frame is still read.
        if (mode != 0 && mode != 1)
            return int(CAMERA_OK);
        PausedStream paused(library);
        const int width = camera->frameWidth, height = camera->frameHeight;
        std::vector<uint8_t> raw;
        if (!allocate(raw, tqvorere::rawFrameBufferBytes(width, height)))
            return int(CAMERA_NO_MEMORY);
        // The resolution stays the same, so nothing of another size has to be drained and ten
        // attempts are the limit.
        const int read = readStill(*camera, raw.data(), 0);
        if (read == CAMERA_OK && buffer) {
            if (mode == 0)
                std::memcpy(buffer, raw.data(), static_cast<size_t>(width) * height);
            else
                camera->process(raw.data(), buffer, width, height);
        }
        return read;
    });
}

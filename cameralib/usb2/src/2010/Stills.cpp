/*
 * Turns raw frames into still image files or into a caller's buffer. captureFile stops the stream
 * and reads a frame of its own, while saveCurrentImage and copyNewestFrame work on a snapshot copy
 * and leave the stream alone. Both file routes end in writeStill, which holds processMutex only
 * while it processes a frame, not while a file is written. Work buffers belong to a single call,
 * and running out of memory returns kNoMemory.
 */
#include "Library.h"

#include "ImageWriters.h"
#include "Messages.h"

#include <tqvorere/CameraApi2010.h>

#include <cstring>
#include <new>
#include <string>

namespace tqvorere2010 {

namespace {

constexpr int kStillReadAttempts = 10;
constexpr const char* kCameraClosed = "Camera is closed!\r\nPlease Open it.";

std::unique_ptr<std::uint8_t[]> allocate(std::size_t bytes)
{
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]);
}

// Room for the raw frame of any sample width and for its colour image.
std::size_t workBytes(const FrameGeometry& frame)
{
    // Three bytes for each pixel sent; 1000 by 800 gives 2400000. The cast comes first so that the
    // product is formed in size_t.
    return static_cast<std::size_t>(frame.lineWidth) * frame.mode.rowsSent * 3;
}

// The first failure wins; a later success does not hide it.
void keepFirstFailure(int& result, int written)
{
    // 1 means success, so results of 1, 0, 1 leave 0.
    if (result == 1) result = written;
}

}  // namespace

// Caller holds processMutex.
void Library::rawPath(std::uint8_t* work, const FrameGeometry& frame, std::size_t& bytes)
{
    // The steps rewrite work in place and each takes the layout left by the one before, so their
    // order is fixed.
    deinterleaveRows(work, frame, scratch);
    cropRows(work, frame);
    if (frame.wide) binWideRows(work, frame);
    else binRows(work, frame);
    bytes = frame.bytesPerSample() * static_cast<std::size_t>(frame.mode.outputWidth) * frame.mode.outputHeight;
}

// Processes `raw` and writes the files the flags ask for; the result of the first file
// that failed, else 1.
int Library::writeStill(std::uint8_t* raw, const char* path, int flags, int quality)
{
    const FrameGeometry frame = geometry();
    int result = 1;
    if (flags & kCaptureRaw) {
        const std::size_t rawBytes = frame.rawBytes();
        auto copy = allocate(workBytes(frame));
        if (!copy) return kNoMemory;
        // rawPath overwrites its input, and the colour path below still needs the untouched frame.
        std::memcpy(copy.get(), raw, rawBytes);
        std::size_t bytes = 0;
        {
            std::lock_guard<std::mutex> lock(processMutex);
            rawPath(copy.get(), frame, bytes);
        }
        const int written = tqvorere::writeRawFile(std::string(path) + kCaptureRawSuffix, copy.get(),
                                                   static_cast<int>(bytes), 1);
        // Anything but 1 from this writer is reported as 0, while the JPEG writer's result is
        // passed on as it is.
        keepFirstFailure(result, written == 1 ? 1 : 0);
    }
    if ((flags & (kCaptureJpeg | kCaptureBmp)) == 0) return result;
    const int width = frame.mode.outputWidth, height = frame.mode.outputHeight;
    auto image = allocate(workBytes(frame));
    if (!image) return kNoMemory;
    {
        std::lock_guard<std::mutex> lock(processMutex);
        process(raw, image.get());
    }
    // The writers take bottom-up rows.
    reverseRows(image.get(), width, height);
    // Only the low byte of quality is used, so 300 would arrive as 44.
    if (flags & kCaptureJpeg)
        keepFirstFailure(result, tqvorere::writeJpegFile(std::string(path) + kCaptureJpegSuffix, image.get(), width, height,
                                                         quality & 0xFF));
    if (flags & kCaptureBmp) {
        const int written = tqvorere::writeBmpFile(std::string(path) + kCaptureBmpSuffix, image.get(), width, height);
        keepFirstFailure(result, written == 1 ? 1 : 0);
    }
    return result;
}

int Library::captureFile(const char* path, int flags, int quality)
{
    CamUsb* cam = camera();
    if (cam == nullptr) return kRefused;
    if (streamState.load() == kStopped) {
        tqvorere::showMessage(kCameraClosed);
        return kRefused;
    }
    // Taken before stop(), so that play() runs at the end only if the stream was running on entry.
    const bool wasStreaming = streamState.load() == kStreaming;
    stop();
    const FrameGeometry frame = geometry();
    int result = kRefused;
    // A probe that is freed at once: it avoids waiting for a frame when there is no memory to
    // process it. writeStill still checks its own allocations.
    if (allocate(workBytes(frame)) == nullptr) {
        result = kNoMemory;
    } else {
        cam->driver.cancelReads(false);
        // Held until writeStill returns, because writeStill reads straight from snapshotBuffer;
        // released before play().
        std::lock_guard<std::mutex> lock(snapshotMutex);
        // The first good read ends the loop; after ten failures the last read's result is
        // returned.
        for (int attempt = 0; attempt < kStillReadAttempts && result != 1; ++attempt)
            result = cam->driver.readFrame(snapshotBuffer.get(), DrvUsb::kStillTransferLimitMs);
        if (result == 1) result = writeStill(snapshotBuffer.get(), path, flags, quality);
    }
    if (wasStreaming) play();
    return result;
}

int Library::saveCurrentImage(const char* path, int flags, int quality)
{
    if (camera() == nullptr) return kRefused;
    if (streamState.load() == kStopped) {
        tqvorere::showMessage(kCameraClosed);
        return kRefused;
    }
    const FrameGeometry frame = geometry();
    auto copy = allocate(workBytes(frame));
    if (!copy) return kNoMemory;
    copySnapshot(copy.get(), frame.rawBytes());
    return writeStill(copy.get(), path, flags, quality);
}

int Library::copyNewestFrame(unsigned char* destination)
{
    if (camera() == nullptr || streamState.load() != kStreaming) return kRefused;
    const FrameGeometry frame = geometry();
    auto work = allocate(workBytes(frame));
    if (!work) return kNoMemory;
    copySnapshot(work.get(), frame.rawBytes());
    std::size_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(processMutex);
        rawPath(work.get(), frame, bytes);
    }
    // The caller must provide room for outputWidth * outputHeight samples of bytesPerSample()
    // bytes.
    std::memcpy(destination, work.get(), bytes);
    return kOk;
}

}  // namespace tqvorere2010

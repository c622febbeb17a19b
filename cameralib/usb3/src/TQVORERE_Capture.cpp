// CTQVORERE captures at the capture resolution into memory or image files, saving a
// caller's frame, and the folder check and raw file writer.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <platform/MessageBox.h>

#include "DebugLog.h"
#include "ImageWriters.h"
#include "LibraryPaths.h"
#include "RawUnpack.h"
#include "TQVORERE.h"

namespace vantri {

namespace {

// Takes one frame at the capture resolution, into memory or into raw, JPEG, BMP and PNG files, and
// saves RGB frames a caller already holds. Both capture entry points first read the preview
// geometry from the device and compare it with the stored capture geometry. If no switch is
// needed, the frame comes from the running stream. Otherwise the stream is stopped, the geometry
// switched, one frame pulled straight from the logic device and the preview geometry put back; the
// entry point then restarts a stream that was playing. Results are 1 for success and a negative
// code for failure.
constexpr int kDataCaptureTries = 150;
constexpr int kFileCaptureTries = 300;
constexpr int kShortExposureTries = 150;
// Exposures (100 ns units) under this many times 20,000 take the shorter try count.
constexpr uint64_t kShortExposureLimit = 7500;
constexpr uint64_t kExposureTryUnit = 20000;
constexpr int kDataReadTimeoutMs = 300;
constexpr int kFileReadTimeoutMs = 15000;
constexpr size_t kRgbSlack = 512;
constexpr size_t kRawSlack = 1024;

// Bytes of a captured raw frame as the capture keeps them.
size_t rawFrameBytes(int format, int width, int height, const HalixFrameInfo& info)
{
    // These layouts rely on the byte count reported with the frame, a negative count becoming 0.
    // Other layouts are kept as one byte per pixel, so 640 x 480 gives 307,200 bytes.
    const RawLayout layout = rawLayoutOf(format);
    if (isPackedLayout(layout) || layout == RawLayout::Copy16 || layout == RawLayout::CopyFrame)
        return static_cast<size_t>(std::max(info.word[HALIX_FRAME_BYTES], 0));
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// The keep-the-first-failure rule of the multi-file writes.
void keepFirstFailure(int& result, int step)
{
    // Only a result still at 1 is replaced. If the JPEG fails with -1300 and the BMP then
    // succeeds, the answer stays -1300.
    if (result == 1)
        result = step;
}

}  // namespace

int CheckFolder(const std::string& path)
{
    if (path.empty())
        return -4;
    // Only the forward slash separates folders. "shots/a" checks "shots", while a plain "a" passes
    // without a look at the disk.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return 1;
    // For a file directly under the root, such as "/a", the part before the slash is empty, so "/"
    // itself is checked.
    return pathExists(slash == 0 ? "/" : path.substr(0, slash)) ? 1 : -4;
}

int WriteRawFile(const std::string& path, const uint8_t* data, size_t length)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        platform::messageBox("can't create file", "");
        return -1300;
    }
    const bool written = std::fwrite(data, 1, length, file) == length;
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may reach the disk only at the close. A partial
    // file is removed rather than left behind.
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return -1300;
    }
    return 1;
}

// Tries each type asked for in the bit mask even after an earlier one failed, and answers the
// first failure. The path comes without an extension; each writer's own is appended, so one call
// can leave several files side by side.
int CTQVORERE::writeImageFiles(const std::string& path, const uint8_t* rgb, int width, int height, int types,
                               int quality)
{
    int result = 1;
    if (types & kFileJpeg)
        keepFirstFailure(result, writeJpegFile(path + ".jpg", rgb, width, height, pictureDpi, quality) ? 1 : -1300);
    if (types & kFileBmp)
        keepFirstFailure(result,
                         writeBmpFile(path + ".bmp", rgb, width, height, pictureDpi) == WriteResult::Written ? 1 : -1300);
    if (types & kFilePng)
        keepFirstFailure(result, writePngFile(path + ".png", rgb, width, height) == WriteResult::Written ? 1 : -1300);
    return result;
}

void CTQVORERE::readPreviewGeometry(HalixResolution& record, int& roi)
{
    // One hold of the device lock covers both reads, so that the index and the rectangle describe
    // the same setting.
    platform::CriticalSectionLock guard(wrapper->deviceLock());
    wrapper->call(&TqcamLogicDeviceOps::getImageSizeSel, &record.index);
    wrapper->call(&TqcamLogicDeviceOps::getImageSize, &roi, &record.horizontalOffset, &record.verticalOffset,
                  &record.width, &record.height);
}

// Decides whether a capture must interrupt the stream. With a trigger mode set it never does, and
// the frame is taken at the geometry already streaming.
bool CTQVORERE::captureNeedsSwitch(int trigger)
{
    if (trigger != 0)
        return false;
    // Two plain selections differ only by index; their rectangles are not compared.
    if (captureRoi == 0 && previewRoi == 0)
        return captureResolution.index != previewResolution.index;
    // For two regions of interest the rectangle decides and the index is ignored.
    if (captureRoi == 1 && previewRoi == 1)
        return captureResolution.width != previewResolution.width ||
               captureResolution.height != previewResolution.height ||
               captureResolution.horizontalOffset != previewResolution.horizontalOffset ||
               captureResolution.verticalOffset != previewResolution.verticalOffset;
    // One side is a region and the other a plain selection, so the geometry is switched without
    // comparing sizes.
    return true;
}

void CTQVORERE::restorePreviewGeometry()
{
    // Relies on previewResolution and previewRoi, which the capture entry points refresh with
    // readPreviewGeometry before anything is switched. The selection goes first, and the region
    // follows only if one was in use.
    wrapper->call(&TqcamLogicDeviceOps::setImageSizeSel, previewResolution.index);
    if (previewRoi)
        wrapper->call(&TqcamLogicDeviceOps::setImageSize, previewRoi, previewResolution.horizontalOffset,
                      previewResolution.verticalOffset, previewResolution.width, previewResolution.height);
}

// Pulls one raw frame at the capture geometry and copies it into captured, which then owns the
// data. The stream is left stopped on return; restarting it is the caller's job.
int CTQVORERE::captureSwitched(int tries, CapturedFrame& captured)
{
    CameraStop();
    int result = wrapper->call(&TqcamLogicDeviceOps::setImageSizeSel, captureResolution.index);
    if (result == 1 && captureRoi)
        result = wrapper->call(&TqcamLogicDeviceOps::setImageSize, captureRoi, captureResolution.horizontalOffset,
                               captureResolution.verticalOffset, captureResolution.width, captureResolution.height);
    if (result != 1) {
        restorePreviewGeometry();
        return result;
    }
    wrapper->OpenVideo();
    // Format and size are read after the switch and OpenVideo, so they describe the capture
    // geometry and not the preview.
    captured.format = currentFormat();
    captured.width = wrapper->currentWidth();
    captured.height = wrapper->currentHeight();
    // Room for two bytes per pixel plus slack: 640 x 480 gives 614,400 + 1,024 = 615,424 bytes.
    // Negative sizes count as 0.
    const size_t workBytes =
        2 * static_cast<size_t>(std::max(captured.width, 0)) * static_cast<size_t>(std::max(captured.height, 0)) + kRawSlack;
    captured.work = AlignedBuffer(workBytes, "TQVORERE", "CTQVORERE::CaptureSwitched");
    bool obtained = false;
    TqcamLogicDevice* device = wrapper->logicDevice();
    // A failed allocation or a missing device skips the loop but not the clean-up after it, so the
    // preview geometry is restored in those cases too.
    for (int attempt = 0; captured.work.valid() && device && attempt < tries; ++attempt) {
        uint8_t* frame = nullptr;
        int byteCount = captured.width * captured.height;
        HalixFrameInfo info{};
        const int got = device->ops->getFrame(device, &frame, &byteCount, &info);
        // Results 0 and -1000 use up one try and ask again. Any other result ends the loop, with
        // or without a frame.
        if (got == 0 || got == -1000)
            continue;
        if (got == 1) {
            // The reported byte count is limited to the size of the work buffer, so the copy
            // cannot run past its end.
            const size_t bytes =
                std::min(rawFrameBytes(captured.format, captured.width, captured.height, info), captured.work.size());
            // The copy must come before releaseFrame, which hands the driver's buffer back.
            std::memcpy(captured.work.data(), frame, bytes);
            captured.info = info;
            captured.rawBytes = bytes;
            obtained = true;
            device->ops->releaseFrame(device, frame);
        }
        break;
    }
    wrapper->CloseVideo();
    CameraStop();
    {
        // The device lock is held across the restore so that selection and region are sent as one
        // step.
        platform::CriticalSectionLock guard(wrapper->deviceLock());
        restorePreviewGeometry();
    }
    if (!captured.work.valid())
        return -1200;
    return obtained ? 1 : -1600;
}

// Turns a captured raw frame into RGB, three bytes per pixel, in a buffer handed over to the
// caller through rgb.
int CTQVORERE::processCaptured(const CapturedFrame& captured, AlignedBuffer& rgb)
{
    rgb = AlignedBuffer(static_cast<size_t>(captured.width) * static_cast<size_t>(captured.height) * 3 + kRgbSlack,
                        "TQVORERE", "CTQVORERE::ProcessCaptured");
    if (!rgb.valid())
        return -1200;
    // Works on a copy of the frame information, with the size set to the captured one, so captured
    // itself stays unchanged.
    HalixFrameInfo info = captured.info;
    info.word[HALIX_FRAME_WIDTH] = captured.width;
    info.word[HALIX_FRAME_HEIGHT] = captured.height;
    return CameraISP2(rgb.data(), &info, captured.work.data());
}

// The destination must have room for a frame at the capture resolution, which may be larger than
// the preview: 1280 x 960 as RGB takes 3,686,400 bytes.
int CTQVORERE::CameraCaptureDataEx(HalixFrameInfo* info, uint8_t* destination, int type)
{
    if (!info || !destination)
        return -4;
    if (!wrapper)
        return -3;
    // A raw type must be listed among the camera's media types and also be the format in use now,
    // since no conversion between raw formats is made here.
    if (!isProcessedType(type)) {
        const HalixTable<HalixMediaType>& media = capabilityCopy.mediaTypes;
        const bool offered = media.entries && std::any_of(media.entries, media.entries + std::max(media.count, 0),
                                                          [type](const HalixMediaType& entry) { return entry.format == type; });
        if (!offered || type != currentFormat())
            return -2;
    }
    if (state == kStopped)
        return -1103;
    int trigger = 0;
    wrapper->GetCapability(&capabilityCopy);
    wrapper->call(&TqcamLogicDeviceOps::getTriggerMode, &trigger);
    readPreviewGeometry(previewResolution, previewRoi);
    if (!captureNeedsSwitch(trigger))
        return CameraGetImageData(destination, isProcessedType(type) ? HALIX_RGB24 : type, info, kDataReadTimeoutMs);
    // Noted before captureSwitched, which stops the stream and so changes the state.
    const bool wasPlaying = state == kPlaying;
    CapturedFrame captured;
    int result = captureSwitched(kDataCaptureTries, captured);
    if (result == 1) {
        if (isProcessedType(type)) {
            AlignedBuffer rgb;
            result = processCaptured(captured, rgb);
            if (result == 1) {
                const size_t bytes = static_cast<size_t>(captured.width) * static_cast<size_t>(captured.height) * 3;
                std::memcpy(destination, rgb.data(), bytes);
                *info = captured.info;
                // Set after the copy of the frame information, which would otherwise put the raw
                // byte count back over the RGB one.
                info->word[HALIX_FRAME_BYTES] = static_cast<int32_t>(bytes);
            }
        } else {
            // Unpacks straight into the caller's buffer. A format that cannot be unpacked reports
            // 0 bytes and answers -2.
            const std::optional<size_t> produced = unpackRaw(captured.format, captured.width, captured.height,
                                                             captured.work.data(), captured.rawBytes, destination);
            *info = captured.info;
            info->word[HALIX_FRAME_BYTES] = static_cast<int32_t>(produced.value_or(0));
            result = produced ? 1 : -2;
        }
    }
    if (wasPlaying)
        CameraPlay();
    return result;
}

int CTQVORERE::CameraCaptureFileEx(const std::string& path, int types, int quality)
{
    if (!wrapper)
        return -3;
    if (state == kStopped)
        return -1103;
    // The folder is checked before the stream is touched, so a bad path costs no interruption.
    const int folder = CheckFolder(path);
    if (folder != 1)
        return folder;
    int trigger = 0;
    wrapper->GetCapability(&capabilityCopy);
    wrapper->call(&TqcamLogicDeviceOps::getTriggerMode, &trigger);
    readPreviewGeometry(previewResolution, previewRoi);
    if (!captureNeedsSwitch(trigger))
        return captureFileFromStream(path, types, quality);
    uint64_t exposure = 0;
    wrapper->getExposureTime(&exposure, nullptr, nullptr);
    // The limit is 7500 x 20,000 = 150,000,000 units, or 15 seconds. An exposure of 10 ms is
    // 100,000 units, which divides to 5 and takes 150 tries; one of 15 seconds or more takes 300.
    const int tries = exposure / kExposureTryUnit < kShortExposureLimit ? kShortExposureTries : kFileCaptureTries;
    const bool wasPlaying = state == kPlaying;
    CapturedFrame captured;
    int result = captureSwitched(tries, captured);
    if (result == 1) {
        if (types & kFileRaw) {
            AlignedBuffer unpacked(static_cast<size_t>(captured.width) * static_cast<size_t>(captured.height) * 2,
                                   "TQVORERE", "CTQVORERE::CameraCaptureFileEx");
            // Packed formats are unpacked before they are written; other formats go to the file
            // just as they were captured.
            const bool packed = isPackedLayout(rawLayoutOf(captured.format));
            if (packed && !unpacked.valid()) {
                result = -1200;
            } else if (packed) {
                const std::optional<size_t> produced = unpackRaw(captured.format, captured.width, captured.height,
                                                                 captured.work.data(), captured.rawBytes, unpacked.data());
                result = WriteRawFile(path + ".RAW", unpacked.data(), produced.value_or(0));
            } else {
                result = WriteRawFile(path + ".RAW", captured.work.data(), captured.rawBytes);
            }
        }
        // The RGB frame is made once and shared by the three image formats. They are attempted
        // even if the raw file failed, whose code is then kept.
        if (types & (kFileJpeg | kFileBmp | kFilePng)) {
            AlignedBuffer rgb;
            const int processed = processCaptured(captured, rgb);
            keepFirstFailure(result, processed == 1 ? writeImageFiles(path, rgb.data(), captured.width,
                                                                      captured.height, types, quality)
                                                    : processed);
        }
    }
    if (wasPlaying)
        CameraPlay();
    return result;
}

// Serves captures that need no geometry switch, reading raw and RGB separately through
// CameraGetImageData. The raw file and the images may therefore come from different frames.
int CTQVORERE::captureFileFromStream(const std::string& path, int types, int quality)
{
    const int format = currentFormat();
    const int width = wrapper->currentWidth();
    const int height = wrapper->currentHeight();
    const size_t pixels = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    const bool rawCopyWasOn = rawCopyOn;
    int result = 1;
    if (types & kFileRaw) {
        if (!rawCopyOn)
            result = CameraSetImageDataType(format);
        AlignedBuffer raw(2 * pixels + kRawSlack, "TQVORERE", "CTQVORERE::CameraCaptureFileEx");
        HalixFrameInfo info{};
        // An earlier failure is passed on first, then a failed allocation, and only then is the
        // frame waited for.
        const int read = result != 1 ? result : raw.valid() ? CameraGetImageData(raw.data(), format, &info, kFileReadTimeoutMs) : -1200;
        result = read == 1 ? WriteRawFile(path + ".RAW", raw.data(),
                                          std::min(static_cast<size_t>(std::max(info.word[HALIX_FRAME_BYTES], 0)), raw.size()))
                           : read;
    }
    if (types & (kFileJpeg | kFileBmp | kFilePng)) {
        AlignedBuffer rgb(pixels * 3 + kRgbSlack, "TQVORERE", "CTQVORERE::CameraCaptureFileEx");
        HalixFrameInfo info{};
        const int read = rgb.valid() ? CameraGetImageData(rgb.data(), HALIX_RGB24, &info, kFileReadTimeoutMs) : -1200;
        keepFirstFailure(result, read == 1 ? writeImageFiles(path, rgb.data(), width, height, types, quality) : read);
        // If raw copying was on at entry, the raw type is selected again after the RGB read.
        if (rawCopyWasOn)
            keepFirstFailure(result, CameraSetImageDataType(format));
    }
    return result;
}

int CTQVORERE::CameraSaveCurrentImage(HalixFrameInfo* info, const std::string& path, const uint8_t* rgb, int types,
                                      int quality)
{
    int result = CheckFolder(path);
    // With no image format in the mask, the answer is that of the folder check and nothing is
    // written, even when the raw bit is set.
    if (result != 1 || !(types & (kFileJpeg | kFileBmp | kFilePng)))
        return result;
    if (!rgb || !info)
        return -4;
    // Width and height come from the caller's frame information, not from the camera's present
    // geometry, and must match the pixels in rgb.
    return writeImageFiles(path, rgb, info->word[HALIX_FRAME_WIDTH], info->word[HALIX_FRAME_HEIGHT], types, quality);
}

int CTQVORERE::CameraSaveBMPFile(HalixFrameInfo* info, const std::string& path, const uint8_t* rgb)
{
    const std::string file = path + ".bmp";
    const int folder = CheckFolder(file);
    if (folder != 1)
        return folder;
    if (!rgb || !info)
        return -4;
    // Each outcome other than Written is reported as the one code -1300.
    return writeBmpFile(file, rgb, info->word[HALIX_FRAME_WIDTH], info->word[HALIX_FRAME_HEIGHT], pictureDpi) ==
                   WriteResult::Written
               ? 1
               : -1300;
}

}  // namespace vantri

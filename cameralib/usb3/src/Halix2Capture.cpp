// New-model frame access on request, captures at the capture size into a buffer or image
// files, and saving a caller's frame.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ConfigText.h"
#include "Halix2Internal.h"
#include "ImageWriters.h"
#include "Library.h"

namespace vantri {

// Declared outside the unnamed namespace to give it external linkage, so that switchGeometry below
// calls the library's shared definition.
int selectQuickRoi(CameraEntry& entry, int index, bool capture);

namespace {

// Bounds the getFrame calls of one capture. With a 200 ms exposure each call is given 1200 ms, so
// three calls that use their full timeout take 3600 ms.
constexpr int kCaptureAttempts = 3;
// Added to the exposure time in captureFrame, because a fixed wait could run out before a long
// exposure ends.
constexpr int kCaptureTimeoutBaseMs = 1000;

bool isRgbType(int type)
{
    return type == HALIX_RGB24 || type == HALIX_RGB24_PROCESSED;
}

// Accepts 3, 5, 7, 10 to 22 and 32 to 35. CameraSaveCurrentImage uses it to refuse a raw file for
// a frame in another format.
bool isRawType(int type)
{
    return type == 3 || type == 5 || type == 7 || (type >= 10 && type <= 22) || (type >= 32 && type <= 35);
}

// Maps a requested type to the sample class a plane must have: 12 gives the 8-bit class, 20 the
// 12-bit class and 33 the 16-bit class. A type outside the listed ranges, such as 23, falls
// through to the RGB class.
int sampleClassOf(int type)
{
    if (type == 3 || (type >= 11 && type <= 14))
        return TQCAM_CLASS_8;
    if (type == 5 || (type >= 15 && type <= 18))
        return TQCAM_CLASS_10;
    if (type == 7 || (type >= 19 && type <= 22))
        return TQCAM_CLASS_12;
    if (type == 10 || (type >= 32 && type <= 35))
        return TQCAM_CLASS_16;
    return TQCAM_CLASS_RGB;
}

// Goes by the plane's pattern and not by its sampleClass, which describes the sample depth of raw
// planes.
bool holdsRgb(const TqcamPlane& plane)
{
    return plane.pattern == TQCAM_RGB;
}

// 16-bit samples come little-endian from the driver and leave upper byte first.
void swapSamples(uint8_t* data, size_t bytes)
{
    // Stopping at i + 1 keeps the swap inside the data: 5 bytes swap as two pairs and the last
    // byte stays put, and 0 bytes do nothing.
    for (size_t i = 0; i + 1 < bytes; i += 2)
        std::swap(data[i], data[i + 1]);
}

size_t frameBytes(int width, int height, size_t perPixel)
{
    // Negative sizes count as 0, and the factors are widened before they are multiplied, so the
    // product is not formed in int. A 1920 x 1080 image at 2 bytes per pixel gives 4147200.
    return static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * perPixel;
}

bool sameGeometry(const CameraContext& context)
{
    namespace size = tqcam::imagesize;
    // The read-out has to match as well as size and offset. When all of them do, captureFrame
    // takes its frame from the running preview and skips both switches.
    return context.captureReadOut == context.previewReadOut &&
           context.captureSize.get<int32_t>(size::kWidth) == context.previewSize.get<int32_t>(size::kWidth) &&
           context.captureSize.get<int32_t>(size::kHeight) == context.previewSize.get<int32_t>(size::kHeight) &&
           context.captureSize.get<int32_t>(size::kOffsetX) == context.previewSize.get<int32_t>(size::kOffsetX) &&
           context.captureSize.get<int32_t>(size::kOffsetY) == context.previewSize.get<int32_t>(size::kOffsetY);
}

// Moves the camera to the capture or the preview geometry. A record with its kRoi byte set is
// applied field by field through the read-out setting and the size record; otherwise a quick
// selection index is enough.
int switchGeometry(CameraEntry& entry, bool toCapture)
{
    CameraContext& context = *entry.context;
    SizeRecord& record = toCapture ? context.captureSize : context.previewSize;
    if (record.get<uint8_t>(tqcam::imagesize::kRoi)) {
        // The read-out is set before the size, and a refusal ends the call, so a size is not sent
        // on top of a read-out that did not take effect.
        const int result = SetConfigTextSel(entry.device, "ReadOut", toCapture ? context.captureReadOut : context.previewReadOut);
        if (result != 1)
            return result;
        return entry.device->ops->setParam(entry.device, tqcam::kImageSize, record.bytes, nullptr);
    }
    return selectQuickRoi(entry, toCapture ? context.captureSelection : context.previewSelection, toCapture);
}

struct Captured {
    TqcamFrameHeader header{};
    int result = 0;
};

// Steps 5 to 8 around one capture: switch to the capture size, take a frame of it, switch
// back. deliver(header) gives the capture's result.
template <typename Deliver>
int captureFrame(CameraEntry& entry, double exposureMicroseconds, Deliver deliver)
{
    CameraContext& context = *entry.context;
    TqcamDevice* device = entry.device;
    // Raised before the switch to the capture size and lowered before the switch back, so it spans
    // the time in which the capture is under way.
    context.captureFlag = true;
    // Decided once and kept, so the switch back below runs whenever the switch was attempted, even
    // if that attempt failed part way.
    const bool switched = !sameGeometry(context);
    int result = switched ? switchGeometry(entry, true) : 1;
    SizeRecord size;
    // The size is read back from the device, so frames are compared with what the driver reports
    // and not with the record that was requested.
    if (result == 1)
        result = device->ops->getParam(device, tqcam::kImageSize, size.bytes, nullptr);
    if (result == 1) {
        // Microseconds become milliseconds here: an exposure of 250000 gives 250, and the timeout
        // is 1250 ms.
        const int timeout = kCaptureTimeoutBaseMs + static_cast<int>(exposureMicroseconds / 1000);
        // Frames of another size (the switch still under way) do not count as the capture.
        result = HALIX_NO_VALID_FRAME;
        for (int attempt = 0; attempt < kCaptureAttempts; ++attempt) {
            TqcamFrameHeader header{};
            const int got = device->ops->getFrame(device, &header, timeout);
            if (got == 1 && header.width == size.get<int32_t>(tqcam::imagesize::kWidth) &&
                header.height == size.get<int32_t>(tqcam::imagesize::kHeight)) {
                // Delivery happens before the switch back, so the planes of this frame are used
                // while the capture geometry still holds.
                result = deliver(header);
                break;
            }
            // A result of -1000 and a frame of the wrong size both use up an attempt and go round
            // again. Another code ends the loop and becomes the result. If the attempts run out,
            // HALIX_NO_VALID_FRAME set above remains.
            if (got != 1 && got != -1000) {
                result = got;
                break;
            }
        }
    }
    context.captureFlag = false;
    if (switched) {
        // A failed return to the preview size takes precedence over the capture's own result, even
        // when the frame was already delivered.
        const int back = switchGeometry(entry, false);
        if (back != 1)
            return back;
    }
    return result;
}

int writeRawFile(const std::string& path, const uint8_t* data, size_t bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return HALIX_RAW_CREATE_FAILED;
    const bool written = std::fwrite(data, 1, bytes, file) == bytes;
    // Read before fclose, which may change errno.
    const int error = errno;
    // The close is part of the test because buffered bytes may reach the disk just then. It also
    // runs after a short write, so the handle is released either way.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        TQ_LOG(kLogApi, kLogError, "SdkSaveFrame: Write file failed, file:%s, size:%zu, LastError:%d\r\n", path.c_str(),
               bytes, error);
        return HALIX_RAW_WRITE_FAILED;
    }
    return 1;
}

}  // namespace

// The writer shared by the captures and saves: each requested file in turn; a file that
// cannot be created ends the call, and every failure is kept as the result.
int SdkSaveFrame(const std::string& path, const CameraContext& context, const uint8_t* raw, size_t rawBytes,
                 const uint8_t* rgb, int width, int height, int types, int quality)
{
    int result = 1;
    // The first failure wins and later ones do not replace it. If the JPEG step gives 0 and the
    // PNG step then fails to write, the call returns 0.
    auto keep = [&result](int step) {
        if (result == 1)
            result = step;
    };
    if (types & kFileRaw) {
        // The extension is appended to the path as it stands, so "shot" becomes "shot.raw" and
        // "shot.bmp" becomes "shot.bmp.raw".
        const int written = writeRawFile(path + ".raw", raw, rawBytes);
        if (written == HALIX_RAW_CREATE_FAILED)
            return written;
        keep(written);
    }
    if (types & kFileBmp) {
        const WriteResult written = writeBmpFile(path + ".bmp", rgb, width, height, context.dpi);
        // A BMP that cannot be created returns at once with the same code as a raw file, so JPEG
        // and PNG are not tried. A failed write is kept and the later files still follow.
        if (written == WriteResult::CannotCreate)
            return HALIX_RAW_CREATE_FAILED;
        if (written != WriteResult::Written) {
            TQ_LOG(kLogApi, kLogError, "SdkSaveFrame: Write file failed, file:%s,  LastError:%d\r\n",
                   (path + ".bmp").c_str(), errno);
            keep(HALIX_RAW_WRITE_FAILED);
        }
    }
    // The JPEG writer answers just true or false, so a failure becomes 0 without telling creation
    // from writing, and the PNG step still runs.
    if (types & kFileJpeg)
        keep(writeJpegFile(path + ".jpg", rgb, width, height, context.dpi, quality) ? 1 : 0);
    if (types & kFilePng) {
        const WriteResult written = writePngFile(path + ".png", rgb, width, height);
        // Unlike the raw and BMP steps, a creation failure goes through keep, so an earlier
        // failure stays the result.
        keep(written == WriteResult::Written ? 1 : written == WriteResult::CannotCreate ? HALIX_RAW_CREATE_FAILED
                                                                                         : HALIX_RAW_WRITE_FAILED);
    }
    return result;
}

}  // namespace vantri

using namespace vantri;

int vantri::halix2::CameraGetImageData(int cameraId, unsigned char* buffer, int type, HalixFrameInfo* info)
{
    API2_ENTRY("Halix2_CameraGetImageData: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX2_ENTRY(cameraId);
    if (!buffer || !info)
        return -4;
    TqcamFrameHeader header{};
    const int got = guard.device()->ops->getFrame(guard.device(), &header, guard.context().frameTimeoutMs);
    if (got != 1)
        return got;
    const TqcamPlane& plane = header.plane1;
    // The request is compared with the frame as RGB against raw, not by depth. A request for type
    // 5 is met by an 8-bit raw frame too, and info describes what was delivered.
    if (isRgbType(type) != holdsRgb(plane)) {
        TQ_LOG(kLogApi, kLogError,
               isRgbType(type) ? "Halix2_CameraGetImageData: Data type(req:RGB, actual:RAW) is mismatched, CamID:%d\r\n"
                               : "Halix2_CameraGetImageData: Data type(req:RAW, actual:RGB) is mismatched, CamID:%d\r\n",
               cameraId);
        return -2;
    }
    // RGB takes three bytes per pixel, 8-bit raw one, and the deeper raw classes two.
    const size_t perPixel = holdsRgb(plane) ? 3 : plane.sampleClass != TQCAM_CLASS_8 ? 2 : 1;
    const size_t bytes = frameBytes(header.width, header.height, perPixel);
    // A plane shorter than its image would be read past its end.
    if (!plane.data || static_cast<size_t>(std::max(plane.byteCount, 0)) < bytes)
        return HALIX_NO_VALID_FRAME;
    *info = frameInfoOf(header, 1);
    std::memcpy(buffer, plane.data, bytes);
    // The swap is done on the caller's copy, so the driver's plane keeps its own byte order.
    if (perPixel == 2)
        swapSamples(buffer, bytes);
    return 1;
}

int vantri::halix2::CameraGetImageBuffer(int cameraId, int type, unsigned char** data)
{
    API2_ENTRY("Halix2_CameraGetImageBuffer: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX2_ENTRY(cameraId);
    if (!data)
        return -4;
    TqcamFrameHeader header{};
    const int got = guard.device()->ops->getFrame(guard.device(), &header, guard.context().frameTimeoutMs);
    if (got != 1)
        return got;
    const bool rgb = holdsRgb(header.plane1);
    if (isRgbType(type) != rgb) {
        TQ_LOG(kLogApi, kLogError,
               isRgbType(type) ? "Halix2_CameraGetImageBuffer: Data type(req:RGB, actual:RAW) is mismatched, CamID:%d\r\n"
                               : "Halix2_CameraGetImageBuffer: Data type(req:RAW, actual:RGB) is mismatched, CamID:%d\r\n",
               cameraId);
        return -2;
    }
    // Hands out the frame's own memory without a copy: plane 1 for RGB, plane 2 for raw. The
    // samples therefore keep the driver's byte order, unlike those from CameraGetImageData.
    uint8_t* pointer = rgb ? header.plane1.data : header.plane2.data;
    if (!pointer)
        return HALIX_NO_VALID_FRAME;
    *data = pointer;
    return 1;
}

// CameraGetImageBuffer allocates nothing, so there is nothing to give back. The type and pointer
// are ignored, and just the camera id matters.
int vantri::halix2::CameraReleaseImageBuffer(int cameraId, int, unsigned char*)
{
    API2_ENTRY("Halix2_CameraReleaseImageBuffer: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return 1;
}

int vantri::halix2::CameraGetImageTimeout(int cameraId, int* milliseconds)
{
    API2_ENTRY("Halix2_CameraGetImageTimeout: CamID:%d\r\n", cameraId);
    if (!milliseconds)
        return -4;
    HALIX2_ENTRY(cameraId);
    *milliseconds = guard.context().frameTimeoutMs;
    return 1;
}

int vantri::halix2::CameraSetImageTimeout(int cameraId, int milliseconds)
{
    API2_ENTRY("Halix2_CameraSetImageTimeout: CamID:%d, timeout:%d\r\n", cameraId, milliseconds);
    HALIX2_ENTRY(cameraId);
    // Used by CameraGetImageData and CameraGetImageBuffer on their next call. Captures work out
    // their own timeout from the exposure.
    guard.context().frameTimeoutMs = milliseconds;
    return 1;
}

namespace {

// What a capture needs to know before it touches the geometry. The other fields are meaningful
// when result is 1; on the early exits entry stays null.
struct CaptureStart {
    CameraEntry* entry = nullptr;
    RecordOf<tqcam::kExposure> exposure;
    int plane2Class = 0;
    int plane1Class = 0;
    // The whole record is kept, not just the class, so that CameraCaptureFileEx can write the
    // original back after its capture.
    RecordOf<tqcam::kPlane1Class> plane1Record;
    int result = 1;
};

// Steps 2 and 3 of a capture: the camera playing, its exposure and plane classes. The
// caller holds the entry's stream lock, so that a close waits for the capture.
CaptureStart startCapture(CameraEntry& entry)
{
    CaptureStart start;
    if (!entry.device || !entry.context) {
        TQ_LOG(kLogApi, kLogError, "Device info fault(may be not created or deleted) for camera ID:%d\r\n", entry.id);
        start.result = -1100;
        return start;
    }
    // A camera that is open but not playing gives 0, apart from the -1100 of one with no device or
    // context.
    if (!entry.context->playing) {
        start.result = 0;
        return start;
    }
    TqcamDevice* device = entry.device;
    RecordOf<tqcam::kPlane2Class> plane2;
    // The three reads are chained, so the first failure skips the rest and its code becomes the
    // result.
    start.result = device->ops->getParam(device, tqcam::kExposure, start.exposure.bytes, nullptr);
    if (start.result == 1)
        start.result = device->ops->getParam(device, tqcam::kPlane2Class, plane2.bytes, nullptr);
    if (start.result == 1)
        start.result = device->ops->getParam(device, tqcam::kPlane1Class, start.plane1Record.bytes, nullptr);
    start.plane2Class = plane2.get<int32_t>(0);
    start.plane1Class = start.plane1Record.get<int32_t>(0);
    start.entry = &entry;
    return start;
}

}  // namespace

int vantri::halix2::CameraCaptureDataEx(int cameraId, unsigned char* buffer, HalixFrameInfo* info, int type)
{
    API2_ENTRY("Halix2_CameraCaptureDataEx: CamID:%d, type:%d\r\n", cameraId, type);
    if (!buffer || !info)
        return -4;
    CameraEntry* entry = findEntry(cameraId);
    if (!entry)
        return -1100;
    // Taken before startCapture looks at the device and context, and in scope until the return, so
    // it also covers the switch back to the preview size.
    StreamControl control(entry->streamLock, entry);
    CaptureStart start = startCapture(*entry);
    if (start.result != 1)
        return start.result;
    const int wanted = sampleClassOf(type);
    // Picks the plane whose class matches the request, 0 meaning neither. Type 15 wants the 10-bit
    // class: with RGB on plane 1 and 10-bit on plane 2 it gets plane 2. When plane 1 is raw and
    // both planes match, plane 1 is taken.
    int plane = 0;
    if (start.plane1Class == TQCAM_CLASS_RGB)
        plane = wanted == start.plane2Class ? 2 : wanted == TQCAM_CLASS_RGB ? 1 : 0;
    else
        plane = wanted == start.plane1Class ? 1 : wanted == start.plane2Class ? 2 : 0;
    // Refused before captureFrame, so a type that cannot be met does not cause a change of
    // geometry.
    if (plane == 0)
        return -2;
    return captureFrame(*start.entry, start.exposure.get<double>(tqcam::exposure::kCurrent),
                        [&](const TqcamFrameHeader& header) {
                            const TqcamPlane& source = plane == 1 ? header.plane1 : header.plane2;
                            if (!source.data)
                                return static_cast<int>(HALIX_NO_VALID_FRAME);
                            std::memcpy(buffer, source.data, static_cast<size_t>(std::max(source.byteCount, 0)));
                            *info = frameInfoOf(header, plane);
                            return 1;
                        });
}

int vantri::halix2::CameraCaptureFileEx(int cameraId, const char* path, int types, int quality)
{
    API2_ENTRY("Halix2_CameraCaptureFileEx: CamID:%d, file:%s, type:%d, quality:%d\r\n", cameraId, path ? path : "",
               types, quality);
    if (!path)
        return -4;
    CameraEntry* entry = findEntry(cameraId);
    if (!entry)
        return -1100;
    StreamControl control(entry->streamLock, entry);
    CaptureStart start = startCapture(*entry);
    if (start.result != 1)
        return start.result;
    TqcamDevice* device = start.entry->device;
    const bool wantsImage = (types & (kFileJpeg | kFileBmp | kFilePng)) != 0;
    // Image files are written from an RGB plane 1. If it is set to a raw class, it is changed for
    // this capture and restored below; a request for a raw file alone leaves it as it is.
    const bool changeClass = wantsImage && start.plane1Class != TQCAM_CLASS_RGB;
    if (changeClass) {
        RecordOf<tqcam::kPlane1Class> rgb;
        rgb.set<int32_t>(0, TQCAM_CLASS_RGB);
        const int result = device->ops->setParam(device, tqcam::kPlane1Class, rgb.bytes, nullptr);
        if (result != 1)
            return result;
    }
    int result = captureFrame(*start.entry, start.exposure.get<double>(tqcam::exposure::kCurrent),
                              [&](const TqcamFrameHeader& header) {
                                  // Copies the plane's description but not its samples: raw.data
                                  // still points into the frame, so the swap below works in place.
                                  TqcamPlane raw = header.plane2;
                                  if ((types & kFileRaw) && raw.sampleClass >= TQCAM_CLASS_10 && raw.data)
                                      swapSamples(raw.data, static_cast<size_t>(std::max(raw.byteCount, 0)));
                                  // Without this test, raw samples would be written to the image
                                  // file as if they were RGB triples.
                                  if (wantsImage && (!header.plane1.data || !holdsRgb(header.plane1)))
                                      return static_cast<int>(HALIX_NO_VALID_FRAME);
                                  return SdkSaveFrame(path, *start.entry->context, raw.data,
                                                      static_cast<size_t>(std::max(raw.byteCount, 0)), header.plane1.data,
                                                      header.width, header.height, types, quality);
                              });
    if (changeClass) {
        // Runs after a failed capture too, so the plane class is put back either way. Its own
        // failure is reported only if the capture succeeded, which leaves the first error visible.
        const int restored = device->ops->setParam(device, tqcam::kPlane1Class, start.plane1Record.bytes, nullptr);
        if (result == 1 && restored != 1)
            result = restored;
    }
    return result;
}

int vantri::halix2::CameraCaptureFile(int cameraId, const char* path, int types, int quality)
{
    API2_ENTRY("Halix2_CameraCaptureFile: CamID:%d, file:%s, type:%d, quality:%d\r\n", cameraId, path ? path : "",
               types & 0xFF, quality & 0xFF);
    // The log line shows the low byte of types and quality, while the full values are forwarded.
    // The driver model mode decides which twin does the work.
    return driverModelMode() == 2 ? Halix2_CameraCaptureFileEx(cameraId, path, types, quality)
                                  : Halix1_CameraCaptureFileEx(cameraId, path, types, quality);
}

int vantri::halix2::CameraSaveCurrentImage(int cameraId, const char* path, unsigned char* data, HalixFrameInfo* info,
                                           int types, int quality)
{
    API2_ENTRY("Halix2_CameraSaveCurrentImage: CamID:%d, file:%s, type:%d\r\n", cameraId, path ? path : "", types);
    CameraEntry* entry = findEntry(cameraId);
    if (!entry)
        return -1100;
    StreamControl control(entry->streamLock, entry);
    if (!entry->device || !entry->context)
        return -1100;
    if (!path || !data || !info)
        return -4;
    const int width = info->word[HALIX_FRAME_WIDTH];
    const int height = info->word[HALIX_FRAME_HEIGHT];
    // One buffer holds one format: a raw file needs a raw frame and the image files need an RGB
    // one. Asking for both with a raw frame writes the raw file and then returns -4 at the RGB
    // test below.
    if (types & kFileRaw) {
        if (!isRawType(info->word[HALIX_FRAME_FORMAT]))
            return -4;
        const int result = SdkSaveFrame(path, *entry->context, data,
                                        static_cast<size_t>(std::max(info->word[HALIX_FRAME_BYTES], 0)), nullptr, width,
                                        height, kFileRaw, 0);
        if (result != 1)
            return result;
    }
    if (!(types & (kFileJpeg | kFileBmp | kFilePng)))
        return 1;
    if (!isRgbType(info->word[HALIX_FRAME_FORMAT]))
        return -4;
    // The raw flag is cleared because that file was dealt with above and no raw data is passed
    // here.
    return SdkSaveFrame(path, *entry->context, nullptr, 0, data, width, height, types & ~kFileRaw, quality);
}

int vantri::halix2::CameraSaveBMPFile(int cameraId, const char* path, unsigned char* data, HalixFrameInfo* info)
{
    API2_ENTRY("Halix2_CameraSaveBMPFile: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    // The quality of 0 has no effect, since the BMP writer takes none.
    return driverModelMode() == 2 ? Halix2_CameraSaveCurrentImage(cameraId, path, data, info, kFileBmp, 0)
                                  : Halix1_CameraSaveBMPFile(cameraId, path, data, info);
}

// New-model AVI recording of the frames the caller hands over, and preview drawing.

#include <ctime>
#include <utility>

#include <platform/Clock.h>
#include <platform/MessageBox.h>

#include "EncoderModule.h"
#include "Halix2Internal.h"
#include "LibraryPaths.h"

namespace vantri {

namespace {

// The encoder gets a single frame rate when it is opened, so initRecordEncoder waits this many
// milliseconds before it reads the rate from the device statistics.
constexpr uint32_t kRateMeasureMs = 4000;

// Returns local time as fourteen zero-padded digits, year first and seconds last, so names that
// share a stem sort by time. tm_year counts from 1900 and tm_mon from 0, hence the two additions.
// localtime_r fills the local tm instead of a buffer shared between threads.
std::string timeText()
{
    const time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return text;
}

std::string friendlyNameOf(const CameraEntry& entry)
{
    // strnlen bounds the copy by the field size, so a name that fills the whole array without a
    // terminating zero is still read correctly.
    std::string name(entry.info.friendlyName, strnlen(entry.info.friendlyName, sizeof entry.info.friendlyName));
    // A slash in the name would act as a directory separator once the name is part of a path.
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

// A recording file named from the base path and the time; a file of the same second gets
// "-1", "-2", ... so that roll-overs never overwrite each other.
std::string recordingFileName(const CameraEntry& entry, const std::string& base)
{
    // A base ending in a slash is taken as a directory, so the camera name is added: "/v/" gives
    // "/v/CAM-name-time.avi". Any other base is a file prefix: "/v/run" gives "/v/run-time.avi".
    const std::string stem = !base.empty() && base.back() == '/'
                                 ? base + "CAM-" + friendlyNameOf(entry) + "-" + timeText()
                                 : base + "-" + timeText();
    std::string path = stem + ".avi";
    for (int suffix = 1; pathExists(path); ++suffix)
        path = stem + "-" + std::to_string(suffix) + ".avi";
    return path;
}

// Opens a new file and encoder, and returns 1 only when the context holds an encoder ready for
// CameraRecordFrame. A user's start passes measureRate true and blocks for the measuring time. A
// roll-over passes false, reusing the rate already in the context so that frames are not held up.
// The refusals are -4 for an empty base or too long a path and -11 for a recording already
// running.
int initRecordEncoder(CameraEntry& entry, const std::string& base, bool measureRate)
{
    CameraContext& context = *entry.context;
    if (base.empty())
        return -4;
    if (context.encoder)
        return -11;
    const std::string fileName = recordingFileName(entry, base);
    // The length is checked on the finished name, because the time, the suffix and perhaps the
    // camera name have been added to the base by then.
    if (fileName.size() > kMaximumPathLength)
        return -4;
    const EncoderCreation creation = createEncoder(kDefaultEncoderModule);
    if (creation.result == EncoderLoad::ModuleMissing) {
        TQ_LOG(kLogApi, kLogError, "LoadLibrary %s failed, LastError=%s\r\n", creation.modulePath.c_str(),
               creation.error.c_str());
        platform::messageBox("LoadLibrary " + creation.modulePath + " failed, LastError:" + creation.error, "Problem!");
        return -1;
    }
    if (creation.result == EncoderLoad::EntryMissing) {
        TQ_LOG(kLogApi, kLogError, "Function lost in %s\r\n", creation.modulePath.c_str());
        return -1;
    }
    TqcamDevice* device = entry.device;
    SizeRecord size;
    // The frame size comes from the device, not from the caller, and later decides which frames
    // CameraRecordFrame accepts.
    int result = device->ops->getParam(device, tqcam::kImageSize, size.bytes, nullptr);
    if (result == 1 && measureRate) {
        platform::sleepMs(kRateMeasureMs);
        RecordOf<tqcam::kFrameStatistics> statistics;
        result = device->ops->getParam(device, tqcam::kFrameStatistics, statistics.bytes, nullptr);
        if (result == 1) {
            // The rate is kept at 1.0 or above, so a camera that delivers 0.4 frames per second,
            // or none while waiting for a trigger, still gives the encoder a usable rate.
            context.frameRate = std::max(statistics.get<float>(tqcam::statistics::kRate), 1.0f);
            TQ_LOG(kLogApi, kLogInfo, "frame rate:%f\r\n", context.frameRate);
        }
    }
    // The encoder was created before the device was asked, so a failed read has to release it
    // here. The device's own result code goes back to the caller.
    if (result != 1) {
        destroyEncoder(creation.encoder);
        return result;
    }
    if (!creation.encoder) {
        TQ_LOG(kLogApi, kLogError, "Create encoder failed\r\n");
        return -1;
    }
    EncoderSettings settings{};
    // The settings only borrow the text of fileName, which lives until this function returns; the
    // context gets its own copy further down.
    settings.path = fileName.c_str();
    settings.width = size.get<int32_t>(tqcam::imagesize::kWidth);
    settings.height = size.get<int32_t>(tqcam::imagesize::kHeight);
    settings.framesPerSecond = context.frameRate;
    settings.quality = encoderQualityCode(context.quality);
    settings.reserved = 0;
    const int error = creation.encoder->ops->open(creation.encoder, &settings, 0);
    // A refused open is reported as 0, which differs from the -1 for an encoder that could not be
    // loaded or created. The context has no encoder yet, so a later start is not turned away with
    // -11.
    if (error != 0) {
        TQ_LOG(kLogApi, kLogError, "Encoder initialize failed, encoder err:%d\r\n", error);
        destroyEncoder(creation.encoder);
        return 0;
    }
    // The encoder enters the context only after a successful open, so a non-null pointer means
    // that a recording is running. From here on closeRecording is what ends it.
    context.encoder = creation.encoder;
    context.fileName = fileName;
    context.recordWidth = settings.width;
    context.recordHeight = settings.height;
    context.runningSize = 0;
    return 1;
}

}  // namespace

// Ends the running recording, for a user's stop as well as for a roll-over or a failed write. With
// no context or no encoder it returns -10 and changes nothing, so a second stop is harmless.
int closeRecording(CameraEntry& entry)
{
    CameraContext* context = entry.context.get();
    if (!context || !context->encoder)
        return -10;
    // The exchange clears the context's pointer before the encoder is finished, so the context
    // does not keep a pointer to a finished encoder and initRecordEncoder can open the next one.
    finishEncoder(std::exchange(context->encoder, nullptr));
    return 1;
}

}  // namespace vantri

using namespace vantri;

int vantri::halix2::CameraStartRecordVideoEx(int cameraId, const char* path)
{
    API2_ENTRY("Halix2_CameraStartRecordVideoEx: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    HALIX2_ENTRY(cameraId);
    if (!path)
        return -4;
    // The base is kept because CameraRecordFrame needs it again to name the next file when the
    // current one is full.
    guard.context().baseName = path;
    return initRecordEncoder(guard.entry(), path, true);
}

int vantri::halix2::CameraStartRecordVideo(int cameraId, const char* path)
{
    // Only driver model mode 2 takes the path in this file; every other mode is passed to the
    // Halix1 function with the same arguments.
    return driverModelMode() == 2 ? Halix2_CameraStartRecordVideoEx(cameraId, path)
                                  : Halix1_CameraStartRecordVideo(cameraId, path);
}

// Writes one caller-supplied frame and, once the file is full, moves on to the next file. Only the
// two 24-bit RGB formats are accepted. The result is -4 for unsuitable input, -10 when no
// recording runs and -1300 when the write failed.
int vantri::halix2::CameraRecordFrame(int cameraId, unsigned char* rgb, HalixFrameInfo* info)
{
    if (!rgb || !info)
        return -4;
    API2_ENTRY("Halix2_CameraRecordFrame: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    CameraContext& context = guard.context();
    if (info->word[HALIX_FRAME_FORMAT] != HALIX_RGB24 && info->word[HALIX_FRAME_FORMAT] != HALIX_RGB24_PROCESSED)
        return -4;
    if (!context.encoder)
        return -10;
    // The encoder reads a whole frame of the size it was opened with.
    if (info->word[HALIX_FRAME_WIDTH] != context.recordWidth || info->word[HALIX_FRAME_HEIGHT] != context.recordHeight)
        return -4;
    // The encoder reports the file's size through runningSize, which both checks below rely on.
    // The frame time travels as two 32-bit halves.
    context.encoder->ops->writeFrame(context.encoder, rgb, &context.runningSize,
                                     static_cast<uint32_t>(info->word[HALIX_FRAME_TIME_LOW]),
                                     static_cast<uint32_t>(info->word[HALIX_FRAME_TIME_HIGH]));
    if (context.runningSize < 0) {
        // The file ends with the frame before (a full disk): it is finished and the
        // recording ends.
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraRecordFrame: the encoder could not write the frame, recording ended\r\n");
        closeRecording(guard.entry());
        return -1300;
    }
    // The limit is tested after the write, so the frame that reaches it still belongs to the old
    // file. With a limit of 1000, a size going from 990 to 1040 closes that file at 1040.
    if (context.runningSize < context.maxFileSize)
        return 1;
    // Closing must come first, since initRecordEncoder returns -11 while an encoder is set. Its
    // result becomes this call's result, so an error here concerns the new file, not the frame
    // just written.
    closeRecording(guard.entry());
    return initRecordEncoder(guard.entry(), context.baseName, false);
}

int vantri::halix2::CameraStopRecordVideo(int cameraId)
{
    API2_ENTRY("Halix2_CameraStopRecordVideo: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return closeRecording(guard.entry());
}

// Sets the limit that CameraRecordFrame compares with the encoder's running size. It is read after
// each frame, so a change during a recording already counts for the next one. Sizes of 1 or less
// are refused with -4.
int vantri::halix2::CameraSetRecordFileSize(int cameraId, int size)
{
    API2_ENTRY("Halix2_CameraSetRecordFileSize: CamID:%d, size:%d\r\n", cameraId, size);
    HALIX2_ENTRY(cameraId);
    if (size <= 1)
        return -4;
    guard.context().maxFileSize = size;
    return 1;
}

int vantri::halix2::CameraGetRecordFileSize(int cameraId, int* size)
{
    API2_ENTRY("Halix2_CameraGetRecordFileSize: CamID:%d\r\n", cameraId);
    if (!size)
        return -4;
    HALIX2_ENTRY(cameraId);
    *size = guard.context().maxFileSize;
    return 1;
}

// Returns the rate stored in the context, without a new measurement. CameraStartRecordVideoEx
// refreshes it.
int vantri::halix2::CameraGetRecordRate(int cameraId, float* rate)
{
    API2_ENTRY("Halix2_CameraGetRecordRate: CamID:%d\r\n", cameraId);
    if (!rate)
        return -4;
    HALIX2_ENTRY(cameraId);
    *rate = guard.context().frameRate;
    return 1;
}

// Encoder choice and AVI quality are not offered here: this call and the three after it check the
// camera and return -2, leaving the arguments untouched.
int vantri::halix2::CameraGetRecordEncoder(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGetRecordEncoder: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return -2;
}

int vantri::halix2::CameraSetRecordEncoder(int cameraId, int)
{
    API2_ENTRY("Halix2_CameraSetRecordEncoder: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return -2;
}

int vantri::halix2::CameraGetRecordAVIQuality(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGetRecordAVIQuality: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return -2;
}

int vantri::halix2::CameraSetRecordAVIQuality(int cameraId, int)
{
    API2_ENTRY("Halix2_CameraSetRecordAVIQuality: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return -2;
}

int vantri::halix2::CameraSetDisplaySize(int cameraId, int width, int height)
{
    API2_ENTRY("Halix2_CameraSetDisplaySize: CamID:%d, width:%d, height:%d\r\n", cameraId, width, height);
    HALIX2_ENTRY(cameraId);
    // Drawing needs both a window and a preview object; without either one the display calls
    // return -3.
    if (!guard.context().window || !guard.context().preview)
        return -3;
    guard.context().preview->SetWindowSize(width, height);
    return 1;
}

int vantri::halix2::CameraDisplayROISel(int cameraId, int width, int height, int x, int y)
{
    API2_ENTRY("Halix2_CameraDisplayROISel: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    if (!guard.context().window || !guard.context().preview)
        return -3;
    guard.context().preview->DrawRect(width, height, x, y);
    return 1;
}

int vantri::halix2::CameraDisplayRGB24(int cameraId, unsigned char* rgb, HalixFrameInfo* info)
{
    if (!rgb || !info)
        return -4;
    API2_ENTRY("Halix2_CameraDisplayRGB24: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    if (!guard.context().window || !guard.context().preview)
        return -3;
    // Draw receives only the pixel pointer, so the image size has to be set from this frame's info
    // first.
    guard.context().preview->SetImageSize(info->word[HALIX_FRAME_WIDTH], info->word[HALIX_FRAME_HEIGHT]);
    guard.context().preview->Draw(rgb);
    return 1;
}

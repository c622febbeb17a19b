// CTQVORERE AVI recording through the outside encoder: start (time-stamped or fixed file
// name), one frame at a time with a new file at the size limit, and stop.

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <platform/Clock.h>
#include <platform/MessageBox.h>
#include <platform/PrivateProfile.h>

#include "DebugLog.h"
#include "EncoderModule.h"
#include "LibraryPaths.h"
#include "TQVORERE.h"

namespace vantri {

namespace {

// Splits a target path into folder and name, opens an encoder from a named module and feeds it
// frames until a stop, a write failure or low disk space. startRecord and recordFrame both reach
// openEncoder with frameLock held, and encoder, runningSize and recordedSize change under that
// lock. recordFrame uses the size the encoder reports back to decide when the next file is due,
// and ends the recording once the monitor thread has raised stopRequest.
constexpr uint32_t kRateSettleMs = 2000;
constexpr uint32_t kStopPollMs = 10;
constexpr size_t kEncoderNameSize = 32;

// The local time as "20yymmddHHMMSS".
std::string timeStamp()
{
    const time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_r(&now, &fields);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2031, 14:07:09 gives 131 % 100 = 31 and
    // 2 + 1 = 3, so "20310305140709".
    std::snprintf(text, sizeof text, "20%02d%02d%02d%02d%02d%02d", fields.tm_year % 100, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

// A friendly name as one file-name component.
std::string fileNameComponent(const std::string& name)
{
    std::string component = name;
    // A slash left in the name would be read as a folder: "Lab/2" becomes "Lab_2".
    std::replace(component.begin(), component.end(), '/', '_');
    return component;
}

// Files of two roll-overs within one second would share their time stamp: the later one
// gets "-1", "-2", ... before ".avi".
std::string unusedAviPath(const std::string& stem)
{
    std::string path = stem + ".avi";
    for (int suffix = 1; pathExists(path); ++suffix)
        path = stem + "-" + std::to_string(suffix) + ".avi";
    return path;
}

}  // namespace

std::string CTQVORERE::recordFilePath() const
{
    // A fixed name is used exactly as given, with no time stamp, no added ".avi" and no test for
    // an existing file.
    if (fixedName)
        return joinPath(recordFolder, recordName);
    const std::string stem = recordName.empty()
                                 ? joinPath(recordFolder, "CAM-" + fileNameComponent(name) + "-" + timeStamp())
                                 : joinPath(recordFolder, recordName + "-" + timeStamp());
    return unusedAviPath(stem);
}

int CTQVORERE::openEncoder(const std::string& path, float framesPerSecond)
{
    if (path.size() > kMaximumPathLength)
        return -4;
    std::string module = platform::getPrivateProfileString("Encoder", "CurEncoder", kDefaultEncoderModule, iniPath);
    if (module.size() >= kEncoderNameSize)
        module.resize(kEncoderNameSize - 1);
    const EncoderCreation creation = createEncoder(module);
    if (creation.result != EncoderLoad::Created) {
        TQ_LOG(kLogApi, kLogError, "CreateEncoder by %s failed: %s\r\n", creation.modulePath.c_str(),
               creation.error.c_str());
        recording = false;
        return -1301;
    }
    EncoderSettings settings{};
    settings.quality = encoderQualityCode(recordQuality);
    // Rotation 1 or 2 swaps the sides: 1920x1080 is opened as 1080x1920.
    const bool turned = rotation == 1 || rotation == 2;
    settings.width = turned ? recordHeight : recordWidth;
    settings.height = turned ? recordWidth : recordHeight;
    // With no frames arriving the measured rate is 0; the encoder is then opened at 1 frame per
    // second.
    settings.framesPerSecond = std::max(framesPerSecond, 1.0f);
    settings.reserved = 0;
    settings.path = path.c_str();
    const int error = creation.encoder->ops->open(creation.encoder, &settings, 0);
    if (error != 0) {
        platform::messageBox("InitEncoder err:" + std::to_string(error), "");
        recording = false;
        destroyEncoder(creation.encoder);
        return -1300;
    }
    // The member is set once open has succeeded, so a failed open leaves no unusable encoder for
    // recordFrame to write to.
    encoder = creation.encoder;
    recordedSize = settings.width * settings.height;
    runningSize = 0;
    return 1;
}

int CTQVORERE::startRecord(const std::string& path, bool fixed)
{
    if (path.empty())
        return -4;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return -4;
    // "/data/rec/clip" gives "/data/rec" and "clip", "/clip" gives the root folder, and
    // "/data/rec/" gives an empty name, which recordFilePath replaces with one built from the
    // camera's name.
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (!pathExists(folder))
        return -4;
    recordFolder = folder;
    platform::writePrivateProfileString("RECORD", "RecordPath", folder.c_str(), iniPath);
    recordName = path.substr(slash + 1);
    if (recording)
        return 1;
    if (!wrapper)
        return -3;
    recordWidth = wrapper->currentWidth();
    recordHeight = wrapper->currentHeight();
    // The measured rate settles first; callbacks go on meanwhile.
    platform::sleepMs(kRateSettleMs);
    float rate = 0;
    CameraGetRecordRate(&rate);
    platform::CriticalSectionLock guard(frameLock);
    // Tested again under the lock, because another start may have opened its encoder during the
    // two-second wait.
    if (recording)
        return 1;
    // Set before recordFilePath runs, which reads it to choose the form of the name; undone if the
    // open fails.
    fixedName = fixed;
    const int result = openEncoder(recordFilePath(), rate);
    if (result != 1) {
        fixedName = false;
        return result;
    }
    recording = true;
    stopRequest = false;
    recordedFrames = 0;
    return 1;
}

int CTQVORERE::recordFrame(const uint8_t* rgb, const HalixFrameInfo* info)
{
    platform::CriticalSectionLock guard(frameLock);
    if (!recording)
        return -1;
    // The size is tested before the write, so a file can pass the limit by its last frame.
    if (runningSize >= recordFileSize) {
        finishEncoder(std::exchange(encoder, nullptr));
        float rate = 0;
        CameraGetRecordRate(&rate);
        const int result = openEncoder(recordFilePath(), rate);
        if (result != 1)
            return result;
    }
    if (!encoder)
        return 1;
    // The encoder reads a whole frame of the size it was opened with.
    if (info->word[HALIX_FRAME_WIDTH] * info->word[HALIX_FRAME_HEIGHT] != recordedSize)
        return -4;
    encoder->ops->writeFrame(encoder, rgb, &runningSize, static_cast<uint32_t>(info->word[HALIX_FRAME_TIME_LOW]),
                             static_cast<uint32_t>(info->word[HALIX_FRAME_TIME_HIGH]));
    if (runningSize < 0) {
        // The file ends with the frame before (a full disk): it is finished and the
        // recording ends.
        TQ_LOG(kLogApi, kLogError, "RecordFrame: the encoder could not write the frame, recording ended\r\n");
        recording = false;
        fixedName = false;
        finishEncoder(std::exchange(encoder, nullptr));
        return -1300;
    }
    // Both halves go through uint32_t so that a negative low word does not fill the high half with
    // ones: high 1 and low -1 give 0x1FFFFFFFF.
    lastRecordedTime = static_cast<uint32_t>(info->word[HALIX_FRAME_TIME_LOW]) |
                       uint64_t{static_cast<uint32_t>(info->word[HALIX_FRAME_TIME_HIGH])} << 32;
    ++recordedFrames;
    // The frame is already in the file here; -1300 tells the caller that the recording has ended,
    // not that this frame was lost.
    if (stopRequest) {
        recording = false;
        finishEncoder(std::exchange(encoder, nullptr));
        return -1300;
    }
    return 1;
}

int CTQVORERE::stopRecord()
{
    // Waits until a frame being written is done, since the encoder must not be finished under it.
    while (!frameLock.tryEnter())
        platform::sleepMs(kStopPollMs);
    recording = false;
    fixedName = false;
    finishEncoder(std::exchange(encoder, nullptr));
    frameLock.leave();
    return 1;
}

}  // namespace vantri

// CTQVORERE: construction with the library ini file, open, the three init kinds, re-init,
// uninit and destruction.

#include "TQVORERE.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <ios>
#include <new>
#include <system_error>

#include <platform/Clock.h>
#include <platform/MessageBox.h>
#include <platform/PrivateProfile.h>
#include <vantri/LogicDriver.h>

#include "DebugLog.h"
#include "Library.h"
#include "LibraryPaths.h"
#include "StreamingThread.h"

namespace vantri {

namespace {

// Longest link name passed to InitCamera; OpenCamera cuts off the rest.
constexpr size_t kLinkNameLength = 32;
// Counts the closing null, so 259 characters of the path fit.
constexpr size_t kDriverPathSize = 260;
// Callback mode has two pools, main and trigger, with this many slots in each.
constexpr size_t kCallbackSlots = 1;
// Buffer mode has the main pool alone, with this many slots.
constexpr size_t kBufferModeSlots = 3;

std::string versionText(const int32_t version[4])
{
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
           std::to_string(version[3]);
}

// The error_code form does not throw when the working directory cannot be read; "." then stands in
// for it.
std::string currentDirectory()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string(".") : folder.string();
}

// Runs one uninit step and reports what it throws, in the log and a message box; the
// uninit goes on.
template <typename Step>
void reportingExceptions(Step step, const char* memoryText, const char* fileText, const char* otherText)
{
    // The order of the handlers matters: bad_alloc and ios_base::failure both derive from
    // std::exception, so the general handler must come last or it would take them too. Each text
    // is a format string with one %s for what().
    try {
        step();
    } catch (const std::bad_alloc& error) {
        TQ_LOG(kLogApi, kLogError, memoryText, error.what());
        platform::messageBox(error.what(), "");
    } catch (const std::ios_base::failure& error) {
        TQ_LOG(kLogApi, kLogError, fileText, error.what());
        platform::messageBox(error.what(), "");
    } catch (const std::exception& error) {
        TQ_LOG(kLogApi, kLogError, otherText, error.what());
        platform::messageBox(error.what(), "");
    }
}

}  // namespace

// Reads the settings but opens no camera; that is left to the init methods. Since teams is built
// from keyName, keyName must stay declared before it in the class: members are initialised in
// declaration order.
CTQVORERE::CTQVORERE(const std::string& friendlyName)
    : name(friendlyName), keyName(cameraKeyName(friendlyName)), teams(keyName)
{
    windowStart = platform::tickCount();
    iniPath = libraryIniPath();
    testMode = platform::getPrivateProfileInt("TEST", "TestMode", 0, iniPath);
    testMaxWidth = platform::getPrivateProfileInt("TEST", "MaxWidth", 0, iniPath);
    testMaxHeight = platform::getPrivateProfileInt("TEST", "MaxHeight", 0, iniPath);
    recordQuality = platform::getPrivateProfileInt("RECORD", "Quality", 0, iniPath);
    recordFolder = platform::getPrivateProfileString("RECORD", "RecordPath", "", iniPath);
    // Without a RecordPath entry, recordings go to "Temp" under the directory that is current at
    // construction.
    if (recordFolder.empty())
        recordFolder = joinPath(currentDirectory(), "Temp");
    recordEncoder = platform::getPrivateProfileInt("RECORD", "Encoder", 0, iniPath);
    writeToEeprom = platform::getPrivateProfileInt("DeadPixelWrite", "WriteToEEPROM", 0, iniPath);
    // Started last, so the new thread finds the settings above already read. A failed start is
    // logged and construction goes on without a monitor.
    if (!monitorThread.start([this] { ThreadMonitor(); }))
        TQ_LOG(kLogApi, kLogError, "CTQVORERE: Create monitor thread failed, %s\r\n", name.c_str());
}

CTQVORERE::~CTQVORERE()
{
    // The flag is cleared before the event is set, so a monitor woken by the event can already see
    // it. The join comes before anything is released, because that thread runs a method of this
    // object.
    monitorRun = false;
    monitorStop.set();
    monitorThread.join();
    stopRecord();
    releaseCamera();
}

// Stops the stream, takes the camera down, then drops the callbacks and the window. The order
// matters, since a running image thread uses what the later steps take away.
void CTQVORERE::releaseCamera()
{
    StreamControl control(streamLock, this);
    // A thread told to end from inside its own callback is joined too.
    if (state != kStopped || imageThread.isStarted())
        CameraStop();
    rawCopyOn = false;
    CameraUnInitEx();
    // CameraInitEx sets no callbacks and no window, so buffer mode has nothing more to drop.
    if (mode == kBufferMode)
        return;
    if (previewWindow)
        preview.Close();
    platform::CriticalSectionLock guard(frameLock);
    callback3 = nullptr;
    callback4 = nullptr;
    statusWord = nullptr;
    callbackValue = 0;
    previewWindow = nullptr;
}

// Bytes for one frame: three per pixel at the largest size, plus the frame info. For 1920 x 1080
// that is 2,073,600 pixels, so 6,220,800 bytes and the size of HalixFrameInfo. capabilityCopy must
// be filled first, unless test mode supplies the size.
size_t CTQVORERE::slotSize() const
{
    // Negative sizes are raised to 0 before the cast, which would otherwise turn them into huge
    // unsigned numbers.
    const size_t pixels = testMode != 0
                              ? static_cast<size_t>(std::max(testMaxWidth, 0)) * static_cast<size_t>(std::max(testMaxHeight, 0))
                              : static_cast<size_t>(std::max(capabilityCopy.maxWidth, 0)) *
                                    static_cast<size_t>(std::max(capabilityCopy.maxHeight, 0));
    return pixels * 3 + sizeof(HalixFrameInfo);
}

// Goes straight to the device without the wrapper's lock; -3 when there is no wrapper or no
// device.
int CTQVORERE::request(int code, int index, void* data)
{
    TqcamLogicDevice* device = wrapper ? wrapper->logicDevice() : nullptr;
    return device ? device->ops->request(device, code, index, data) : -3;
}

// First half of all three init methods: creates the wrapper and the image-processing object, joins
// them in InitCamera, then reads the capability and the saved settings. Returns 1 when all is
// done. After a failure, whatever was already stored in wrapper or imgp stays there for
// CameraUnInitEx to release.
int CTQVORERE::OpenCamera(bool sendTestValue, int testValue)
{
    std::unique_ptr<CTQCamera> created;
    const int result = runtime().cameraManager.CreateCamera(name, created);
    // Three codes pass through unchanged and any other becomes -1100, so a -1 would reach the
    // caller as -1100.
    if (result != 1)
        return (result == -1102 || result == -1101 || result == -4) ? result : -1100;
    wrapper = std::move(created);
    // Sent before InitCamera opens the device. The value travels as the request's index, with no
    // data.
    if (sendTestValue)
        request(LOGIC_REQUEST_TEST_VALUE, testValue, nullptr);
    TQ_LOG(kLogApi, kLogInfo, "Initialize camera\r\n");
    teams.loadCurrentTeam();
    std::string linkName;
    // A missing link name gives 0, which the init methods treat as a failure because they test for
    // 1.
    if (!runtime().cameraManager.LinkNameByName(name, linkName))
        return 0;
    linkName = linkName.substr(0, kLinkNameLength);
    TQ_LOG(kLogApi, kLogInfo, "%s's linkname:%s\r\n", name.c_str(), linkName.c_str());
    char driverPath[kDriverPathSize] = {};
    // Copies one character less than the array holds. The array starts zeroed, so even a cut path
    // stays null-terminated.
    std::strncpy(driverPath, wrapper->driverPath().c_str(), kDriverPathSize - 1);
    ImgpObject* object = nullptr;
    if (!runtime().imgpRegistry.CreateImgpObject(driverPath, &object) || !object)
        return -1;
    // Stored before the version check, so that CameraUnInitEx also deletes an object whose version
    // is refused.
    imgp = object;
    int32_t version[4] = {-1, -1, -1, -1};
    imgp->ops->getVersion(imgp, version);
    if (version[0] != kImageProcessingMajor || version[1] != kImageProcessingMinor) {
        platform::messageBox("The version of procimo.dll does not match! Ver: " + versionText(version), "warning!");
        return -1;
    }
    TQ_LOG(kLogApi, kLogInfo, "ISP interface ver:%d.%d.%d.%d\r\n", version[0], version[1], version[2], version[3]);
    const int initialised = wrapper->InitCamera(keyName, imgp, linkName);
    if (initialised != 1) {
        TQ_LOG(kLogApi, kLogError, "Initialize camera failed\r\n");
        return initialised;
    }
    wrapper->call(&TqcamLogicDeviceOps::getRgbMatrixSel, &rgbMatrixSelection);
    wrapper->GetCapability(&capabilityCopy);
    wrapper->getAe(&aeState, nullptr);
    int mediaIndex = -1;
    wrapper->call(&TqcamLogicDeviceOps::getMediaTypeSel, &mediaIndex);
    const HalixTable<HalixMediaType>& media = capabilityCopy.mediaTypes;
    // An index off the table, or no table, gives format 0, which keeps the message below from
    // appearing. That message is a warning; opening goes on after it.
    const int mediaFormat =
        (media.entries && mediaIndex >= 0 && mediaIndex < media.count) ? media.entries[mediaIndex].format : 0;
    if (capabilityCopy.colourMatrices.count <= 0 && mediaFormat > 10)
        platform::messageBox("No inner RgbMatrixDesc defined!", "Error!");
    const HalixTable<HalixResolution>& resolutions = capabilityCopy.resolutions;
    if (resolutions.count > 0 && resolutions.entries) {
        // A default index off the table takes the first entry.
        const int index = (resolutions.current >= 0 && resolutions.current < resolutions.count) ? resolutions.current : 0;
        captureResolution = resolutions.entries[index];
        previewResolution = resolutions.entries[index];
    }
    // Comes after the table's default resolution is set, because the saved values must replace it.
    // The other way round, the default would overwrite them.
    ApplySaved();
    return 1;
}

// Second half of CameraInit and CameraInit2, which call it with frameLock held. The mode is set
// last, so a failed allocation leaves it unchanged. A null window means no preview is opened.
int CTQVORERE::initCallbackMode(HalixWindow window)
{
    wrapper->GetCapability(&capabilityCopy);
    slotBytes = slotSize();
    mainSet = std::make_unique<CTQBuffer>(slotBytes, kCallbackSlots);
    triggerSet = std::make_unique<CTQBuffer>(slotBytes, kCallbackSlots);
    if (!mainSet->valid() || !triggerSet->valid())
        return buffersNotAllocated();
    readPreviewGeometry(previewResolution, previewRoi);
    previewWindow = window;
    if (window)
        preview.Open(previewResolution.width, previewResolution.height, window);
    mode = kCallbackMode;
    return 1;
}

// Drops both pools, even if one of them was allocated. The camera itself stays open.
int CTQVORERE::buffersNotAllocated()
{
    TQ_LOG(kLogApi, kLogError, "Alloc buffer failed, size:%zu\r\n", slotBytes);
    mainSet.reset();
    triggerSet.reset();
    return -1200;
}

// Opens the camera before taking frameLock, then sets callbacks, window and pools under it. One
// callback kind is set and the other cleared, so the two are not active together.
int CTQVORERE::CameraInit(bool sendTestValue, HalixFrameCallback callback, HalixWindow window, int cameraId,
                          int testValue)
{
    int result = OpenCamera(sendTestValue, testValue);
    platform::CriticalSectionLock guard(frameLock);
    if (result == 1) {
        callback3 = callback;
        callback4 = nullptr;
        statusWord = nullptr;
        callbackValue = cameraId;
        // Tells CameraReinit which init method to repeat.
        openedWithInit2 = false;
        result = initCallbackMode(window);
    }
    if (result != 1)
        forgetCallbacks();
    return result;
}

// As CameraInit, for the second callback kind, with a status word and a user value that
// CameraReinit hands back unchanged.
int CTQVORERE::CameraInit2(bool sendTestValue, HalixFrameCallback2 callback, HalixWindow window, int* status,
                           int userValue, int testValue)
{
    int result = OpenCamera(sendTestValue, testValue);
    platform::CriticalSectionLock guard(frameLock);
    if (result == 1) {
        callback3 = nullptr;
        callback4 = callback;
        statusWord = status;
        callbackValue = userValue;
        openedWithInit2 = true;
        result = initCallbackMode(window);
    }
    if (result != 1)
        forgetCallbacks();
    return result;
}

// A failed open keeps neither callback nor window.
void CTQVORERE::forgetCallbacks()
{
    callback3 = nullptr;
    callback4 = nullptr;
    previewWindow = nullptr;
}

// Buffer mode takes no callback, no window and no trigger pool.
int CTQVORERE::CameraInitEx(bool sendTestValue, int testValue)
{
    const int result = OpenCamera(sendTestValue, testValue);
    if (result != 1)
        return result;
    wrapper->GetCapability(&capabilityCopy);
    slotBytes = slotSize();
    mainSet = std::make_unique<CTQBuffer>(slotBytes, kBufferModeSlots);
    if (!mainSet->valid())
        return buffersNotAllocated();
    mode = kBufferMode;
    return 1;
}

// Takes the camera down and repeats the init it was opened with. This works because CameraUnInitEx
// leaves the mode, callbacks, window and status word in place. The new cameraId matters for
// CameraInit alone. A paused camera is stopped, opened, played and paused again, so it ends as it
// began.
int CTQVORERE::CameraReinit(int cameraId)
{
    StreamControl control(streamLock, this);
    // Read before CameraStop, after which the earlier state would be lost and nothing resumed.
    const int before = state;
    if (before != kStopped)
        CameraStop();
    int result = CameraUnInitEx();
    if (result != 1)
        return result;
    if (mode == kBufferMode)
        result = CameraInitEx(false, 0);
    else if (openedWithInit2)
        result = CameraInit2(false, callback4, previewWindow, statusWord, callbackValue, 0);
    else
        result = CameraInit(false, callback3, previewWindow, cameraId, 0);
    if (result == 1 && before != kStopped) {
        result = CameraPlay();
        if (before == kPaused)
            result = CameraPause();
    }
    return result;
}

// Releases the device before the image-processing object, which InitCamera had handed to that
// device. Exceptions derived from std::exception are reported and the remaining steps still run. A
// second call finds nothing left to release and returns 1 as well.
int CTQVORERE::CameraUnInitEx()
{
    TQ_LOG(kLogApi, kLogInfo, "CTQVORERE::CameraUnInitEx\r\n");
    if (wrapper) {
        TQ_LOG(kLogApi, kLogInfo, "Camera uninit, %s\r\n", name.c_str());
        reportingExceptions(
            [this] {
                wrapper->closeDevice();
                wrapper.reset();
            },
            "Memory exception when camera uninit:%s\r\n", "File exception when camera uninit:%s\r\n",
            "Exception when camera uninit:%s\r\n");
        // If closing throws, the reset inside the step is skipped; this one drops the wrapper
        // anyway.
        wrapper.reset();
    }
    if (imgp) {
        TQ_LOG(kLogApi, kLogInfo, "ISP uninit\r\n");
        reportingExceptions([this] { runtime().imgpRegistry.DeleteImgpObject(imgp); },
                            "Memoery exception when ISP uninit:%s\r\n", "File exception when ISP uninit:%s\r\n",
                            "Exception when ISP uninit:%s\r\n");
        imgp = nullptr;
    }
    {
        platform::CriticalSectionLock guard(frameLock);
        // These refer to slots of the pools, so they are cleared before the pools are freed below.
        newestMain = nullptr;
        newestTrigger = nullptr;
        lentSlots.clear();
        pendingOutput = nullptr;
    }
    TQ_LOG(kLogApi, kLogInfo, "Delete buffer\r\n");
    mainSet.reset();
    TQ_LOG(kLogApi, kLogInfo, "Delete buffer(trig)\r\n");
    triggerSet.reset();
    platform::CriticalSectionLock guard(rawLock);
    rawCaptureFrame = false;
    rawCaptureBuffer.release("CTQVORERE::CameraUnInitEx");
    imageBuffer.release("CTQVORERE::CameraUnInitEx");
    return 1;
}

// The order of the pairs is fixed: setCaptureTeamValues reads them back by position, not by key.
// Change both together.
TeamValues CTQVORERE::captureTeamValues() const
{
    return {{kTeamCaptureWidth, static_cast<uint32_t>(captureResolution.width)},
            {kTeamCaptureHeight, static_cast<uint32_t>(captureResolution.height)},
            {kTeamCaptureHorizontalOffset, static_cast<uint32_t>(captureResolution.horizontalOffset)},
            {kTeamCaptureVerticalOffset, static_cast<uint32_t>(captureResolution.verticalOffset)},
            {kTeamCaptureRoi, static_cast<uint32_t>(captureRoi)},
            {kTeamCaptureSizeSel, static_cast<uint32_t>(captureResolution.index)}};
}

// Expects the six entries of captureTeamValues in the same order. The casts bring negative offsets
// back: -8 is stored as 4294967288 and becomes -8 again.
void CTQVORERE::setCaptureTeamValues(const TeamValues& values)
{
    captureResolution.width = static_cast<int32_t>(values[0].second);
    captureResolution.height = static_cast<int32_t>(values[1].second);
    captureResolution.horizontalOffset = static_cast<int32_t>(values[2].second);
    captureResolution.verticalOffset = static_cast<int32_t>(values[3].second);
    captureRoi = static_cast<int>(values[4].second);
    captureResolution.index = static_cast<int32_t>(values[5].second);
}

void CTQVORERE::ApplySaved()
{
    TQ_LOG(kLogApi, kLogInfo, "apply saved\r\n");
    // 255 stands for no stored team and remains if readCurrentTeam writes nothing. Team 0 then
    // becomes current and the capture resolution stays at the table's default.
    uint8_t team = 255;
    teams.readCurrentTeam(team);
    if (team == 255) {
        teams.setCurrentTeam(0);
    } else {
        // Starts from the values in use, so an entry that readTeam does not change keeps its
        // present setting.
        TeamValues values = captureTeamValues();
        teams.readTeam(team, values);
        setCaptureTeamValues(values);
    }
    refreshStoredParameters(true);
}

// Each request writes one byte into a local, and the member changes only if the answer is 1, so a
// refused request keeps the old value. Interpolation differs: it is set to 0 first and stays 0 if
// the request writes nothing.
void CTQVORERE::refreshStoredParameters(bool interpolationToo)
{
    if (imgp && interpolationToo) {
        interpolation = 0;
        imgp->ops->request(imgp, kImgpGetInterpolation, 0, &interpolation);
    }
    uint8_t byte = 0;
    if (request(LOGIC_REQUEST_GET_AE_MODE, 0, &byte) == 1)
        aeMode = byte;
    byte = 0;
    if (request(LOGIC_REQUEST_GET_AE_SCHEME, 0, &byte) == 1)
        aeScheme = byte;
    // Starts from the present rotation, not 0, so an answer of 1 that writes nothing leaves it
    // unchanged.
    byte = static_cast<uint8_t>(rotation);
    if (request(LOGIC_REQUEST_GET_ROTATION, 0, &byte) == 1)
        rotation = byte;
    CameraGetNoiseReduction(nullptr, nullptr);
    CameraGet3DNoiseReduction(nullptr, nullptr);
}

}  // namespace vantri

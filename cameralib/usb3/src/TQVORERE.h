#pragma once

// CTQVORERE: one opened camera of the legacy driver model. Owns the camera's logic-device
// wrapper, its image-processing object, its frame buffer sets, its image thread and monitor
// thread, its preview drawing and callbacks, and the copies of its capability and
// resolutions. Lock order: stream lock, state lock, then frame lock, then a buffer set's
// lock; the raw capture lock before the frame lock and a buffer set's lock; no lock but the
// stream lock is held while waiting for an event or a thread, and the wrapper's lock is
// never nested with these. The image thread never takes the stream lock.

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <platform/CriticalSection.h>
#include <platform/Event.h>
#include <platform/Thread.h>
#include <vantri/Encoder.h>
#include <vantri/HalixTypes.h>
#include <vantri/ImageProcessing.h>

#include "AlignedBuffer.h"
#include "ParameterTeams.h"
#include "PreviewDisplay.h"
#include "TQBuffer.h"
#include "TQCamera.h"

namespace vantri {

// The bit of a stream's type word that asks for the driver's buffers to be flushed.
constexpr int kFlushTypeBit = 2;

// Frame types the library's processing delivers as RGB.
inline bool isProcessedType(int type)
{
    return type == HALIX_RGB24 || type == HALIX_RGB24_PROCESSED;
}

// The folder check of the capture and save operations: 1 for a path without a folder part
// or one whose folder exists, -4 otherwise.
int CheckFolder(const std::string& path);
// Writes a raw frame; a file that cannot be created or written gives -1300 (and is deleted).
int WriteRawFile(const std::string& path, const uint8_t* data, size_t length);

class CTQVORERE {
public:
    enum PlayState { kPlaying = 0, kPaused = 1, kStopped = 2 };
    enum DeliveryMode { kNotInitialised = -1, kCallbackMode = 0, kBufferMode = 1 };

    explicit CTQVORERE(const std::string& friendlyName);
    virtual ~CTQVORERE();
    CTQVORERE(const CTQVORERE&) = delete;
    CTQVORERE& operator=(const CTQVORERE&) = delete;

    const std::string& friendlyName() const { return name; }
    std::atomic<int> openCount{1};
    // False when the monitor thread could not be started: the object cannot be used.
    bool monitoring() const { return monitorThread.isStarted(); }

    // Life cycle.
    int OpenCamera(bool sendTestValue, int testValue);
    int CameraInit(bool sendTestValue, HalixFrameCallback callback, HalixWindow window, int cameraId, int testValue);
    int CameraInit2(bool sendTestValue, HalixFrameCallback2 callback, HalixWindow window, int* status, int userValue,
                    int testValue);
    int CameraInitEx(bool sendTestValue, int testValue);
    int CameraReinit(int cameraId);
    int CameraUnInitEx();
    void ApplySaved();

    // Streaming.
    int CameraPlay();
    int CameraStop();
    int CameraPause();
    int CameraRestart(int type);
    int CameraTrigger();
    int CameraGetRecordRate(float* rate);
    // Replaces the four-argument callback and its status word; answers the status word
    // registered before.
    int* setCallbackFunc(HalixFrameCallback2 callback, int* status);

    // Image processing and preview drawing.
    uint8_t* CameraISP(HalixFrameInfo* info, const uint8_t* raw);
    int CameraISP2(uint8_t* rgb, HalixFrameInfo* info, const uint8_t* raw);
    int CameraApplyColorMatrix(const float* matrix);
    int CameraDisplayRGB24(HalixFrameInfo* info, const uint8_t* rgb);
    int setDisplaySize(int width, int height);
    int displayRoi(int width, int height, int x, int y);

    // Frame access and capture.
    int CameraSetImageDataType(int type);
    int CameraGetImageData(uint8_t* destination, int type, HalixFrameInfo* info, int timeoutMs);
    int CameraGetImageBuffer(int type, uint8_t** data);
    int ReleaseImageBuffer(int type, uint8_t* slot);
    int CameraCaptureDataEx(HalixFrameInfo* info, uint8_t* destination, int type);
    int CameraCaptureFileEx(const std::string& path, int types, int quality);
    int CameraSaveCurrentImage(HalixFrameInfo* info, const std::string& path, const uint8_t* rgb, int types,
                               int quality);
    int CameraSaveBMPFile(HalixFrameInfo* info, const std::string& path, const uint8_t* rgb);

    // Recording.
    int startRecord(const std::string& path, bool fixedName);
    int recordFrame(const uint8_t* rgb, const HalixFrameInfo* info);
    int stopRecord();
    bool isRecording() const { return recording; }

    // Geometry.
    int CameraSetImageSize(bool capture, int roi, int horizontalOffset, int verticalOffset, int width, int height);
    int CameraSetImageSizeEx(bool capture, int roi, int horizontalOffset, int verticalOffset, int width, int height);
    int CameraSetImageSizeSel(bool capture, const HalixResolution& record);
    int CameraGetImageSize(bool capture, int* roi, int* horizontalOffset, int* verticalOffset, int* width, int* height);
    int CameraGetImageSizeSel(bool capture, int* selection);
    int CameraGetCurResolution(bool capture, HalixResolution* resolution, int* roi);
    int CameraSetImageSizeForTrig(int roi, int horizontalOffset, int verticalOffset, int width, int height,
                                  bool mapWindow);
    int CameraSetImageSizeSelForTrig(int selection);
    int CameraSetAEWindow(int horizontalOffset, int verticalOffset, int width, int height, bool mapWindow);
    int CameraSetWBWindowEx(int horizontalOffset, int verticalOffset, int width, int height);
    int CameraSetMediaType(int format);
    int CameraSetMediaTypeSel(int index);
    int CameraGetMediaType(int* format);
    int CameraGetMediaTypeSel(int* index);
    int CameraSetSnapMode(int mode);

    // Parameters with checks or stored values of their own.
    int CameraSetExposureTime(uint64_t exposure);
    int CameraSetAnalogGain(float gain);
    int CameraSetGain(float red, float green, float blue);
    int CameraSetContrast(int contrast);
    int CameraSetSaturation(int saturation);
    int CameraSetSharpness(int sharpness);
    int CameraGetAeState(int* state);
    int CameraSetAeState(int state);
    int CameraGetAeMode(int* mode);
    int CameraSetAeMode(int mode);
    int CameraGetAeScheme(int* scheme);
    int CameraSetAeScheme(int scheme);
    int CameraGet3DNoiseReduction(int* state, int* level);
    // Changes the given value of the pair and sends both.
    int CameraSet3DNoiseReduction(const int* state, const int* level);
    int CameraGetNoiseReduction(int* state, int* level);
    int CameraSetNoiseReductionLevel(int level);
    int CameraSetNoiseReductionState(int state);
    int CameraGetRotation(int* rotation);
    int CameraSetRotation(int rotation);
    int CameraGetInterpolationType(int* type);
    int CameraSetInterpolationType(int type);
    int CameraGetRgbMatrixSel(int* selection);
    int CameraSetRgbMatrixSel(int selection);
    int CameraGetFrameCount(int* counts);
    int CameraSetFrameSpeed(int speed);
    int CameraGetTriggerMode(int* mode);
    int CameraSetTriggerMode(int mode);
    int CameraSetTriggerCount(int count);
    // ownFile: the camera's own file beside its driver; otherwise the path given.
    int CameraLoadParameterFromIni(const char* path, bool ownFile);
    int CameraSaveParameterToIni(const char* path, bool ownFile);
    int readParameterTeam(int team);
    int saveParameterTeam(int team);
    int CameraCreateDefectCorrectionInfo();
    int CameraShowSettingPage(HalixWindow parent, int page);
    int CameraGetPropertyPageInfo(void* info, int page);
    // The logic device's request operation, without the wrapper's lock; -3 without a device.
    int request(int code, int index, void* data);

    // Stored values.
    uint8_t currentParameterTeam() const { return teams.currentTeam(); }
    int pictureDpi = 300;
    std::atomic<int> imageTimeout{300};
    int recordEncoder = 0;
    int recordQuality = 0;
    int recordFileSize = 2048;
    int setRecordEncoder(int index);
    int setRecordQuality(int quality);

    CTQCamera* camera() const { return wrapper.get(); }
    ImgpObject* processing() const { return imgp; }
    const HalixCapability& capability() const { return capabilityCopy; }
    int playState() const { return state; }
    int deliveryMode() const { return mode; }

private:
    struct Window {
        int x, y, width, height;
    };
    // One raw frame taken at the capture resolution.
    struct CapturedFrame {
        AlignedBuffer work;
        HalixFrameInfo info{};
        size_t rawBytes = 0;
        int format = -1;
        int width = 0;
        int height = 0;
    };

    int initCallbackMode(HalixWindow window);
    // Frees the buffer sets that were made and answers -1200.
    int buffersNotAllocated();
    void forgetCallbacks();
    void releaseCamera();
    size_t slotSize() const;
    bool storageSizeFits(int width, int height) const;
    TeamValues captureTeamValues() const;
    void setCaptureTeamValues(const TeamValues& values);
    void refreshStoredParameters(bool interpolationToo);
    int requestByte(int code, int* out, int& stored);

    void resetRateBookkeeping();
    int CameraPlayEx();
    int CameraStopEx();
    void FlushBuffers();
    void PublishFrame(uint8_t* slot);
    void handleRestart();
    void handleRestartForReaders();
    bool prepareImageThread(HalixFrameInfo& info, int& width, int& height);
    void copyRawFrame(const uint8_t* frame, const HalixFrameInfo& info);
    void deliverFrame(uint8_t* frame, HalixFrameInfo& info);
    void deliverFailure(uint8_t* frame, HalixFrameInfo& info, int result);
    void updateRates();
    void ThreadImageProcess();
    void ThreadImageProcessEx();
    std::function<void()> imageThreadFailed();
    void ThreadMonitor();
    bool processIntoSlot(const uint8_t* raw, int rawBytes, uint8_t* slot, HalixFrameInfo& info);

    int currentFormat();
    HalixFrameInfo lastInfo();
    int ensureRawCaptureBuffer();
    int processedFromRawCapture(uint8_t* destination, HalixFrameInfo* info);
    int rawFromCapture(uint8_t* destination, int format, int width, int height, HalixFrameInfo* info);
    int writeImageFiles(const std::string& path, const uint8_t* rgb, int width, int height, int types, int quality);
    bool captureNeedsSwitch(int trigger);
    int captureSwitched(int tries, CapturedFrame& captured);
    int processCaptured(const CapturedFrame& captured, AlignedBuffer& rgb);
    int captureFileFromStream(const std::string& path, int types, int quality);
    void restorePreviewGeometry();

    void readPreviewGeometry(HalixResolution& record, int& roi);
    HalixResolution resolutionEntry(int index, const HalixResolution& fallback) const;
    void NormalizeRoi(int& horizontalOffset, int& verticalOffset, int& width, int& height, bool capture);
    Window MapWindowToSensor(Window window, bool capture);
    void SaveCaptureGeometry();
    int setMediaTypeIndex(int index);

    std::string ownIniPath();
    int sendIniPath(const char* path);
    std::string recordFilePath() const;
    int openEncoder(const std::string& path, float framesPerSecond);

    const std::string name;
    const std::string keyName;
    ParameterTeams teams;
    std::unique_ptr<CTQCamera> wrapper;
    ImgpObject* imgp = nullptr;
    bool openedWithInit2 = false;

    // Serialises play, stop, pause, re-init and release; never taken on the image thread
    // (StreamControl), which a stop holding it may be waiting for.
    std::recursive_mutex streamLock;
    std::atomic<int> state{kStopped};
    std::atomic<bool> runFlag{false};
    std::atomic<int> mode{kNotInitialised};
    platform::Thread imageThread;
    std::unique_ptr<CTQBuffer> mainSet;
    std::unique_ptr<CTQBuffer> triggerSet;
    // The size of every slot of the buffer sets, fixed when they are made (the capability
    // copy is read again while frames are processed).
    size_t slotBytes = 0;

    platform::CriticalSection stateLock;  // guards restartRequest, restartType
    bool restartRequest = false;
    int restartType = 0;

    platform::CriticalSection frameLock;  // guards the callbacks, newestMain, newestTrigger, lentSlots, recording
    HalixFrameCallback callback3 = nullptr;
    HalixFrameCallback2 callback4 = nullptr;
    int* statusWord = nullptr;
    int callbackValue = 0;
    uint8_t* newestMain = nullptr;
    uint8_t* newestTrigger = nullptr;
    std::set<uint8_t*> lentSlots;
    // The slot the last CameraISP wrote, published by the image thread after the callback.
    std::atomic<uint8_t*> pendingOutput{nullptr};

    platform::CriticalSection rawLock;  // guards rawCaptureBuffer, rawCaptureFrame, imageBuffer
    AlignedBuffer rawCaptureBuffer;
    bool rawCaptureFrame = false;
    AlignedBuffer imageBuffer;
    std::atomic<bool> rawCopyOn{false};
    std::mutex infoMutex;  // guards lastFrameInfo; taken last
    HalixFrameInfo lastFrameInfo{};

    platform::Event rawCaptured{platform::Event::Reset::Auto};
    platform::Event processedReady{platform::Event::Reset::Auto};

    HalixWindow previewWindow = nullptr;
    CPreviewDisplay preview;

    std::atomic<int> triggerModeCache{0};
    int triggerCount = 1;

    // Frame rates, written by the image thread and the monitor.
    std::atomic<uint32_t> frameCounter{0};
    uint32_t windowLength = 12;
    uint32_t windowStart = 0;
    uint32_t lastFrameTick = 0;
    std::atomic<float> imageRate{0};
    std::atomic<float> previousImageRate{0};
    std::atomic<float> monitorRate{0};
    std::atomic<float> previousMonitorRate{0};
    std::atomic<uint32_t> monitorLastCount{0};
    std::atomic<uint32_t> monitorLastTick{0};
    std::atomic<bool> processingFailureShown{false};

    HalixResolution captureResolution{};
    int captureRoi = 0;
    HalixResolution previewResolution{};
    int previewRoi = 0;
    HalixCapability capabilityCopy{};

    int aeState = 0;
    int aeMode = -1;
    int aeScheme = -1;
    int interpolation = -1;
    int rotation = 0;
    int noiseReduction3dState = 0;
    int noiseReduction3dLevel = 0;
    int noiseReductionState = 0;
    int noiseReductionLevel = 0;
    int rgbMatrixSelection = -1;

    // Library ini values.
    std::string iniPath;
    int testMode = 0;
    int testMaxWidth = 0;
    int testMaxHeight = 0;
    int writeToEeprom = 0;

    // Recording, under the frame lock.
    std::string recordFolder;
    std::string recordName;
    bool fixedName = false;
    std::atomic<bool> recording{false};
    std::atomic<bool> stopRequest{false};
    int recordedFrames = 0;
    int recordWidth = 0;
    int recordHeight = 0;
    int recordedSize = 0;
    int32_t runningSize = 0;
    AviEncoder* encoder = nullptr;
    uint64_t lastRecordedTime = 0;

    std::atomic<bool> monitorRun{true};
    platform::Event monitorStop{platform::Event::Reset::Auto};
    platform::Thread monitorThread;
};

}  // namespace vantri

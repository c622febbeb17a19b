#pragma once

// YRGigE_WP: the GigE camera library. One camera per network adapter; the adapter's
// position in YR_EnumerateDevice's list is the camera's device index (0 to 9). Every
// function takes the device index last, except YR_DevCapInit, YR_IniCamFromIniFile and
// YR_SetImageDataType (first) and YR_EnumerateDevice, YR_GetErrorString and YR_SaveImg
// (none). An index outside 0 to 9 is refused with YR_ERR_PARAM (YR_GetCameraType: 0;
// functions without a result do nothing). No exception leaves a YR_ function: a failure
// inside (memory that cannot be had, a thread that cannot start) answers YR_ERR_FAILED
// (YR_GetCameraType: 0; YR_GetErrorString: an empty text) and leaves a line in the log.

#include <cstdint>

#define YRGIGE_API extern "C" __attribute__((visibility("default")))

typedef uint32_t YR_STATUS;

inline constexpr YR_STATUS YR_SUCCESS = 0x20000000;
inline constexpr YR_STATUS YR_ERR_FAILED = 0xE0000000;
inline constexpr YR_STATUS YR_ERR_NO_DEVICE = 0xE0000001;
inline constexpr YR_STATUS YR_ERR_DEVICE_INIT = 0xE0000002;
inline constexpr YR_STATUS YR_ERR_NOT_OPEN = 0xE0000003;
inline constexpr YR_STATUS YR_ERR_CAPTURE_INIT = 0xE0000004;
inline constexpr YR_STATUS YR_ERR_CAPTURE_NOT_INIT = 0xE0000005;
inline constexpr YR_STATUS YR_ERR_NOT_CAPTURING = 0xE0000006;
inline constexpr YR_STATUS YR_ERR_PARAM = 0xE000000A;
inline constexpr YR_STATUS YR_ERR_MODE = 0xE000000F;
inline constexpr YR_STATUS YR_ERR_NOT_SUPPORTED = 0xE0000011;
inline constexpr YR_STATUS YR_ERR_TIMEOUT = 0xE000001E;
inline constexpr YR_STATUS YR_ERR_NO_PACKET = 0xE0000100;
inline constexpr YR_STATUS YR_ERR_NO_ANSWER = 0xE0000101;

// Number of device indexes the library keeps state for.
inline constexpr int YR_MAX_DEVICES = 10;

// One node of the adapter list. The library allocates the nodes and keeps them.
struct YR_DeviceInfo {
    char* name;         // the adapter's name without the capture-source prefix
    char* description;  // the adapter's description
    uint8_t* mac;       // 6 bytes: the adapter's hardware address
    YR_DeviceInfo* next;
};

// One frame: rows packed back to back, 1 byte per pixel (grey) or 3 (blue, green, red).
// In the link-loss call data is null.
struct YR_FrameInfo {
    uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t channels;
    int32_t index;
};

// The frame callback runs on the device's capture thread, one frame at a time. From inside
// it a client may call any function that reads or sets a parameter (getters, setters,
// preview or snapshot mode, reads that wait for the camera's reply), of its own device or
// another, and YR_StopCapture, which then asks the capture thread to end without waiting for
// it: the callback in progress completes and no further frame is delivered. The functions
// that would wait for the thread the callback runs on are refused from a callback with
// YR_ERR_FAILED (YR_DevCapRelease does nothing): YR_OpenDevice, YR_DevCapInit,
// YR_DevCapRelease, YR_CloseDevice, YR_SetPacketSize, YR_StartCapture, YR_SuspendCapture,
// YR_SetResolution, YR_SetROI, YR_SetResolutionMode, YR_IniCamFromIniFile, YR_GetFrameBuffer
// and YR_AKeyWhiteBalance. No function waits for a capture thread while holding a lock its
// callback can take: stopping or closing a device from another thread returns while a
// callback calls back in, and stop and close may come from two threads at once.
typedef void (*YR_FrameCallBack)(YR_FrameInfo* frame);

struct YR_Resolution {
    int32_t x, y, width, height;
};

struct YR_GainValue {
    int32_t global, g1, g2, r, b;
};

struct YR_Range {
    int32_t maximum, minimum;
};

struct YR_BlackLevelInfo {
    int32_t enable, autoLevel, maximum, minimum;
    int32_t value[5];  // [0] unused; G1, G2, R, B
};

struct YR_GainInfo {
    int32_t enable, autoGain, maximum, minimum;
    int32_t gain[5];  // global, G1, G2, R, B
};

struct YR_ExposureInfo {
    int32_t enable, autoExposure, maximum, minimum;
    int32_t value;  // integration time in sensor rows
    int32_t reserved[4];
};

struct YR_SnapInfo {
    int32_t mode;            // 1 preview, 0 snapshot
    int32_t trigger;         // trigger state
    int32_t debounceTime;
    int32_t exposureTime;    // microseconds
    int32_t triggerFrequency;  // frames per second
    int32_t imageCount;
    int32_t exposureMaximum, exposureMinimum;
    int32_t frequencyMaximum, frequencyMinimum;
    int32_t ioMode, ioLevel;
};

static_assert(sizeof(YR_Resolution) == 16 && sizeof(YR_GainValue) == 20 && sizeof(YR_Range) == 8);
static_assert(sizeof(YR_BlackLevelInfo) == 36 && sizeof(YR_GainInfo) == 36 && sizeof(YR_ExposureInfo) == 36);
static_assert(sizeof(YR_SnapInfo) == 48);

// Adapters and opening
YRGIGE_API YR_STATUS YR_EnumerateDevice(YR_DeviceInfo** list, int* count);
YRGIGE_API YR_STATUS YR_OpenDevice(int index);
YRGIGE_API int YR_GetCameraType(int index);
YRGIGE_API YR_STATUS YR_DevCapInit(int index, const char* iniDir);
YRGIGE_API void YR_DevCapRelease(int index);
YRGIGE_API YR_STATUS YR_CloseDevice(int index);
YRGIGE_API YR_STATUS YR_SetPacketSize(int k, int index);

// Capture
YRGIGE_API void YR_SetCallBack(YR_FrameCallBack callback, int index);
YRGIGE_API YR_STATUS YR_StartCapture(int index);
YRGIGE_API YR_STATUS YR_StopCapture(int index);
YRGIGE_API YR_STATUS YR_SuspendCapture(int flags, int index);
// Waits up to 1000 ms for the next frame. *buffer is released with free() and replaced by
// a buffer of *size bytes allocated with malloc(); the caller passes it back to the next
// call or releases it with free().
YRGIGE_API YR_STATUS YR_GetFrameBuffer(uint32_t* size, uint8_t** buffer, int* width, int* height, int index);
YRGIGE_API YR_STATUS YR_GetRawData(YR_FrameInfo* info, int index);
YRGIGE_API YR_STATUS YR_GetRGBData(YR_FrameInfo* info, int index);
YRGIGE_API YR_STATUS YR_GetFrameRate(double* fps, int index);
YRGIGE_API YR_STATUS YR_GetTestInfo(int* frames, int* lostPackets, int* lostFrames, int index);
YRGIGE_API YR_STATUS YR_GetTriggerCount(int* count, int reset, int index);

// Geometry
YRGIGE_API YR_STATUS YR_GetResolution(YR_Resolution* resolution, int index);
YRGIGE_API YR_STATUS YR_SetResolution(int x, int y, int width, int height, int index);
YRGIGE_API YR_STATUS YR_SetROI(int x, int y, int width, int height, int index);
YRGIGE_API YR_STATUS YR_GetROI(int* x, int* y, int* width, int* height, int index);
YRGIGE_API YR_STATUS YR_GetMaxResolution(int* width, int* height, int index);
YRGIGE_API YR_STATUS YR_SetResolutionMode(int mode, int index);
YRGIGE_API YR_STATUS YR_GetParamInfo(int kind, int** record, int index);
YRGIGE_API YR_STATUS YR_GetImageChannel(int* channels, int index);

// Image, trigger and identity
YRGIGE_API YR_STATUS YR_SetImageMirror(int mode, int index);
YRGIGE_API YR_STATUS YR_GetImageMirror(int* mode, int index);
YRGIGE_API YR_STATUS YR_SetImageColorStat(int on, int index);
YRGIGE_API YR_STATUS YR_GetImageColorStat(int* on, int index);
YRGIGE_API YR_STATUS YR_SetImageGammaStat(int on, int index);
YRGIGE_API YR_STATUS YR_GetImageGammaStat(int* on, int index);
YRGIGE_API YR_STATUS YR_SetBrightnessFactor(float factor, int index);
YRGIGE_API YR_STATUS YR_GetBrightnessFactor(float* factor, int index);
YRGIGE_API YR_STATUS YR_SetContrastFactor(float factor, int index);
YRGIGE_API YR_STATUS YR_GetContrastFactor(float* factor, int index);
YRGIGE_API YR_STATUS YR_SetImageDataType(int index, int type);
YRGIGE_API YR_STATUS YR_AKeyWhiteBalance(int index);
YRGIGE_API YR_STATUS YR_SnapSWTrigger(int index);
YRGIGE_API YR_STATUS YR_SetSnapIOMode(int inMode, int outMode, int index);
YRGIGE_API YR_STATUS YR_GetSnapIOMode(int* modes, int index);
YRGIGE_API YR_STATUS YR_SetGPIOMode(int mode, int index);
YRGIGE_API YR_STATUS YR_SetGPIOValue(int on, int index);
YRGIGE_API YR_STATUS YR_GetMaxFrameRate(int* value, int index);
YRGIGE_API YR_STATUS YR_SetGrrMode_ExpFlash(int grr, int flash, int index);
YRGIGE_API YR_STATUS YR_GetUserDefNum(char* text, int index);
YRGIGE_API YR_STATUS YR_SetUserDefNum(const char* text, int index);
YRGIGE_API YR_STATUS YR_GetFatorySeriesNum(char* text, int index);
YRGIGE_API YR_STATUS YR_SaveImg(const uint8_t* data, const char* fileName, int width, int height, int size, int ignored);
// GBK-encoded text of a status code; a library buffer overwritten by the next call.
YRGIGE_API const char* YR_GetErrorString(YR_STATUS code);

// Black level and gain
YRGIGE_API YR_STATUS YR_GetBlackLevelInfo(YR_BlackLevelInfo* info, int index);
YRGIGE_API YR_STATUS YR_SetBlackLevelInfo(YR_BlackLevelInfo info, int index);
YRGIGE_API YR_STATUS YR_SetBlackLevelEnable(int on, int index);
YRGIGE_API YR_STATUS YR_GetBlackLevelEnable(int* on, int index);
YRGIGE_API YR_STATUS YR_SetBlackLevelAuto(int on, int index);
YRGIGE_API YR_STATUS YR_GetBlackLevelAuto(int* on, int index);
YRGIGE_API YR_STATUS YR_SetBlackLevelRange(int maximum, int minimum, int index);
YRGIGE_API YR_STATUS YR_GetBlackLevelRange(YR_Range* range, int index);
YRGIGE_API YR_STATUS YR_SetBlackLevelValue(const int32_t value[5], int index);
YRGIGE_API YR_STATUS YR_GetBlackLevelValue(int32_t value[5], int index);
YRGIGE_API YR_STATUS YR_GetGainInfo(YR_GainInfo* info, int index);
YRGIGE_API YR_STATUS YR_SetGainInfo(YR_GainInfo info, int index);
YRGIGE_API YR_STATUS YR_SetGainEnable(int on, int index);
YRGIGE_API YR_STATUS YR_GetGainEnable(int* on, int index);
YRGIGE_API YR_STATUS YR_SetGainAuto(int on, int index);
YRGIGE_API YR_STATUS YR_GetGainAuto(int* on, int index);
YRGIGE_API YR_STATUS YR_SetGainRange(int maximum, int minimum, int index);
YRGIGE_API YR_STATUS YR_GetGainRange(YR_Range* range, int index);
YRGIGE_API YR_STATUS YR_SetGainValue(const YR_GainValue* gains, int index);
YRGIGE_API YR_STATUS YR_GetGainValue(YR_GainValue* gains, int index);

// Exposure, snapshot and trigger
YRGIGE_API YR_STATUS YR_GetExposureInfo(YR_ExposureInfo* info, int index);
YRGIGE_API YR_STATUS YR_SetExposureInfo(YR_ExposureInfo info, int index);
YRGIGE_API YR_STATUS YR_SetExposureEnable(int on, int index);
YRGIGE_API YR_STATUS YR_GetExposureEnable(int* on, int index);
YRGIGE_API YR_STATUS YR_SetExposureAuto(int on, int index);
YRGIGE_API YR_STATUS YR_GetExposureAuto(int* on, int index);
YRGIGE_API YR_STATUS YR_SetExposureRange(int maximum, int minimum, int index);
YRGIGE_API YR_STATUS YR_GetExposureRange(YR_Range* range, int index);
YRGIGE_API YR_STATUS YR_SetExposureValue(int rows, int index);
YRGIGE_API YR_STATUS YR_GetExposureValue(int* rows, int index);
YRGIGE_API YR_STATUS YR_GetSnapInfo(YR_SnapInfo* info, int index);
YRGIGE_API YR_STATUS YR_SetSnapInfo(YR_SnapInfo info, int index);
YRGIGE_API YR_STATUS YR_SetSnapDebounceTime(int time, int index);
YRGIGE_API YR_STATUS YR_GetSnapDebounceTime(int* time, int index);
YRGIGE_API YR_STATUS YR_SetSnapExpTime(int microseconds, int index);
YRGIGE_API YR_STATUS YR_GetSnapExpTime(int* microseconds, int index);
YRGIGE_API YR_STATUS YR_GetSnapExpTimeRange(YR_Range* range, int index);
YRGIGE_API YR_STATUS YR_GetTrigFreqRange(YR_Range* range, int index);
YRGIGE_API YR_STATUS YR_GetTrigImgCountRange(YR_Range* range, int index);
YRGIGE_API YR_STATUS YR_SetPreviewSnapMode(int mode, int trigger, int index);
YRGIGE_API YR_STATUS YR_GetPreviewSnapMode(int* modeAndTrigger, int index);
YRGIGE_API YR_STATUS YR_SetSnapTrigFreqImgCount(int frequency, int count, int index);
YRGIGE_API YR_STATUS YR_GetSnapTrigFreqImgCount(int* frequency, int* count, int index);

// Parameter file
YRGIGE_API YR_STATUS YR_SaveParaToIniFile(int index);
YRGIGE_API YR_STATUS YR_IniCamFromIniFile(int index, const char* iniDir);

// Built-in dialogs, shown on the thread of the client's QApplication by a component beside
// the library: YR_ERR_FAILED without a QApplication on the calling thread,
// YR_ERR_NOT_SUPPORTED when the component is missing. YR_ShowSnapshotPage is the same page.
YRGIGE_API YR_STATUS YR_ShowControlPage(int index);
YRGIGE_API YR_STATUS YR_ShowRWPage(int index);
YRGIGE_API YR_STATUS YR_ShowSnapshotPage(int index);

#pragma once

// Records, callbacks and status codes of the USB3 camera library VANTRI_VORERE, shared by
// its three function families (Camera*, Halix1_Camera*, Halix2_Camera*), its clients and
// its outside drivers. All integers are little-endian; records without pointers keep their
// fixed byte layout, records with pointers use the natural x86_64 layout.

#include <cstddef>
#include <cstdint>

#include <platform/Window.h>

// Window handle taken by the open and settings-page calls (the preview window).
using HalixWindow = platform::WindowHandle;

// Results of every exported function.
enum HalixStatus : int32_t {
    HALIX_NO_FRAME_YET = 2,
    HALIX_OK = 1,
    HALIX_FAILED = 0,
    HALIX_ERROR = -1,
    HALIX_NOT_SUPPORTED = -2,
    HALIX_NOT_INITIALIZED = -3,
    HALIX_BAD_ARGUMENT = -4,
    HALIX_INDEX_BEYOND_LIST = -5,
    HALIX_NOT_RECORDING = -10,
    HALIX_ALREADY_RECORDING = -11,
    HALIX_COUNT_LIMITED = -28,
    HALIX_TIMEOUT = -1000,
    HALIX_NO_DEVICE = -1100,
    HALIX_ENTRY_MISSING = -1101,
    HALIX_DEVICE_IS_OPENED = -1102,
    HALIX_DEVICE_NOT_READY = -1103,
    HALIX_NO_MEMORY = -1200,
    HALIX_FILE_ERROR = -1300,
    HALIX_NO_ENCODER = -1301,
    HALIX_RAW_WRITE_FAILED = -1303,
    HALIX_RAW_CREATE_FAILED = -1304,
    HALIX_NO_VALID_FRAME = -1600,
};

// Data format codes (frame-info word 0, capability word 3, media-type entries).
enum HalixDataFormat : int32_t {
    HALIX_MONO8 = 3,
    HALIX_MONO10 = 5,
    HALIX_MONO12 = 7,
    HALIX_MONO14 = 9,
    HALIX_MONO16 = 10,
    HALIX_BAYER_GR8 = 11,
    HALIX_BAYER_RG8 = 12,
    HALIX_BAYER_GB8 = 13,
    HALIX_BAYER_BG8 = 14,
    HALIX_BAYER_GR10 = 15,
    HALIX_BAYER_RG10 = 16,
    HALIX_BAYER_GB10 = 17,
    HALIX_BAYER_BG10 = 18,
    HALIX_BAYER_GR12 = 19,
    HALIX_BAYER_RG12 = 20,
    HALIX_BAYER_GB12 = 21,
    HALIX_BAYER_BG12 = 22,
    HALIX_BAYER_GR16 = 32,
    HALIX_BAYER_RG16 = 33,
    HALIX_BAYER_GB16 = 34,
    HALIX_BAYER_BG16 = 35,
    HALIX_RGB24 = 36,
    HALIX_RGB24_PROCESSED = 254,
};

// One camera as the device list gives it (580 bytes).
struct HalixDeviceInfo {
    int32_t driverWord;
    char vendor[64];
    char driverText[64];
    char model[64];
    char friendlyName[64];  // the key every open call takes
    char driverFile[64];
    char linkName[64];
    char driverText2[64];
    char driverText3[64];
    char driverText4[64];
};
static_assert(sizeof(HalixDeviceInfo) == 580);
static_assert(offsetof(HalixDeviceInfo, friendlyName) == 196 && offsetof(HalixDeviceInfo, driverText4) == 516);

// Sixteen words describing one frame; word 1 is the byte count of the data it describes.
struct HalixFrameInfo {
    int32_t word[16];
};
static_assert(sizeof(HalixFrameInfo) == 64);

// Named words of HalixFrameInfo.
enum HalixFrameWord {
    HALIX_FRAME_FORMAT = 0,
    HALIX_FRAME_BYTES = 1,
    HALIX_FRAME_HEIGHT = 2,
    HALIX_FRAME_WIDTH = 3,
    HALIX_FRAME_FLAG = 8,  // legacy: a frame of the trigger path
    HALIX_FRAME_VALUE = 11,
    HALIX_FRAME_TIME_LOW = 12,
    HALIX_FRAME_TIME_HIGH = 13,
};

// One resolution table entry (68 bytes).
struct HalixResolution {
    int32_t index;
    char description[32];
    float reserved[3];
    int32_t readOutMode;
    int32_t width;
    int32_t height;
    int32_t horizontalOffset;
    int32_t verticalOffset;
};
static_assert(sizeof(HalixResolution) == 68 && offsetof(HalixResolution, width) == 52);

// One entry of a choice table (36 bytes).
struct HalixChoice {
    int32_t index;
    char text[32];
};
static_assert(sizeof(HalixChoice) == 36);

// One media type (40 bytes).
struct HalixMediaType {
    int32_t index;
    char text[32];
    int32_t format;
};
static_assert(sizeof(HalixMediaType) == 40);

// The one exposure-and-gain entry of a capability (112 bytes).
struct HalixExposureEntry {
    int32_t index;
    char text[36];
    int64_t aeTargetMinimum;
    int64_t aeTargetMaximum;
    int64_t aeTargetDefault;
    float analogGainMinimum;
    float analogGainMaximum;
    float analogGainDefault;
    int32_t reserved;
    int64_t exposureMinimum;  // units of 100 ns
    int64_t exposureMaximum;
    int64_t exposureDefault;
    int64_t reserved2;
};
static_assert(sizeof(HalixExposureEntry) == 112);
static_assert(offsetof(HalixExposureEntry, aeTargetMinimum) == 40 && offsetof(HalixExposureEntry, analogGainMinimum) == 64 &&
              offsetof(HalixExposureEntry, exposureMinimum) == 80);

// One table of a capability: the entries stay owned by the library (legacy: the driver)
// and are valid while the camera is open.
template <typename Entry>
struct HalixTable {
    Entry* entries;
    int32_t count;
    int32_t current;
};
static_assert(sizeof(HalixTable<HalixChoice>) == 16);

// What one opened camera can do. Laid out naturally on x86_64 (320 bytes); the nine
// tables keep their order.
struct HalixCapability {
    int32_t sensorFlag;
    int32_t modelFlag;
    int32_t monochrome;
    int32_t rawFormat;  // data format code of the sensor's 8-bit data
    int32_t flag16;
    int32_t maxHeight;
    int32_t minHeight;
    int32_t openHeight;
    int32_t maxWidth;
    int32_t minWidth;
    int32_t openWidth;
    int32_t flag44;
    float redGain[3];  // minimum, maximum, default
    float greenGain[3];
    float blueGain[3];
    int32_t saturation[3];
    int32_t gamma[3];
    int32_t contrast[3];
    int32_t sharpness[3];
    int32_t noiseReduction[3];
    HalixTable<HalixExposureEntry> exposure;
    HalixTable<HalixChoice> triggerModes;
    HalixTable<HalixResolution> resolutions;
    HalixTable<HalixMediaType> mediaTypes;
    HalixTable<HalixResolution> readOutModes;
    HalixTable<HalixChoice> pixelRates;
    HalixTable<HalixChoice> reservedTables[2];
    HalixTable<HalixChoice> colourMatrices;
    uint8_t reserved[32];
};
static_assert(sizeof(HalixCapability) == 320);
static_assert(offsetof(HalixCapability, redGain) == 48 && offsetof(HalixCapability, exposure) == 144 &&
              offsetof(HalixCapability, colourMatrices) == 272);

// Library version (16 bytes).
struct HalixVersion {
    int32_t major;
    int32_t minor;
    int32_t build;
    int32_t revision;
};
static_assert(sizeof(HalixVersion) == 16);

// Frame callback of the open calls: called once per frame on the library's image or grab
// thread while the camera plays; frame and info are valid until it returns, and it may call
// CameraISP on them. Its result is ignored.
typedef int (*HalixFrameCallback)(int cameraId, unsigned char* frame, HalixFrameInfo* info);
// The legacy second kind: status holds 1 for a delivered frame or the driver's error code.
typedef int (*HalixFrameCallback2)(int cameraId, unsigned char* frame, HalixFrameInfo* info, int* status);

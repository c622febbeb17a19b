#pragma once

// The new-model driver interface of VANTRI_VORERE: what the library requires of an outside
// driver (a shared object named "<title>.tqcam.dll"), of the device objects it creates and
// of the parameter records both exchange. Both sides are built from this header.

#include <cstddef>
#include <cstdint>
#include <cstring>

// File suffix of new-model drivers.
inline constexpr const char* kTqcamDriverSuffix = ".tqcam.dll";
// EnumDevice is given room for this many device records.
inline constexpr int kTqcamEnumCapacity = 16;
// Device objects a driver allows unless its device-count limit says otherwise.
inline constexpr int kTqcamDefaultDeviceLimit = 16;

// One camera as EnumDevice lists it (1024 bytes). Every field is a text that ends at the
// next field at the latest.
struct TqcamDeviceInfo {
    char vendor[64];          // 0
    char model[32];           // 64
    char secondText[96];      // 96
    char firmware[64];        // 192: may hold "[bin1]a.b.c.d" and "[bin2]a.b.c.d"
    char version[64];         // 256: "a.b.c.d"
    char storedVersion[192];  // 320: "a.b.c.d"
    char parameterFile[32];   // 512: base name of the camera's ini file
    char reserved544[160];
    char friendlyName[64];    // 704: the key a camera is found and opened by
    char creationText[32];    // 768: handed to CreateDeviceObj
    char product[128];        // 800: may hold "[PROD]<product>;"
    char text928[32];         // 928
    char text960[64];         // 960
};
static_assert(sizeof(TqcamDeviceInfo) == 1024);
static_assert(offsetof(TqcamDeviceInfo, parameterFile) == 512 && offsetof(TqcamDeviceInfo, friendlyName) == 704 &&
              offsetof(TqcamDeviceInfo, creationText) == 768 && offsetof(TqcamDeviceInfo, product) == 800 &&
              offsetof(TqcamDeviceInfo, text928) == 928 && offsetof(TqcamDeviceInfo, text960) == 960);

// Sample classes and patterns of the frame planes.
enum TqcamSampleClass : int32_t { TQCAM_CLASS_8 = 0, TQCAM_CLASS_10 = 1, TQCAM_CLASS_12 = 2, TQCAM_CLASS_16 = 4, TQCAM_CLASS_RGB = 10 };
// Bayer orders of the frame header: 1 BG, 2 GR, 3 GB, 4 RG; 0 mono; 10 RGB.
enum TqcamPattern : int32_t { TQCAM_MONO = 0, TQCAM_BG = 1, TQCAM_GR = 2, TQCAM_GB = 3, TQCAM_RG = 4, TQCAM_RGB = 10 };

struct TqcamPlane {
    int32_t pattern;
    int32_t sampleClass;
    int32_t byteCount;
    uint8_t* data;  // 16-bit samples little-endian; RGB as bottom-up blue-green-red rows
};

// One frame as the driver describes it, to the frame callback and to GetFrame.
struct TqcamFrameHeader {
    int32_t flags;  // bits 0, 2 and 3 reach the frame information
    TqcamPlane plane1;  // the primary output: raw, or RGB while processing is on
    TqcamPlane plane2;  // the raw plane
    int32_t width;
    int32_t height;
    int32_t reserved;
    int32_t frameValue;
    uint64_t timeStamp;
};

// Kinds of frame callback calls.
enum TqcamCallbackKind { TQCAM_CALLBACK_RAW = 0, TQCAM_CALLBACK_PROCESSED = 2 };

struct TqcamDevice;

// Called by the driver on its delivery thread, which waits in it. Kind 0 carries a raw
// frame: a result of 1 asks the driver to process it and call kind 2 with the RGB24 image
// before it goes on. The result of kind 2 is ignored.
typedef int (*TqcamFrameCallback)(void* context, int kind, uint8_t* data, TqcamFrameHeader* header);

// Operations of a device object in slot order; the device is passed first.
struct TqcamDeviceOps {
    void* reserved0;
    int (*open)(TqcamDevice*, int mode);
    int (*close)(TqcamDevice*);
    // Kind 1: the ini file at path; kind 2: the model file in the driver's folder.
    int (*loadParameters)(TqcamDevice*, int kind, const char* path);
    int (*saveParameters)(TqcamDevice*, int kind, const char* path);
    int (*start)(TqcamDevice*);
    // Returns only once no frame callback of the device runs any more.
    int (*stop)(TqcamDevice*);
    int (*setParam)(TqcamDevice*, int code, void* record, int* size);
    int (*getParam)(TqcamDevice*, int code, void* record, int* size);
    // 1: a frame was delivered into the header; -1000: none within the time.
    int (*getFrame)(TqcamDevice*, TqcamFrameHeader* header, int timeoutMs);
    int (*setFrameCallback)(TqcamDevice*, void* context, int kind, TqcamFrameCallback callback);
};
static_assert(offsetof(TqcamDeviceOps, setFrameCallback) == 10 * sizeof(void*));

struct TqcamDevice {
    const TqcamDeviceOps* ops;
};

// Entry points of a new-model driver.
extern "C" {
typedef int (*EnumDeviceFunction)(void* records, int maxCount);
typedef TqcamDevice* (*CreateDeviceObjFunction)(const char* creationText);
typedef void (*DeleteDeviceObjFunction)(TqcamDevice* device);
}

// Parameter codes, their records' sizes and the fields the library reads or writes.
namespace tqcam {

enum ParamCode : int {
    kDeviceInfo = 0x0,
    kMediaInfo = 0x1,
    kWorkPath = 0x3,
    kDefaults = 0x4,
    kDeviceLimit = 0x5,
    kConnection = 0x6,
    kControlRecord = 0x7,
    kInterfaceVersion = 0x8,
    kUserData = 0x10,
    kGpioOut = 0x14,
    kGpioIn = 0x15,
    kDeadPixel = 0x20,
    kDefectInfo = 0x21,
    kControlFlag = 0x28,
    kControlSwitch = 0x29,
    kSerialNumber = 0x30,  // + level 0, 1, 2
    kConfigText = 0x100,
    kFrameStatistics = 0x101,
    kPlane2Class = 0x102,
    kPlane1Class = 0x103,
    kPulses = 0x109,
    kImageSize = 0x110,
    kRestart = 0x120,
    kHold = 0x121,
    kPause = 0x122,
    kSoftwareTrigger = 0x123,
    kExposure = 0x200,
    kAnalogGain = 0x201,
    kBlackLevel = 0x203,
    kDigitalGain = 0x210,
    kSaturation = 0x211,
    kGamma = 0x212,
    kContrast = 0x213,
    kSharpness = 0x214,
    kNoiseReduction = 0x215,
    kNoiseReduction3d = 0x216,
    kAutoExposure = 0x220,
    kWhiteBalance = 0x221,
    kMirror = 0x230,
    kInverse = 0x231,
    kMonochrome = 0x232,
};

// Byte size of the record of a code; 0 for codes sent without a record or with the
// caller's own buffer.
inline constexpr size_t recordSize(int code)
{
    switch (code) {
    case kDeviceInfo: return 1024;
    case kMediaInfo: return 152;
    case kWorkPath: return 260;
    case kDeviceLimit: return 4;
    case kConnection: return 60;
    case kInterfaceVersion: return 12;
    case kUserData: return 16;
    case kGpioOut: case kGpioIn: return 160;
    case kDeadPixel: return 36;
    case kDefectInfo: case kControlSwitch: case kPause: return 1;
    case kControlFlag: return 96;
    case kConfigText: return 440;
    case kFrameStatistics: return 44;
    case kPlane2Class: case kPlane1Class: case kInverse: case kMonochrome: return 4;
    case kPulses: return 380;
    case kImageSize: case kExposure: return 72;
    case kAnalogGain: case kSaturation: case kGamma: case kContrast: case kSharpness: case kNoiseReduction:
    case kNoiseReduction3d: return 48;
    case kBlackLevel: return 76;
    case kDigitalGain: return 168;
    case kAutoExposure: return 212;
    case kWhiteBalance: return 124;
    case kMirror: return 8;
    default: return 0;
    }
}

// Field offsets by record.
namespace media { constexpr size_t kSensorFlag = 64, kPattern = 68, kMaxWidth = 72, kMaxHeight = 76; }
namespace version { constexpr size_t kMajor = 0, kMinor = 4, kThird = 8; }
namespace userdata { constexpr size_t kAddress = 0, kSize = 4, kBuffer = 8; }
namespace gpio {
constexpr size_t kLevels = 4;  // first form
constexpr size_t kEntryBytes = 40, kPresent = 0, kPin = 4, kDrive = 17, kLevel = 18;  // second form
constexpr int kOutputPin = 1, kInputPin = 0x8001;
constexpr int kSecondFormMinor = 10;  // minor versions above this use the second form
}  // namespace gpio
namespace deadpixel { constexpr size_t kOn = 1, kCorrection = 3; }
namespace controlflag { constexpr size_t kFlag = 1; }
namespace statistics { constexpr size_t kDelivered = 0, kLost = 12, kRate = 24; }
namespace pulses {
constexpr size_t kTriggerType = 8, kStrobeStyle = 16, kTriggerFilter = 56, kTriggerDelay = 88, kStrobeDelay = 120,
                 kStrobeWidth = 152, kTriggerCount = 172, kTriggerWidth = 288;
}
namespace imagesize {
constexpr size_t kRoiEx = 1, kRoi = 2, kFullWidth = 4, kFullHeight = 8, kMinWidth = 12, kMinHeight = 16,
                 kOffsetX = 20, kOffsetY = 24, kWidth = 28, kHeight = 32;
}
namespace exposure { constexpr size_t kMaximum = 0, kMinimum = 8, kDefault = 24, kApply = 32, kCurrent = 40, kAntiFlicker = 48; }
namespace analoggain { constexpr size_t kMaximum = 4, kMinimum = 8, kDefault = 16, kCurrent = 20; }
namespace blacklevel { constexpr size_t kOn = 1, kByte3 = 3, kLevel = 24; }
namespace digitalgain {
constexpr size_t kSupported = 0, kBlue = 4, kGreen = 52, kRed = 100;  // blocks of 48 bytes
constexpr size_t kMaximum = 4, kMinimum = 8, kDefault = 16, kCurrent = 20;  // within a block
}  // namespace digitalgain
namespace setting { constexpr size_t kSupported = 0, kOn = 1, kMinimum = 4, kMaximum = 8, kDefault = 16, kCurrent = 20; }
namespace autoexposure {
constexpr size_t kState = 4, kMode = 16, kEntry24 = 24, kEntry28 = 28, kEntry36 = 36, kTarget = 40, kWindowX = 164,
                 kWindowY = 168, kWindowWidth = 172, kWindowHeight = 176;
}
namespace whitebalance { constexpr size_t kSupported = 0, kState = 4, kWindowX = 84, kWindowY = 88, kWindowWidth = 92, kWindowHeight = 96; }
namespace mirror { constexpr size_t kHorizontal = 1, kVertical = 4; }
namespace flag { constexpr size_t kOn = 1; }  // inverse and monochrome

// A parameter record: bytes with typed fields at offsets.
template <size_t Size>
struct Record {
    uint8_t bytes[Size] = {};

    template <typename T>
    T get(size_t offset) const
    {
        T value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    template <typename T>
    void set(size_t offset, T value)
    {
        std::memcpy(bytes + offset, &value, sizeof value);
    }
};

}  // namespace tqcam

// The configuration-text request (code 0x100, 440 bytes).
struct HalixConfigText {
    uint8_t reserved[8];
    char name[48];     // written by the library before GetParam
    char value[48];    // the current choice; the library writes the chosen one before SetParam
    char current[48];  // written by the driver: the choice the capability tables take as current
    char choices[288]; // "sel:" followed by choices separated by '|', ended by ';'
};
static_assert(sizeof(HalixConfigText) == 440 && offsetof(HalixConfigText, choices) == 152);

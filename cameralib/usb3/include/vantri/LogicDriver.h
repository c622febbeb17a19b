/*
 * Defines a binary contract in plain C terms: exported entry points, a table of function pointers
 * and fixed-layout records. Control starts at the entry points, which list cameras and create a
 * device by friendly name, then passes through the device's ops table with the device as first
 * argument. Frames come out by pointer through getFrame and go back through releaseFrame, while
 * further settings travel through the request operation as a code and an untyped pointer. The
 * static_asserts pin slots and offsets at compile time, because a shift on one side would make
 * calls land in the wrong function.
 */
#pragma once

// The legacy logic-driver interface of VANTRI_VORERE: what the library requires of an
// outside logic driver (a shared object named "<title>.tqcam") and of the logic-device
// object it creates. Both sides are built from this header.

#include <cstddef>
#include <cstdint>

#include <vantri/HalixTypes.h>

struct ImgpObject;
struct TqcamLogicDevice;

// File suffix of legacy logic drivers.
inline constexpr const char* kLogicDriverSuffix = ".tqcam";
// Size of the record list that GetLogicCameraList fills.
inline constexpr int kLogicCameraListSize = 72;
// Interface version the library accepts: major 0, minor 42.
inline constexpr int32_t kLogicDriverMajor = 0;
inline constexpr int32_t kLogicDriverMinor = 42;
// Second argument of the load-parameters operation.
inline constexpr int kLoadParametersWord = 36;
// Team numbers of the load-parameters operation beyond the teams 0 to 3.
inline constexpr uint8_t kTeamAtInitialisation = 254;
inline constexpr uint8_t kTeamDefaults = 255;

// Codes of the request operation.
enum LogicRequest : int {
    // These numbers cross the boundary to separately built drivers, so an existing code must keep
    // its value. The code also decides what the request's data pointer refers to; the compiler
    // cannot check that, so both sides must agree on it code by code.
    LOGIC_REQUEST_CONNECTION_STATUS = 4,
    LOGIC_REQUEST_INI_PATH = 8,  // data: a path of at most 260 characters, or null
    LOGIC_REQUEST_GET_GPIO_IN = 80,
    LOGIC_REQUEST_SET_GPIO_OUT = 81,
    LOGIC_REQUEST_GET_GPIO_OUT = 82,
    LOGIC_REQUEST_GET_GPIO_IN_EX = 83,
    LOGIC_REQUEST_SET_GPIO_DIR_EX = 84,
    LOGIC_REQUEST_GET_GPIO_DIR_EX = 85,
    LOGIC_REQUEST_SET_GPIO_MODE_EX = 86,
    LOGIC_REQUEST_GET_GPIO_MODE_EX = 87,
    LOGIC_REQUEST_GET_STROBE_OUT_EX = 88,
    LOGIC_REQUEST_SET_STROBE_OUT_EX = 89,
    LOGIC_REQUEST_READ_USER_DATA = 92,
    LOGIC_REQUEST_WRITE_USER_DATA = 93,
    LOGIC_REQUEST_SET_3D_NOISE_REDUCTION = 98,
    LOGIC_REQUEST_GET_3D_NOISE_REDUCTION = 99,
    LOGIC_REQUEST_SET_ROTATION = 100,
    LOGIC_REQUEST_GET_ROTATION = 101,
    LOGIC_REQUEST_SET_COLOUR_CORRECTION = 105,
    LOGIC_REQUEST_GET_COLOUR_CORRECTION = 106,
    LOGIC_REQUEST_SET_RGB_LUT = 110,
    LOGIC_REQUEST_GET_RGB_LUT = 111,
    LOGIC_REQUEST_SET_AE_SCHEME = 112,
    LOGIC_REQUEST_GET_AE_SCHEME = 113,
    LOGIC_REQUEST_SET_AE_MODE = 114,
    LOGIC_REQUEST_GET_AE_MODE = 115,
    LOGIC_REQUEST_RESTART = 128,
    LOGIC_REQUEST_HOLD = 129,
    LOGIC_REQUEST_TEST_VALUE = 130,
    LOGIC_REQUEST_SET_GIGE_ACCESS_MODE = 160,
    LOGIC_REQUEST_GET_GIGE_ACCESS_MODE = 161,
    LOGIC_REQUEST_GET_GIGE_DEST_IP = 163,
    LOGIC_REQUEST_SET_GIGE_DEST_PORT = 164,
    LOGIC_REQUEST_GET_GIGE_DEST_PORT = 165,
    LOGIC_REQUEST_JOIN_MULTICAST = 166,
    LOGIC_REQUEST_LEAVE_MULTICAST = 167,
};

// Record of the user-data requests 92 and 93.
struct LogicUserDataRequest {
    int32_t address;
    int32_t size;
    void* buffer;
};
// Two 4-byte integers put the pointer at offset 8 without padding, and 8 + 8 gives 16. With 4-byte
// pointers the sum would be 12, so this also stops a 32-bit build.
static_assert(sizeof(LogicUserDataRequest) == 16);

// Record of the multicast requests 166 and 167: word 0 is 0, then the caller's group.
struct LogicMulticastRequest {
    // With 8-byte pointers the compiler inserts four bytes of padding after this word, which
    // places group at offset 8. The record carries a pointer, not the group's value, so the group
    // must stay readable while the request runs.
    int32_t zero;
    int* group;
};

// Operations of a logic device in slot order; the device is passed first. Slots the library
// never calls are reserved. "out" pointers are written by the device.
struct TqcamLogicDeviceOps {
    // The number in a reserved name is the slot where the gap starts, and the array length is the
    // number of slots it covers: these two fill slots 0 and 1, so getCapability is slot 2.
    // Removing or resizing a gap shifts the operations after it.
    void* reserved0[2];
    // The device hands out the address of a record instead of filling one of the caller's, so that
    // record must remain readable after the call returns and is read-only to the library.
    int (*getCapability)(TqcamLogicDevice*, const HalixCapability** capability);
    int (*getPropertyPageInfo)(TqcamLogicDevice*, void* info);
    int (*readSerialNumber)(TqcamLogicDevice*, int level, void* buffer, int size, int* transferred);
    int (*writeSerialNumber)(TqcamLogicDevice*, int level, const void* data, int size, int* transferred);
    int (*getMediaTypeSel)(TqcamLogicDevice*, int* index);
    int (*setMediaTypeSel)(TqcamLogicDevice*, int index);
    int (*getTransPackLen)(TqcamLogicDevice*, uint8_t* length);
    int (*setTransPackLen)(TqcamLogicDevice*, uint8_t length);
    int (*getTimeStampUnit)(TqcamLogicDevice*, int* unit);
    int (*setTimeStampUnit)(TqcamLogicDevice*, int unit);
    void* reserved12[2];
    int (*getImageSizeSel)(TqcamLogicDevice*, int* index);
    int (*setImageSizeSel)(TqcamLogicDevice*, int index);
    void* reserved16[2];
    int (*getTriggerMode)(TqcamLogicDevice*, int* mode);
    int (*setTriggerMode)(TqcamLogicDevice*, uint8_t mode);
    int (*getFrameSpeed)(TqcamLogicDevice*, uint8_t* speed);
    int (*setFrameSpeed)(TqcamLogicDevice*, uint8_t speed);
    int (*getRgbMatrixSel)(TqcamLogicDevice*, int* selection);
    int (*setRgbMatrixSel)(TqcamLogicDevice*, int selection);
    // The maximum comes before the minimum. Both are uint64_t pointers, so exchanging them
    // compiles without complaint and yields reversed limits.
    int (*getExposureTime)(TqcamLogicDevice*, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum);
    int (*setExposureTime)(TqcamLogicDevice*, uint64_t exposure);
    int (*getAe)(TqcamLogicDevice*, int* state, uint8_t* target);
    int (*setAe)(TqcamLogicDevice*, int state, uint8_t target, int third);
    int (*getAnalogGain)(TqcamLogicDevice*, float* gain);
    int (*setAnalogGain)(TqcamLogicDevice*, float gain);
    int (*getAeWindow)(TqcamLogicDevice*, int* horizontalOffset, int* verticalOffset, int* width, int* height);
    // Offsets and sizes are cut to 16 bits on the way in, though getAeWindow reports them as int:
    // a width of 70000 would arrive as 70000 - 65536 = 4464.
    int (*setAeWindow)(TqcamLogicDevice*, uint16_t horizontalOffset, uint16_t verticalOffset, uint16_t width,
                       uint16_t height);
    int (*getAntiFlicker)(TqcamLogicDevice*, int* state, uint8_t* frequency);
    int (*setAntiFlicker)(TqcamLogicDevice*, int state, uint8_t frequency);
    int (*getImageSize)(TqcamLogicDevice*, int* roi, int* horizontalOffset, int* verticalOffset, int* width,
                        int* height);
    int (*setImageSize)(TqcamLogicDevice*, int roi, int horizontalOffset, int verticalOffset, int width, int height);
    int (*getResolutionModeSelForTrig)(TqcamLogicDevice*, int* selection);
    int (*setResolutionModeSelForTrig)(TqcamLogicDevice*, int selection);
    int (*getImageSizeSelForTrig)(TqcamLogicDevice*, int* selection);
    int (*setImageSizeSelForTrig)(TqcamLogicDevice*, int selection);
    int (*getExposureSelForTrig)(TqcamLogicDevice*, int* selection);
    int (*setExposureSelForTrig)(TqcamLogicDevice*, int selection);
    int (*getExposureTimeForTrig)(TqcamLogicDevice*, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum);
    int (*setExposureTimeForTrig)(TqcamLogicDevice*, uint64_t exposure);
    int (*getAnalogGainForTrig)(TqcamLogicDevice*, float* gain);
    int (*setAnalogGainForTrig)(TqcamLogicDevice*, float gain);
    int (*getImageSizeForTrig)(TqcamLogicDevice*, int* roi, int* horizontalOffset, int* verticalOffset, int* width,
                               int* height);
    int (*setImageSizeForTrig)(TqcamLogicDevice*, int roi, int horizontalOffset, int verticalOffset, int width,
                               int height);
    void* reserved48;
    int (*setTriggerCount)(TqcamLogicDevice*, int one, int zero, uint8_t count);
    int (*setTriggerPulse)(TqcamLogicDevice*, int style, unsigned pulseWidth, unsigned delay, unsigned filter);
    int (*getTriggerPulse)(TqcamLogicDevice*, int* style, int* pulseWidth, int* delay, int* filter);
    int (*setStrobePulse)(TqcamLogicDevice*, int style, unsigned pulseWidth, unsigned delay);
    int (*getStrobePulse)(TqcamLogicDevice*, int* style, int* pulseWidth, int* delay);
    int (*softwareTrigger)(TqcamLogicDevice*);
    int (*oneShotWhiteBalance)(TqcamLogicDevice*);
    int (*oneShotBlackLevel)(TqcamLogicDevice*);
    int (*getMirrorHorizontal)(TqcamLogicDevice*, int* state);
    int (*setMirrorHorizontal)(TqcamLogicDevice*, int state);
    int (*getMirrorVertical)(TqcamLogicDevice*, int* state);
    int (*setMirrorVertical)(TqcamLogicDevice*, int state);
    int (*getInverse)(TqcamLogicDevice*, int* state);
    int (*setInverse)(TqcamLogicDevice*, int state);
    int (*getMonochrome)(TqcamLogicDevice*, int* state);
    int (*setMonochrome)(TqcamLogicDevice*, int state);
    int (*getAwbState)(TqcamLogicDevice*, int* state);
    int (*setAwbState)(TqcamLogicDevice*, int state);
    int (*getWbWindow)(TqcamLogicDevice*, int* horizontalOffset, int* verticalOffset, int* width, int* height);
    int (*setWbWindow)(TqcamLogicDevice*, uint16_t horizontalOffset, uint16_t verticalOffset, uint16_t width,
                       uint16_t height);
    int (*getGamma)(TqcamLogicDevice*, int* state, uint8_t* gamma);
    int (*setGamma)(TqcamLogicDevice*, int state, uint8_t gamma);
    int (*getContrast)(TqcamLogicDevice*, int* state, uint8_t* contrast);
    int (*setContrast)(TqcamLogicDevice*, int state, uint8_t contrast);
    int (*getSaturation)(TqcamLogicDevice*, int* state, uint8_t* saturation);
    int (*setSaturation)(TqcamLogicDevice*, int state, uint8_t saturation);
    int (*getColourGains)(TqcamLogicDevice*, int* unused, float* red, float* green, float* blue);
    int (*setColourGains)(TqcamLogicDevice*, int one, float red, float green, float blue);
    int (*getBlackLevel)(TqcamLogicDevice*, int* state, int* red, int* green, int* blue);
    int (*setBlackLevel)(TqcamLogicDevice*, int state, int red, int green, int blue, int maximum);
    int (*getSharpness)(TqcamLogicDevice*, int* state, uint8_t* sharpness);
    int (*setSharpness)(TqcamLogicDevice*, int state, uint8_t sharpness);
    int (*getNoiseReduction)(TqcamLogicDevice*, int* state, int* level);
    int (*setNoiseReduction)(TqcamLogicDevice*, int state, int level);
    // The arguments are not ordered as in the setter: an input value comes first here and the
    // state is written through the last pointer, whereas the setter takes the state first.
    int (*getDeadPixelCorrection)(TqcamLogicDevice*, int value, int* state);
    int (*setDeadPixelCorrection)(TqcamLogicDevice*, int state, int zero);
    int (*createDefectCorrectionInfo)(TqcamLogicDevice*, int writeToEeprom);
    void* reserved86[2];
    int (*applyColourMatrix)(TqcamLogicDevice*, const float* matrix);
    int (*getRgbMapping)(TqcamLogicDevice*, int* state);
    int (*setRgbMapping)(TqcamLogicDevice*, int state);
    // The device receives a bare pointer, with nothing in the signature about ownership, so the
    // processing object has to stay alive for as long as the device may use it.
    int (*setImageProcessing)(TqcamLogicDevice*, ImgpObject* processing);
    int (*open)(TqcamLogicDevice*, const char* linkName, const char* friendlyName);
    int (*close)(TqcamLogicDevice*);
    int (*prepare)(TqcamLogicDevice*);
    int (*loadParameters)(TqcamLogicDevice*, uint8_t team, int word);
    void* reserved96;
    int (*startVideo)(TqcamLogicDevice*);
    int (*stopVideo)(TqcamLogicDevice*);
    // 1: a frame is ready and stays valid until releaseFrame; 0 or -1000: none within the
    // device's own bounded wait; anything else is a failure.
    int (*getFrame)(TqcamLogicDevice*, uint8_t** frame, int* byteCount, HalixFrameInfo* info);
    // Takes the pointer that getFrame wrote. A release belongs to a getFrame that returned 1;
    // after 0 or -1000 there is no frame to give back. The frame's bytes must not be read once
    // this has been called.
    int (*releaseFrame)(TqcamLogicDevice*, uint8_t* frame);
    void* reserved101[3];
    int (*saveParameters)(TqcamLogicDevice*, uint8_t team);
    void* reserved105[3];
    int (*saveParametersToIni)(TqcamLogicDevice*);
    int (*powerUp)(TqcamLogicDevice*);
    int (*powerDown)(TqcamLogicDevice*);
    int (*request)(TqcamLogicDevice*, int code, int index, void* data);
    int (*showSettingPage)(TqcamLogicDevice*, HalixWindow parent);
};
static_assert(offsetof(TqcamLogicDeviceOps, getCapability) == 2 * sizeof(void*));
static_assert(offsetof(TqcamLogicDeviceOps, setTriggerCount) == 49 * sizeof(void*));
// The checks are spread along the table so that a failure narrows the search: if slot 49 holds but
// 88 does not, a slot was added, lost or resized between those two.
static_assert(offsetof(TqcamLogicDeviceOps, applyColourMatrix) == 88 * sizeof(void*));
static_assert(offsetof(TqcamLogicDeviceOps, getFrame) == 99 * sizeof(void*));
static_assert(offsetof(TqcamLogicDeviceOps, saveParameters) == 104 * sizeof(void*));
static_assert(offsetof(TqcamLogicDeviceOps, showSettingPage) == 112 * sizeof(void*));

// The head of every logic device: its operations, then plain data the library reads
// directly. A driver's device object starts with this record.
struct TqcamLogicDevice {
    // The driver's own state follows this record in its larger object, so the library can address
    // these fields without knowing the rest. Adding a field here would make the library read
    // driver state as part of the head in devices built with the earlier layout.
    const TqcamLogicDeviceOps* ops;
    uint32_t frameCounters[3];
    int32_t version[4];  // major, minor and two further numbers
};
// An 8-byte ops pointer puts the counters at 8, and three 4-byte counters put the version at 8 +
// 12 = 20.
static_assert(offsetof(TqcamLogicDevice, frameCounters) == 8 && offsetof(TqcamLogicDevice, version) == 20);

// Entry points of a logic driver.
extern "C" {
typedef int (*GetLogicCameraListFunction)(HalixDeviceInfo* records, int* count);
typedef int (*CreateLogicDeviceFunction)(const char* friendlyName, TqcamLogicDevice** device);
// The device goes back to the driver for destruction because the library knows just the head of a
// larger object and could not destroy the whole of it itself.
typedef void (*DeleteDeviceFunction)(TqcamLogicDevice* device);
}

// A stand-in for a USB2 camera library that records every call the panel and the device
// object make. It reports one camera, opens it at once and never delivers a frame by itself.
// Built in the 2012 form, and with FAKE_2010_FORM in the 2010 form as the Zath library
// (three-argument capture, data width, super speed refused at high bit depth) or, with
// FAKE_OMBR as well, as the Ombr library (two-argument capture); those deliver a frame
// when a test asks for one.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "FakeCameraLibrary.h"

namespace {

#if !defined(FAKE_2010_FORM)
// These values come from the shared header, so the tests can check against the same constants the
// library reports.
constexpr int kWidth = kFakeFrameWidth;
constexpr int kHeight = kFakeFrameHeight;
constexpr std::uint32_t kRowMicroseconds = kFakeRowMicroseconds;
constexpr std::uint16_t kMaxExposureRows = kFakeMaxExposureRows;
#else
#if defined(FAKE_OMBR)
constexpr int kWidth = kFakeOmbrWidth;
constexpr int kHeight = kFakeOmbrHeight;
#else
constexpr int kWidth = kFakeZathWidth;
constexpr int kHeight = kFakeZathHeight;
#endif
// Both 2010 libraries share the row time and exposure limit; only their frame sizes differ.
constexpr std::uint32_t kRowMicroseconds = kFake2010RowMicroseconds;
constexpr std::uint16_t kMaxExposureRows = kFake2010MaxExposureRows;
#endif

std::mutex callMutex;  // guards calls and the values below
std::vector<std::string> calls;
// Exposure and gain are remembered so that the getters can report the last value set; these are
// the values reported before any set call.
int exposureRows = 200;
std::uint16_t analogGain = 300;

// Turns a call into text such as "CameraSetGain(97,64,86)", or "CameraPlay()" without arguments,
// and appends it to the record. The comma is added only once the text is non-empty. It takes
// callMutex, which is not recursive, so a caller holding that lock would block itself. The
// returned 1 is passed on by the setters as their result.
template <typename... Args>
int record(const char* name, Args... args)
{
    std::string arguments;
    ((arguments += (arguments.empty() ? "" : ",") + std::to_string(args)), ...);
    const std::string line = std::string(name) + "(" + arguments + ")";
    std::lock_guard<std::mutex> lock(callMutex);
    calls.push_back(line);
    return 1;
}

}  // namespace

// C linkage keeps the plain function names, so they can be looked up by name, and the visibility
// attribute exports them even in a build that hides symbols by default.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Hands the record over and starts a new one. The swap moves whatever the caller's vector held
// into the record, so the clear is needed to keep it out of the next result.
FAKE_EXPORT void fakeCameraTakeCalls(std::vector<std::string>* out)
{
    std::lock_guard<std::mutex> lock(callMutex);
    out->swap(calls);
    calls.clear();
}

#if !defined(FAKE_2010_FORM)
// Only the count is filled in; the other two outputs stay untouched.
FAKE_EXPORT int CameraGetMultiCameraNumber(std::uint8_t* count, std::uint8_t*, std::uint8_t*)
{
    *count = 1;
    return 1;
}

// The frame callback is dropped, so this form has no way to deliver a frame. Resolution and camera
// number are recorded, as in "CameraInit(1,1)".
FAKE_EXPORT int CameraInit(int (*)(unsigned char*), int resolution, void*, int cameraNumber, void*)
{
    return record("CameraInit", resolution, cameraNumber);
}

// Accepts every speed, unlike the 2010 form below.
FAKE_EXPORT int CameraSetFrameSpeed(int v) { return record("CameraSetFrameSpeed", v); }
#else
using StagedCallback = int (*)(unsigned char* frame, int stage);
// Guarded by callMutex.
static StagedCallback frameCallback = nullptr;
// Non-zero means high bit depth, which blocks super speed and doubles the size of raw stills.
static int dataWide = 0;
static int frameSpeed = 0;
static int initsBeforeFailure = -1;  // CameraInit calls that succeed before one fails; -1: none fails

// With 2 the next two CameraInit calls succeed and the third fails; 0 fails the very next one and
// -1 turns failing off.
FAKE_EXPORT void fakeCameraFailInitAfter(int successes)
{
    std::lock_guard<std::mutex> lock(callMutex);
    initsBeforeFailure = successes;
}

FAKE_EXPORT void fakeCameraSetDataWide(int wide)
{
    std::lock_guard<std::mutex> lock(callMutex);
    dataWide = wide;
}

// Calls the callback the camera was opened with, as the library's thread would.
FAKE_EXPORT int fakeCameraDeliver(unsigned char* frame, int stage)
{
    StagedCallback callback = nullptr;
    {
        // Only the copy is made under the lock. The callback runs after its release, since it may
        // call library functions that take the same mutex.
        std::lock_guard<std::mutex> lock(callMutex);
        callback = frameCallback;
    }
    // Gives 0 when no CameraInit has succeeded yet, otherwise whatever the callback returns.
    return callback ? callback(frame, stage) : 0;
}

// The call is recorded before the lock is taken, because record locks the same mutex, and so
// failed attempts show up in the record too.
FAKE_EXPORT int CameraInit(StagedCallback callback, int resolution, void*, void*)
{
    record("CameraInit", resolution);
    std::lock_guard<std::mutex> lock(callMutex);
    // The failure happens once: the counter returns to -1, so a retry succeeds. The earlier
    // callback is kept.
    if (initsBeforeFailure == 0) {
        initsBeforeFailure = -1;
        return -1;
    }
    if (initsBeforeFailure > 0)
        --initsBeforeFailure;
    frameCallback = callback;
    return 1;
}

FAKE_EXPORT int CameraGetDataWide(int* wide)
{
    std::lock_guard<std::mutex> lock(callMutex);
    *wide = dataWide;
    return 1;
}

FAKE_EXPORT int CameraGetFrameSpeed(std::uint8_t* speed)
{
    std::lock_guard<std::mutex> lock(callMutex);
    *speed = static_cast<std::uint8_t>(frameSpeed);
    return 1;
}

// Super speed is refused at high bit depth, as the 2010 build does.
FAKE_EXPORT int CameraSetFrameSpeed(int speed)
{
    record("CameraSetFrameSpeed", speed);
    std::lock_guard<std::mutex> lock(callMutex);
    // A refused speed is still in the record, but frameSpeed keeps its old value, so
    // CameraGetFrameSpeed reports the speed really in use.
    if (speed == 2 && dataWide != 0)
        return -4;
    frameSpeed = speed;
    return 1;
}

// A still: the raw file holds one sample a pixel (two at high bit depth); the bitmap is a
// grey picture.
static int writeCapture(const char* base, int flags)
{
    // Bit 4 of the flags selects the raw file, and any other combination gives a bitmap. The
    // suffix is added here, so the caller passes a path without one.
    const bool raw = flags & 4;
    std::FILE* file = std::fopen((std::string(base) + (raw ? ".RAW" : ".bmp")).c_str(), "wb");
    if (!file)
        return 0;
    std::vector<unsigned char> bytes;
    if (raw) {
        std::lock_guard<std::mutex> lock(callMutex);
        // A 4 x 2 picture would take 8 bytes, or 16 at high bit depth. The lock is needed for
        // dataWide.
        bytes.assign(static_cast<size_t>(kWidth) * kHeight * (dataWide ? 2 : 1), 0x80);
    } else {
        // Three bytes a pixel without padding between rows, which fits the bitmap format only for
        // widths divisible by 4.
        const std::uint32_t pixelBytes = static_cast<std::uint32_t>(kWidth) * kHeight * 3;
        // Thirteen 32-bit words, 52 bytes, follow the two letters and complete the 54-byte header.
        // The seventh word packs two 16-bit fields: one plane in the low half and 24 bits a pixel
        // in the high half, which relies on little-endian order.
        const std::uint32_t header[] = {pixelBytes + 54, 0, 54, 40, static_cast<std::uint32_t>(kWidth),
                                        static_cast<std::uint32_t>(kHeight), 1 | (24 << 16), 0, 0, 0, 0, 0, 0};
        bytes.assign(54 + pixelBytes, 0x80);
        bytes[0] = 'B';
        bytes[1] = 'M';
        // Copied as bytes because the words start at offset 2, which is not aligned for 32-bit
        // access.
        std::memcpy(bytes.data() + 2, header, sizeof(header));
    }
    // A short write counts as failure, but the file is closed either way.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return written ? 1 : 0;
}

#if defined(FAKE_OMBR)
FAKE_EXPORT int CameraCaptureFile(const char* base, int flags)
{
    record("CameraCaptureFile", flags);
    return writeCapture(base, flags);
}
#else
// The quality is recorded for the tests and has no effect on the file.
FAKE_EXPORT int CameraCaptureFile(const char* base, int flags, int quality)
{
    record("CameraCaptureFile", flags, quality);
    return writeCapture(base, flags);
}
#endif
#endif

// Reports that no white balance is pending, so a caller that waits for the end finds it at the
// first query.
FAKE_EXPORT int CameraGetAWBState(int* pending)
{
    *pending = 0;
    return 1;
}

FAKE_EXPORT int CameraLoadDefault() { return record("CameraLoadDefault"); }
FAKE_EXPORT int CameraPlay() { return record("CameraPlay"); }
FAKE_EXPORT int CameraStop() { return record("CameraStop"); }
FAKE_EXPORT int CameraUnInit() { return record("CameraUnInit"); }
// Any non-zero message is recorded as 1, so the tests do not depend on the number the caller
// picked.
FAKE_EXPORT int CameraSetVideoMessage(int message) { return record("CameraSetVideoMessage", message != 0); }

// Like the other getters it is not recorded, so queries never show up in the call lists the tests
// compare.
FAKE_EXPORT int CameraGetImageSize(int* width, int* height)
{
    *width = kWidth;
    *height = kHeight;
    return 1;
}

FAKE_EXPORT int CameraGetRowTime(std::uint32_t* microseconds)
{
    *microseconds = kRowMicroseconds;
    return 1;
}

FAKE_EXPORT int CameraGetMaxExposureTime(std::uint16_t* rows)
{
    *rows = kMaxExposureRows;
    return 1;
}

FAKE_EXPORT int CameraGetExposureTime(int* rows)
{
    std::lock_guard<std::mutex> lock(callMutex);
    *rows = exposureRows;
    return 1;
}

FAKE_EXPORT int CameraGetAnalogGain(std::uint16_t* gain)
{
    std::lock_guard<std::mutex> lock(callMutex);
    *gain = analogGain;
    return 1;
}

// Fixed values, not those given to CameraSetGain, so a test can tell gains read back from gains it
// set itself.
FAKE_EXPORT int CameraGetGain(int* red, int* green, int* blue)
{
    *red = kFakeGains[0];
    *green = kFakeGains[1];
    *blue = kFakeGains[2];
    return 1;
}

// The inner block releases the lock before record takes it again; without it the call would
// deadlock.
FAKE_EXPORT int CameraSetExposureTime(int rows)
{
    {
        std::lock_guard<std::mutex> lock(callMutex);
        exposureRows = rows;
    }
    return record("CameraSetExposureTime", rows);
}

FAKE_EXPORT int CameraSetAnalogGain(int gain)
{
    {
        std::lock_guard<std::mutex> lock(callMutex);
        // The stored gain is cut to 16 bits, while the record shows the full number passed in.
        analogGain = static_cast<std::uint16_t>(gain);
    }
    return record("CameraSetAnalogGain", gain);
}

// From here on the setters only record their arguments: no value is kept and no range is checked.
FAKE_EXPORT int CameraSetROI(int x, int y, int w, int h) { return record("CameraSetROI", x, y, w, h); }
FAKE_EXPORT int CameraSetWBWindow(int x, int y, int w, int h) { return record("CameraSetWBWindow", x, y, w, h); }
FAKE_EXPORT int CameraSetGain(int r, int g, int b) { return record("CameraSetGain", r, g, b); }
// The axis comes first: the horizontal flip is recorded as (0,1) and the vertical one as (1,1).
FAKE_EXPORT int CameraSetMirror(int axis, int on) { return record("CameraSetMirror", axis, on); }
FAKE_EXPORT int CameraSetAeState(int v) { return record("CameraSetAeState", v); }
FAKE_EXPORT int CameraSetAeTarget(int v) { return record("CameraSetAeTarget", v); }
FAKE_EXPORT int CameraSetGamma(int v) { return record("CameraSetGamma", v); }
FAKE_EXPORT int CameraSetContrast(int v) { return record("CameraSetContrast", v); }
FAKE_EXPORT int CameraSetSaturation(int v) { return record("CameraSetSaturation", v); }
FAKE_EXPORT int CameraSetColorEnhancement(int v) { return record("CameraSetColorEnhancement", v); }
FAKE_EXPORT int CameraSetMonochrome(int v) { return record("CameraSetMonochrome", v); }
FAKE_EXPORT int CameraSetLightFrquency(int v) { return record("CameraSetLightFrquency", v); }
FAKE_EXPORT int CameraSetB2RGBMode(int v) { return record("CameraSetB2RGBMode", v); }
FAKE_EXPORT int CameraSetAWBState(int v) { return record("CameraSetAWBState", v); }

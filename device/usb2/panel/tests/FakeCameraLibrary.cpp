// A stand-in for a USB2 camera library that records every call the panel and the device
// object make. It reports one camera, opens it at once and never delivers a frame.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "FakeCameraLibrary.h"

namespace {

std::mutex callMutex;  // guards calls and the values below
std::vector<std::string> calls;
int exposureRows = 200;
std::uint16_t analogGain = 300;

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

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void fakeCameraTakeCalls(std::vector<std::string>* out)
{
    std::lock_guard<std::mutex> lock(callMutex);
    out->swap(calls);
    calls.clear();
}

FAKE_EXPORT int CameraGetMultiCameraNumber(std::uint8_t* count, std::uint8_t*, std::uint8_t*)
{
    *count = 1;
    return 1;
}

FAKE_EXPORT int CameraInit(int (*)(unsigned char*), int resolution, void*, int cameraNumber, void*)
{
    return record("CameraInit", resolution, cameraNumber);
}

FAKE_EXPORT int CameraLoadDefault() { return record("CameraLoadDefault"); }
FAKE_EXPORT int CameraPlay() { return record("CameraPlay"); }
FAKE_EXPORT int CameraStop() { return record("CameraStop"); }
FAKE_EXPORT int CameraUnInit() { return record("CameraUnInit"); }
FAKE_EXPORT int CameraSetVideoMessage(int message) { return record("CameraSetVideoMessage", message != 0); }

FAKE_EXPORT int CameraGetImageSize(int* width, int* height)
{
    *width = kFakeFrameWidth;
    *height = kFakeFrameHeight;
    return 1;
}

FAKE_EXPORT int CameraGetRowTime(std::uint32_t* microseconds)
{
    *microseconds = kFakeRowMicroseconds;
    return 1;
}

FAKE_EXPORT int CameraGetMaxExposureTime(std::uint16_t* rows)
{
    *rows = kFakeMaxExposureRows;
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

FAKE_EXPORT int CameraGetGain(int* red, int* green, int* blue)
{
    *red = kFakeGains[0];
    *green = kFakeGains[1];
    *blue = kFakeGains[2];
    return 1;
}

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
        analogGain = static_cast<std::uint16_t>(gain);
    }
    return record("CameraSetAnalogGain", gain);
}

FAKE_EXPORT int CameraSetROI(int x, int y, int w, int h) { return record("CameraSetROI", x, y, w, h); }
FAKE_EXPORT int CameraSetWBWindow(int x, int y, int w, int h) { return record("CameraSetWBWindow", x, y, w, h); }
FAKE_EXPORT int CameraSetGain(int r, int g, int b) { return record("CameraSetGain", r, g, b); }
FAKE_EXPORT int CameraSetMirror(int axis, int on) { return record("CameraSetMirror", axis, on); }
FAKE_EXPORT int CameraSetFrameSpeed(int v) { return record("CameraSetFrameSpeed", v); }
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

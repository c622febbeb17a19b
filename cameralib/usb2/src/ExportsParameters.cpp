#include "Library.h"

#include <platform/Clock.h>

using tqvorere::CommUsb;
using tqvorere::Library;

namespace {

// Runs `body` on the camera; 0 without one.
template <typename Body>
int withCamera(Body body)
{
    CommUsb* camera = Library::instance().camera();
    return camera ? body(*camera) : 0;
}


}  // namespace

TQVORERE_API int CameraSetAeState(int on)
{
    return withCamera([&](CommUsb& c) { c.autoExposure = on; return 1; });
}

TQVORERE_API int CameraGetAeState(int* on)
{
    return withCamera([&](CommUsb& c) { if (on) *on = c.autoExposure; return 1; });
}

TQVORERE_API int CameraSetAeTarget(int target)
{
    return withCamera([&](CommUsb& c) { c.aeTarget = target & 0xFF; return 1; });
}

TQVORERE_API int CameraGetAeTarget(unsigned char* target)
{
    return withCamera([&](CommUsb& c) { if (target) *target = static_cast<unsigned char>(c.aeTarget); return 1; });
}

TQVORERE_API int CameraSetAWBState(int on)
{
    return withCamera([&](CommUsb& c) {
        c.whiteBalanceRequest = on;
        platform::sleepMs(200);
        return 1;
    });
}

TQVORERE_API int CameraGetAWBState(int* on)
{
    return withCamera([&](CommUsb& c) { if (on) *on = c.whiteBalanceRequest; return 1; });
}

TQVORERE_API int CameraSetExposureTime(int rows)
{
    return withCamera([&](CommUsb& c) { c.setExposureRows(rows); return 1; });
}

TQVORERE_API int CameraGetExposureTime(int* rows)
{
    return withCamera([&](CommUsb& c) { if (rows) *rows = c.exposureRows; return 1; });
}

TQVORERE_API int CameraGetMaxExposureTime(uint16_t* rows)
{
    return withCamera([&](CommUsb& c) { if (rows) *rows = static_cast<uint16_t>(c.maxExposureRows); return 1; });
}

TQVORERE_API int CameraSetAnalogGain(int gain)
{
    return withCamera([&](CommUsb& c) { c.setAnalogGain(gain); return 1; });
}

TQVORERE_API int CameraGetAnalogGain(uint16_t* gain)
{
    return withCamera([&](CommUsb& c) { if (gain) *gain = static_cast<uint16_t>(c.analogGain); return 1; });
}

TQVORERE_API int CameraSetGain(int red, int green, int blue)
{
    return withCamera([&](CommUsb& c) {
        c.gainRed = red & 0xFFFF;
        c.gainGreen = green & 0xFFFF;
        c.gainBlue = blue & 0xFFFF;
        return 1;
    });
}

TQVORERE_API int CameraGetGain(int* red, int* green, int* blue)
{
    return withCamera([&](CommUsb& c) {
        if (red) *red = c.gainRed;
        if (green) *green = c.gainGreen;
        if (blue) *blue = c.gainBlue;
        return 1;
    });
}

TQVORERE_API int CameraSetGamma(int gamma)
{
    return withCamera([&](CommUsb& c) { c.gamma = gamma & 0xFF; c.rebuildToneTable(); return 1; });
}

TQVORERE_API int CameraGetGamma(unsigned char* gamma)
{
    return withCamera([&](CommUsb& c) { if (gamma) *gamma = static_cast<unsigned char>(c.gamma); return 1; });
}

TQVORERE_API int CameraSetContrast(int contrast)
{
    return withCamera([&](CommUsb& c) { c.contrast = contrast & 0xFF; c.rebuildToneTable(); return 1; });
}

TQVORERE_API int CameraGetContrast(unsigned char* contrast)
{
    return withCamera([&](CommUsb& c) { if (contrast) *contrast = static_cast<unsigned char>(c.contrast); return 1; });
}

TQVORERE_API int CameraSetSaturation(int saturation)
{
    return withCamera([&](CommUsb& c) { c.saturation = saturation & 0xFF; return 1; });
}

TQVORERE_API int CameraGetSaturation(unsigned char* saturation)
{
    return withCamera([&](CommUsb& c) { if (saturation) *saturation = static_cast<unsigned char>(c.saturation); return 1; });
}

TQVORERE_API int CameraSetColorEnhancement(int on)
{
    return withCamera([&](CommUsb& c) { c.colourEnhancement = on; return 1; });
}

TQVORERE_API int CameraGetColorEnhancement(int* on)
{
    return withCamera([&](CommUsb& c) { if (on) *on = c.colourEnhancement; return 1; });
}

TQVORERE_API int CameraSetMonochrome(int on)
{
    return withCamera([&](CommUsb& c) { c.monochrome = on; return -4; });
}

TQVORERE_API int CameraGetMonochrome(int* on)
{
    return withCamera([&](CommUsb& c) { if (on) *on = c.monochrome; return -4; });
}

TQVORERE_API int CameraSetMirror(int axis, int on)
{
    return withCamera([&](CommUsb& c) {
        if (axis == 0)
            c.horizontalFlip = on;
        else if (axis == 1)
            c.verticalFlip = on;
        else
            return -4;
        return 1;
    });
}

TQVORERE_API int CameraGetMirror(int axis, int* on)
{
    return withCamera([&](CommUsb& c) {
        if (axis != 0 && axis != 1)
            return -4;
        if (on)
            *on = axis == 0 ? c.horizontalFlip : c.verticalFlip;
        return 1;
    });
}

TQVORERE_API int CameraSetFrameSpeed(int speed)
{
    return withCamera([&](CommUsb& c) { c.setFrameSpeed(speed); return 1; });
}

TQVORERE_API int CameraGetFrameSpeed(unsigned char* speed)
{
    return withCamera([&](CommUsb& c) { if (speed) *speed = static_cast<unsigned char>(c.frameSpeed); return 1; });
}

TQVORERE_API int CameraSetLightFrquency(int frequency)
{
    return withCamera([&](CommUsb& c) { c.lightFrequency = frequency & 0xFF; c.computeRowTiming(); return 1; });
}

TQVORERE_API int CameraGetLightFrquency(unsigned char* frequency)
{
    return withCamera([&](CommUsb& c) { if (frequency) *frequency = static_cast<unsigned char>(c.lightFrequency); return 1; });
}

TQVORERE_API int CameraSetB2RGBMode(int method)
{
    return withCamera([&](CommUsb& c) { c.demosaicMethod = method & 0xFF; return 1; });
}

TQVORERE_API int CameraGetB2RGBMode(unsigned char* method)
{
    return withCamera([&](CommUsb& c) { if (method) *method = static_cast<unsigned char>(c.demosaicMethod); return 1; });
}

TQVORERE_API int CameraGetRowTime(int* microseconds)
{
    return withCamera([&](CommUsb& c) { if (microseconds) *microseconds = c.rowTime; return 1; });
}

TQVORERE_API int CameraSaveParameter(int team)
{
    return withCamera([&](CommUsb& c) { return c.saveTeam(team); });
}

TQVORERE_API int CameraReadParameter(int team)
{
    return withCamera([&](CommUsb& c) { return c.readTeam(team); });
}

TQVORERE_API int CameraGetCurrentParameterTeam(unsigned char* team)
{
    return withCamera([&](CommUsb& c) { if (team) *team = static_cast<unsigned char>(c.currentTeam); return 1; });
}

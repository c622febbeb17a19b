/*
 * Reads and writes the picture settings of the initialised camera. Every call passes through
 * withCamera, so it runs under the slot lock and answers CAMERA_REFUSED when there is no camera.
 * Simple setters store a field; those with derived data or device work behind them call a method
 * of the camera. Getters skip a null output pointer and return the same code as otherwise.
 * CameraSaveParameter and CameraReadParameter keep and fetch the settings as numbered teams.
 */
#include "ExportCall.h"

#include <platform/Clock.h>

using tqvorere::CommUsb;
using tqvorere::withCamera;

namespace {

// The camera takes this long to settle after a white-balance request.
constexpr uint32_t kWhiteBalanceSettleMs = 200;

}  // namespace

TQVORERE_API int CameraSetAeState(int on)
{
    // Kept as given, not reduced to 0 or 1; CameraISP treats any nonzero value as on.
    return withCamera("CameraSetAeState", [&](CommUsb& c) { c.autoExposure = on; return CAMERA_OK; });
}

TQVORERE_API int CameraGetAeState(int* on)
{
    return withCamera("CameraGetAeState", [&](CommUsb& c) { if (on) *on = c.autoExposure; return CAMERA_OK; });
}

TQVORERE_API int CameraSetAeTarget(int target)
{
    // Only the low byte is kept, so it fits the byte the getter returns: 300 is stored as 44 and
    // -1 as 255. Gamma, contrast, saturation, light frequency and demosaic method are masked the
    // same way.
    return withCamera("CameraSetAeTarget", [&](CommUsb& c) { c.aeTarget = target & 0xFF; return CAMERA_OK; });
}

TQVORERE_API int CameraGetAeTarget(unsigned char* target)
{
    return withCamera("CameraGetAeTarget", [&](CommUsb& c) { if (target) *target = static_cast<unsigned char>(c.aeTarget); return CAMERA_OK; });
}

TQVORERE_API int CameraSetAWBState(int on)
{
    // The call blocks for the settling time whether the request is on or off, but returns at once
    // when there is no camera.
    const int result = withCamera("CameraSetAWBState", [&](CommUsb& c) {
        c.whiteBalanceRequest = on;
        return CAMERA_OK;
    });
    // Outside the slot lock, so that the frames go on meanwhile.
    if (result == CAMERA_OK)
        platform::sleepMs(kWhiteBalanceSettleMs);
    return result;
}

TQVORERE_API int CameraGetAWBState(int* on)
{
    return withCamera("CameraGetAWBState", [&](CommUsb& c) { if (on) *on = c.whiteBalanceRequest; return CAMERA_OK; });
}

TQVORERE_API int CameraSetExposureTime(int rows)
{
    // The camera applies the rows through its own method instead of having the field written here;
    // the getter reports what it then holds.
    return withCamera("CameraSetExposureTime", [&](CommUsb& c) { c.setExposureRows(rows); return CAMERA_OK; });
}

TQVORERE_API int CameraGetExposureTime(int* rows)
{
    return withCamera("CameraGetExposureTime", [&](CommUsb& c) { if (rows) *rows = c.exposureRows; return CAMERA_OK; });
}

TQVORERE_API int CameraGetMaxExposureTime(uint16_t* rows)
{
    return withCamera("CameraGetMaxExposureTime", [&](CommUsb& c) { if (rows) *rows = static_cast<uint16_t>(c.maxExposureRows); return CAMERA_OK; });
}

TQVORERE_API int CameraSetAnalogGain(int gain)
{
    return withCamera("CameraSetAnalogGain", [&](CommUsb& c) { c.setAnalogGain(gain); return CAMERA_OK; });
}

TQVORERE_API int CameraGetAnalogGain(uint16_t* gain)
{
    return withCamera("CameraGetAnalogGain", [&](CommUsb& c) { if (gain) *gain = static_cast<uint16_t>(c.analogGain); return CAMERA_OK; });
}

TQVORERE_API int CameraSetGain(int red, int green, int blue)
{
    // The three gains change under one hold of the slot lock, so CameraGetGain never sees a mix of
    // old and new. Each keeps its low 16 bits; -1 becomes 65535.
    return withCamera("CameraSetGain", [&](CommUsb& c) {
        c.gainRed = red & 0xFFFF;
        c.gainGreen = green & 0xFFFF;
        c.gainBlue = blue & 0xFFFF;
        return CAMERA_OK;
    });
}

TQVORERE_API int CameraGetGain(int* red, int* green, int* blue)
{
    return withCamera("CameraGetGain", [&](CommUsb& c) {
        if (red) *red = c.gainRed;
        if (green) *green = c.gainGreen;
        if (blue) *blue = c.gainBlue;
        return CAMERA_OK;
    });
}

TQVORERE_API int CameraSetGamma(int gamma)
{
    // The tone table depends on gamma and contrast, so both setters store the value first and then
    // rebuild; without the rebuild the table would still reflect the old value.
    return withCamera("CameraSetGamma", [&](CommUsb& c) { c.gamma = gamma & 0xFF; c.rebuildToneTable(); return CAMERA_OK; });
}

TQVORERE_API int CameraGetGamma(unsigned char* gamma)
{
    return withCamera("CameraGetGamma", [&](CommUsb& c) { if (gamma) *gamma = static_cast<unsigned char>(c.gamma); return CAMERA_OK; });
}

TQVORERE_API int CameraSetContrast(int contrast)
{
    return withCamera("CameraSetContrast", [&](CommUsb& c) { c.contrast = contrast & 0xFF; c.rebuildToneTable(); return CAMERA_OK; });
}

TQVORERE_API int CameraGetContrast(unsigned char* contrast)
{
    return withCamera("CameraGetContrast", [&](CommUsb& c) { if (contrast) *contrast = static_cast<unsigned char>(c.contrast); return CAMERA_OK; });
}

TQVORERE_API int CameraSetSaturation(int saturation)
{
    return withCamera("CameraSetSaturation", [&](CommUsb& c) { c.saturation = saturation & 0xFF; return CAMERA_OK; });
}

TQVORERE_API int CameraGetSaturation(unsigned char* saturation)
{
    return withCamera("CameraGetSaturation", [&](CommUsb& c) { if (saturation) *saturation = static_cast<unsigned char>(c.saturation); return CAMERA_OK; });
}

TQVORERE_API int CameraSetColorEnhancement(int on)
{
    return withCamera("CameraSetColorEnhancement", [&](CommUsb& c) { c.colourEnhancement = on; return CAMERA_OK; });
}

TQVORERE_API int CameraGetColorEnhancement(int* on)
{
    return withCamera("CameraGetColorEnhancement", [&](CommUsb& c) { if (on) *on = c.colourEnhancement; return CAMERA_OK; });
}

TQVORERE_API int CameraSetMonochrome(int on)
{
    // The value is stored and can be read back, yet both monochrome calls answer
    // CAMERA_NOT_SUPPORTED, so that code does not mean that nothing was written.
    return withCamera("CameraSetMonochrome", [&](CommUsb& c) { c.monochrome = on; return CAMERA_NOT_SUPPORTED; });
}

TQVORERE_API int CameraGetMonochrome(int* on)
{
    return withCamera("CameraGetMonochrome", [&](CommUsb& c) { if (on) *on = c.monochrome; return CAMERA_NOT_SUPPORTED; });
}

TQVORERE_API int CameraSetMirror(int axis, int on)
{
    return withCamera("CameraSetMirror", [&](CommUsb& c) {
        // Axis 0 is horizontal and 1 vertical; any other axis leaves both flags as they were.
        if (axis == 0)
            c.horizontalFlip = on;
        else if (axis == 1)
            c.verticalFlip = on;
        else
            return CAMERA_NOT_SUPPORTED;
        return CAMERA_OK;
    });
}

TQVORERE_API int CameraGetMirror(int axis, int* on)
{
    return withCamera("CameraGetMirror", [&](CommUsb& c) {
        // Checked before the output is touched, so *on keeps its value for an unknown axis.
        if (axis != 0 && axis != 1)
            return CAMERA_NOT_SUPPORTED;
        if (on)
            *on = axis == 0 ? c.horizontalFlip : c.verticalFlip;
        return CAMERA_OK;
    });
}

TQVORERE_API int CameraSetFrameSpeed(int speed)
{
    return withCamera("CameraSetFrameSpeed", [&](CommUsb& c) { c.setFrameSpeed(speed); return CAMERA_OK; });
}

TQVORERE_API int CameraGetFrameSpeed(unsigned char* speed)
{
    return withCamera("CameraGetFrameSpeed", [&](CommUsb& c) { if (speed) *speed = static_cast<unsigned char>(c.frameSpeed); return CAMERA_OK; });
}

TQVORERE_API int CameraSetLightFrquency(int frequency)
{
    // The new frequency is stored first so that the row timing is computed with it in place.
    // Clients link against the exported name, so its spelling has to stay.
    return withCamera("CameraSetLightFrquency", [&](CommUsb& c) { c.lightFrequency = frequency & 0xFF; c.computeRowTiming(); return CAMERA_OK; });
}

TQVORERE_API int CameraGetLightFrquency(unsigned char* frequency)
{
    return withCamera("CameraGetLightFrquency", [&](CommUsb& c) { if (frequency) *frequency = static_cast<unsigned char>(c.lightFrequency); return CAMERA_OK; });
}

TQVORERE_API int CameraSetB2RGBMode(int method)
{
    // The number is meant as a DemosaicMethod, 0 to 2, but its range is not checked here: 257 is
    // stored as 1, Adaptive, and 7 as 7.
    return withCamera("CameraSetB2RGBMode", [&](CommUsb& c) { c.demosaicMethod = method & 0xFF; return CAMERA_OK; });
}

TQVORERE_API int CameraGetB2RGBMode(unsigned char* method)
{
    return withCamera("CameraGetB2RGBMode", [&](CommUsb& c) { if (method) *method = static_cast<unsigned char>(c.demosaicMethod); return CAMERA_OK; });
}

TQVORERE_API int CameraGetRowTime(int* microseconds)
{
    return withCamera("CameraGetRowTime", [&](CommUsb& c) { if (microseconds) *microseconds = c.rowTime; return CAMERA_OK; });
}

TQVORERE_API int CameraSaveParameter(int team)
{
    // The answer is that of saveTeam, not a fixed CAMERA_OK. Releasing a camera, in CameraUnInit
    // or a new CameraInit, also saves the current team.
    return withCamera("CameraSaveParameter", [&](CommUsb& c) { return c.saveTeam(team); });
}

TQVORERE_API int CameraReadParameter(int team)
{
    return withCamera("CameraReadParameter", [&](CommUsb& c) { return c.readTeam(team); });
}

TQVORERE_API int CameraGetCurrentParameterTeam(unsigned char* team)
{
    // This is the team that CameraUnInit will save to.
    return withCamera("CameraGetCurrentParameterTeam", [&](CommUsb& c) { if (team) *team = static_cast<unsigned char>(c.currentTeam); return CAMERA_OK; });
}

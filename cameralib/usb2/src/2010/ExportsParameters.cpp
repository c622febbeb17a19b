/*
 * Reads and writes the camera's settings, which live as atomic integers in CamUsb so that the
 * streaming threads can read them while a client changes them. A setting that is only a stored
 * number goes through store and load; one that needs more, such as a rebuilt table or a call on
 * the camera, goes through onCamera. Changing the data width is different: it stops the stream and
 * so is a lifecycle call. Without a camera the answer is kRefused, 0 or -1, depending on the call.
 */
#include "Exports.h"

#include <atomic>

using tqvorere2010::CamUsb;
using tqvorere2010::Library;
using tqvorere2010::withCamera;

namespace {

// The pointer to member picks the setting, so one function serves the plain ones. The value is
// kept as given; a caller that wants a single byte masks it first.
template <typename Value>
int store(const char* name, std::atomic<int> CamUsb::*field, Value value)
{
    return withCamera(name, [&](CamUsb& cam) {
        (cam.*field) = static_cast<int>(value);
        return 1;
    });
}

// Out is the client's type and may be narrower than int: through std::uint8_t only the low 8 bits
// arrive, which is exact for settings stored with & 0xFF. Without a camera *out is not written.
template <typename Out>
int load(const char* name, std::atomic<int> CamUsb::*field, Out* out)
{
    return withCamera(name, [&](CamUsb& cam) {
        *out = static_cast<Out>((cam.*field).load());
        return 1;
    });
}

// Runs `action` on the camera: 1, or `absent` without a camera.
template <typename Action>
int onCamera(const char* name, Action action, int absent = 0)
{
    return withCamera(
        name,
        [&](CamUsb& cam) {
            action(cam);
            return 1;
        },
        absent);
}

// Guards the auto exposure pair, which answer 0 while no stream runs. A paused stream does not
// count as stopped.
bool stopped()
{
    return Library::instance().state() == tqvorere2010::kStopped;
}

}  // namespace

TQVORERE2010_API int CameraSetAeState(int on)
{
    if (stopped()) return 0;
    return store(__func__, &CamUsb::autoExposure, on);
}

TQVORERE2010_API int CameraGetAeState(int* on)
{
    if (stopped()) return 0;
    return load(__func__, &CamUsb::autoExposure, on);
}

TQVORERE2010_API int CameraSetAeTarget(int target) { return store(__func__, &CamUsb::aeTarget, target); }
TQVORERE2010_API int CameraGetAeTarget(std::uint8_t* target) { return load(__func__, &CamUsb::aeTarget, target); }
TQVORERE2010_API int CameraSetAWBState(int on) { return store(__func__, &CamUsb::whiteBalanceRequest, on); }
// Reads back the request field that the setter writes.
TQVORERE2010_API int CameraGetAWBState(int* on) { return load(__func__, &CamUsb::whiteBalanceRequest, on); }

TQVORERE2010_API int CameraSetExposureTime(int rows)
{
    return onCamera(__func__, [rows](CamUsb& cam) { cam.setExposure(rows); });
}

TQVORERE2010_API int CameraGetExposureTime(int* rows) { return load(__func__, &CamUsb::exposureRows, rows); }

TQVORERE2010_API int CameraGetMaxExposureTime(std::uint16_t* rows)
{
    // The limit belongs to the camera's readout mode and is handed out as 16 bits.
    return onCamera(__func__, [rows](CamUsb& cam) { *rows = static_cast<std::uint16_t>(cam.geometry.maxExposure); });
}

TQVORERE2010_API int CameraSetAnalogGain(int gain)
{
    return onCamera(__func__, [gain](CamUsb& cam) { cam.setAnalogGain(gain); });
}

TQVORERE2010_API int CameraGetAnalogGain(std::uint16_t* gain) { return load(__func__, &CamUsb::analogGain, gain); }

TQVORERE2010_API int CameraSetGain(int red, int green, int blue)
{
    return onCamera(__func__, [=](CamUsb& cam) {
        // All three gains are stored before the one rebuild, so the tables are made once, from the
        // complete new set.
        cam.gainRed = red;
        cam.gainGreen = green;
        cam.gainBlue = blue;
        cam.rebuildGainTables();
    });
}

TQVORERE2010_API int CameraGetGain(int* red, int* green, int* blue)
{
    return onCamera(__func__, [=](CamUsb& cam) {
        *red = cam.gainRed.load();
        *green = cam.gainGreen.load();
        *blue = cam.gainBlue.load();
    });
}

TQVORERE2010_API int CameraSetGamma(int gamma)
{
    return onCamera(__func__, [gamma](CamUsb& cam) {
        // Only the low byte is kept, so 300 becomes 44 and -1 becomes 255. The rebuild has to
        // follow the store, or the tone table would still belong to the old gamma.
        cam.gamma = gamma & 0xFF;
        cam.rebuildToneTable();
    });
}

TQVORERE2010_API int CameraGetGamma(std::uint8_t* gamma) { return load(__func__, &CamUsb::gamma, gamma); }

TQVORERE2010_API int CameraSetContrast(int contrast)
{
    return onCamera(__func__, [contrast](CamUsb& cam) {
        // Contrast and gamma share one tone table, hence the same rebuild after the store.
        cam.contrast = contrast & 0xFF;
        cam.rebuildToneTable();
    });
}

TQVORERE2010_API int CameraGetContrast(std::uint8_t* contrast) { return load(__func__, &CamUsb::contrast, contrast); }
TQVORERE2010_API int CameraSetSaturation(int saturation) { return store(__func__, &CamUsb::saturation, saturation & 0xFF); }
TQVORERE2010_API int CameraGetSaturation(std::uint8_t* saturation) { return load(__func__, &CamUsb::saturation, saturation); }
TQVORERE2010_API int CameraSetColorEnhancement(int on) { return store(__func__, &CamUsb::colourCorrection, on); }
TQVORERE2010_API int CameraGetColorEnhancement(int* on) { return load(__func__, &CamUsb::colourCorrection, on); }

TQVORERE2010_API int CameraSetFrameSpeed(int speed)
{
    return withCamera(__func__, [speed](CamUsb& cam) {
        // Top speed and wide data exclude each other: the speed is refused here while data is
        // wide, and CameraSetDataWide refuses the width at top speed. The cast makes both returns
        // int, as the lambda's deduced return type requires.
        if (speed == tqvorere2010::kMaxFrameSpeed && cam.wideData.load() != 0) return int(tqvorere2010::kNotSupported);
        cam.setFrameSpeed(speed);
        return 1;
    });
}

TQVORERE2010_API int CameraGetFrameSpeed(std::uint8_t* speed) { return load(__func__, &CamUsb::frameSpeed, speed); }

// The frame size changes: the threads stop around the change, so that no frame is read at
// one size and processed at the other. A lifecycle call.
TQVORERE2010_API int CameraSetDataWide(int wide)
{
    return tqvorere2010::lifecycleCall(__func__, [wide](Library& library) {
        CamUsb* cam = library.camera();
        if (cam == nullptr) return -1;
        if (wide == 1 && cam->frameSpeed.load() == tqvorere2010::kMaxFrameSpeed) return int(tqvorere2010::kNotSupported);
        // Read before stop(), which sets the state to kStopped and would lose what has to be
        // restored.
        const int state = library.state();
        library.stop();
        cam->applyDataWidth(wide);
        if (state != tqvorere2010::kStopped) library.play();
        // play() from kStopped starts streaming, so a paused stream goes from kPaused through
        // kStopped and kStreaming back to kPaused.
        if (state == tqvorere2010::kPaused) library.pause();
        return 1;
    });
}

// Passes its own -1 for a missing camera, which is why it does not use load.
TQVORERE2010_API int CameraGetDataWide(int* wide)
{
    return withCamera(
        __func__,
        [wide](CamUsb& cam) {
            *wide = cam.wideData.load();
            return 1;
        },
        -1);
}

TQVORERE2010_API int CameraSetDataSel(int select) { return store(__func__, &CamUsb::dataSelect, select & 0xFF); }
TQVORERE2010_API int CameraGetDataSel(std::uint8_t* select) { return load(__func__, &CamUsb::dataSelect, select); }
TQVORERE2010_API int CameraSetMonochrome(int on) { return store(__func__, &CamUsb::monochrome, on); }
TQVORERE2010_API int CameraGetMonochrome(int* on) { return load(__func__, &CamUsb::monochrome, on); }

TQVORERE2010_API int CameraSetMirror(int axis, int on)
{
    // Axis 0 is the horizontal flip and 1 the vertical; another axis is refused before a camera is
    // looked for.
    if (axis != 0 && axis != 1) return tqvorere2010::kNotSupported;
    return store(__func__, axis == 0 ? &CamUsb::horizontalFlip : &CamUsb::verticalFlip, on);
}

TQVORERE2010_API int CameraGetMirror(int axis, int* on)
{
    if (axis != 0 && axis != 1) return tqvorere2010::kNotSupported;
    return load(__func__, axis == 0 ? &CamUsb::horizontalFlip : &CamUsb::verticalFlip, on);
}

TQVORERE2010_API int CameraSetBlackLevel(int level)
{
    return onCamera(__func__, [level](CamUsb& cam) { cam.setBlackLevel(level); }, -1);
}

TQVORERE2010_API int CameraGetBlackLevel(std::uint8_t* level)
{
    return withCamera(
        __func__,
        [level](CamUsb& cam) {
            *level = static_cast<std::uint8_t>(cam.blackLevel.load());
            return 1;
        },
        -1);
}

TQVORERE2010_API int CameraSetLongExpPower(int on) { return store(__func__, &CamUsb::longExposurePower, on); }
TQVORERE2010_API int CameraGetLongExpPower(int* on) { return load(__func__, &CamUsb::longExposurePower, on); }

TQVORERE2010_API int CameraGetRowTime(int* microseconds)
{
    return onCamera(__func__, [microseconds](CamUsb& cam) { *microseconds = cam.rowTime(); }, -1);
}

TQVORERE2010_API int CameraSetWBWindow(int x, int y, int width, int height)
{
    return withCamera(__func__, [=](CamUsb& cam) {
        // A negative argument arrives as a large unsigned number, -1 as 4294967295. A window that
        // the camera object turns down gives 0.
        return cam.setWhiteBalanceWindow(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                         static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))
                   ? 1
                   : 0;
    });
}

// Only raises the request flag; the call has no argument to lower it again.
TQVORERE2010_API int CameraEnableDeadPixelCorrection() { return store(__func__, &CamUsb::deadPixelRequest, 1); }

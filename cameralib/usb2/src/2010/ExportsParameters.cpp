#include "Exports.h"
#include "Library.h"

#include <atomic>

using tqvorere2010::CamUsb;
using tqvorere2010::Library;

namespace {

CamUsb* camera()
{
    return Library::instance().camera();
}

template <typename Value>
int store(std::atomic<int> CamUsb::*field, Value value)
{
    CamUsb* cam = camera();
    if (cam == nullptr) return 0;
    (cam->*field) = static_cast<int>(value);
    return 1;
}

template <typename Out>
int load(std::atomic<int> CamUsb::*field, Out* out)
{
    CamUsb* cam = camera();
    if (cam == nullptr) return 0;
    *out = static_cast<Out>((cam->*field).load());
    return 1;
}

// Runs `action` on the camera: 1, or `absent` without a camera.
template <typename Action>
int onCamera(Action action, int absent = 0)
{
    CamUsb* cam = camera();
    if (cam == nullptr) return absent;
    action(*cam);
    return 1;
}

// Changes the frame size: the threads stop around the change, so no frame is read at one
// size and processed at the other.
int applyDataWidth(CamUsb& cam, int wide)
{
    Library& library = Library::instance();
    std::lock_guard<std::recursive_mutex> lock(library.lifecycleMutex);
    const int state = library.state();
    library.stop();
    cam.applyDataWidth(wide);
    if (state != tqvorere2010::kStopped) library.play();
    if (state == tqvorere2010::kPaused) library.pause();
    return 1;
}

}  // namespace

TQVORERE2010_API int CameraSetAeState(int on)
{
    if (Library::instance().state() == tqvorere2010::kStopped) return 0;
    return store(&CamUsb::autoExposure, on);
}

TQVORERE2010_API int CameraGetAeState(int* on)
{
    if (Library::instance().state() == tqvorere2010::kStopped) return 0;
    return load(&CamUsb::autoExposure, on);
}

TQVORERE2010_API int CameraSetAeTarget(int target) { return store(&CamUsb::aeTarget, target); }
TQVORERE2010_API int CameraGetAeTarget(std::uint8_t* target) { return load(&CamUsb::aeTarget, target); }
TQVORERE2010_API int CameraSetAWBState(int on) { return store(&CamUsb::whiteBalanceRequest, on); }
TQVORERE2010_API int CameraGetAWBState(int* on) { return load(&CamUsb::whiteBalanceRequest, on); }

TQVORERE2010_API int CameraSetExposureTime(int rows)
{
    return onCamera([rows](CamUsb& cam) { cam.setExposure(rows); });
}

TQVORERE2010_API int CameraGetExposureTime(int* rows) { return load(&CamUsb::exposureRows, rows); }

TQVORERE2010_API int CameraGetMaxExposureTime(std::uint16_t* rows)
{
    return onCamera([rows](CamUsb& cam) { *rows = static_cast<std::uint16_t>(cam.geometry.maxExposure); });
}

TQVORERE2010_API int CameraSetAnalogGain(int gain)
{
    return onCamera([gain](CamUsb& cam) { cam.setAnalogGain(gain); });
}

TQVORERE2010_API int CameraGetAnalogGain(std::uint16_t* gain) { return load(&CamUsb::analogGain, gain); }

TQVORERE2010_API int CameraSetGain(int red, int green, int blue)
{
    return onCamera([=](CamUsb& cam) {
        cam.gainRed = red;
        cam.gainGreen = green;
        cam.gainBlue = blue;
        cam.rebuildGainTables();
    });
}

TQVORERE2010_API int CameraGetGain(int* red, int* green, int* blue)
{
    return onCamera([=](CamUsb& cam) {
        *red = cam.gainRed.load();
        *green = cam.gainGreen.load();
        *blue = cam.gainBlue.load();
    });
}

TQVORERE2010_API int CameraSetGamma(int gamma)
{
    return onCamera([gamma](CamUsb& cam) {
        cam.gamma = gamma & 0xFF;
        cam.rebuildToneTable();
    });
}

TQVORERE2010_API int CameraGetGamma(std::uint8_t* gamma) { return load(&CamUsb::gamma, gamma); }

TQVORERE2010_API int CameraSetContrast(int contrast)
{
    return onCamera([contrast](CamUsb& cam) {
        cam.contrast = contrast & 0xFF;
        cam.rebuildToneTable();
    });
}

TQVORERE2010_API int CameraGetContrast(std::uint8_t* contrast) { return load(&CamUsb::contrast, contrast); }
TQVORERE2010_API int CameraSetSaturation(int saturation) { return store(&CamUsb::saturation, saturation & 0xFF); }
TQVORERE2010_API int CameraGetSaturation(std::uint8_t* saturation) { return load(&CamUsb::saturation, saturation); }
TQVORERE2010_API int CameraSetColorEnhancement(int on) { return store(&CamUsb::colourCorrection, on); }
TQVORERE2010_API int CameraGetColorEnhancement(int* on) { return load(&CamUsb::colourCorrection, on); }

TQVORERE2010_API int CameraSetFrameSpeed(int speed)
{
    CamUsb* cam = camera();
    if (cam == nullptr) return 0;
    if (speed == tqvorere2010::kMaxFrameSpeed && cam->wideData.load() != 0) return tqvorere2010::kNotSupported;
    cam->setFrameSpeed(speed);
    return 1;
}

TQVORERE2010_API int CameraGetFrameSpeed(std::uint8_t* speed) { return load(&CamUsb::frameSpeed, speed); }

TQVORERE2010_API int CameraSetDataWide(int wide)
{
    CamUsb* cam = camera();
    if (cam == nullptr) return -1;
    if (wide == 1 && cam->frameSpeed.load() == tqvorere2010::kMaxFrameSpeed) return tqvorere2010::kNotSupported;
    return applyDataWidth(*cam, wide);
}

TQVORERE2010_API int CameraGetDataWide(int* wide)
{
    if (camera() == nullptr) return -1;
    return load(&CamUsb::wideData, wide);
}

TQVORERE2010_API int CameraSetDataSel(int select) { return store(&CamUsb::dataSelect, select & 0xFF); }
TQVORERE2010_API int CameraGetDataSel(std::uint8_t* select) { return load(&CamUsb::dataSelect, select); }
TQVORERE2010_API int CameraSetMonochrome(int on) { return store(&CamUsb::monochrome, on); }
TQVORERE2010_API int CameraGetMonochrome(int* on) { return load(&CamUsb::monochrome, on); }

TQVORERE2010_API int CameraSetMirror(int axis, int on)
{
    if (axis != 0 && axis != 1) return tqvorere2010::kNotSupported;
    return store(axis == 0 ? &CamUsb::horizontalFlip : &CamUsb::verticalFlip, on);
}

TQVORERE2010_API int CameraGetMirror(int axis, int* on)
{
    if (axis != 0 && axis != 1) return tqvorere2010::kNotSupported;
    return load(axis == 0 ? &CamUsb::horizontalFlip : &CamUsb::verticalFlip, on);
}

TQVORERE2010_API int CameraSetBlackLevel(int level)
{
    return onCamera([level](CamUsb& cam) { cam.setBlackLevel(level); }, -1);
}

TQVORERE2010_API int CameraGetBlackLevel(std::uint8_t* level)
{
    if (camera() == nullptr) return -1;
    return load(&CamUsb::blackLevel, level);
}

TQVORERE2010_API int CameraSetLongExpPower(int on) { return store(&CamUsb::longExposurePower, on); }
TQVORERE2010_API int CameraGetLongExpPower(int* on) { return load(&CamUsb::longExposurePower, on); }

TQVORERE2010_API int CameraGetRowTime(int* microseconds)
{
    return onCamera([microseconds](CamUsb& cam) { *microseconds = cam.rowTime(); }, -1);
}

TQVORERE2010_API int CameraSetWBWindow(int x, int y, int width, int height)
{
    CamUsb* cam = camera();
    if (cam == nullptr) return 0;
    return cam->setWhiteBalanceWindow(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                      static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))
               ? 1
               : 0;
}

TQVORERE2010_API int CameraEnableDeadPixelCorrection() { return store(&CamUsb::deadPixelRequest, 1); }

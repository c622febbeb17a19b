// The exported setters of geometry, readout, exposure and gain.

#include <algorithm>
#include <cmath>

#include <qCam/qCam.h>

#include "CameraTable.h"
#include "ExportCall.h"
#include "Setters.h"
#include "UsbAppliers.h"

using namespace qcam;

namespace {

// One day in milliseconds: 3600 * 1000 * 24 = 86,400,000.
constexpr double kMaxExposureMs = 3600.0 * 1000.0 * 24.0;

// Gates both setResolution and setBinning: a type that is not listed here keeps its output size
// and its binning.
bool acceptsResolution(qCamType type)
{
    return isFamily1(type) || isFamily2(type) || isFamily4(type) || isFamily5Or90600(type) || type == 0x30100 ||
           type == 0x60800 || type == 0x80500;
}

// The pixel area of the sensors whose windows the library programs.
FrameSize sensorArea(qCamType type)
{
    switch (type) {
    case 0x40100: case 0x40101: return {1280, 960};
    case 0x40110: return {1280, 1024};
    case 0x40300: return {2048, 1536};
    case 0x40500: case 0x40501: case 0x80500: return {2592, 1944};
    default: return {};
    }
}

// A size fits when its raw image and its finished frame fit the frame buffers and, where
// the library programs the sensor's window, the window lies on the sensor.
bool sizeFits(const Camera& camera, FrameSize size)
{
    const qCamType type = camera.type;
    if (size.width == 0 || size.height == 0) return false;
    const std::uint64_t limit = frameBufferSize(type);
    const FrameSize raw = rawImageSize(type, size, camera.mode);
    const std::uint32_t deepest = isMonochrome(type) ? 16 : (supportsDepth16(type) ? 48 : 24);
    if (paddedFrameBytes(size.width, size.height, deepest) > limit) return false;
    if (std::uint64_t{raw.width} * raw.height * 2 > limit) return false;
    const FrameSize area = sensorArea(type);
    const std::uint32_t b = camera.binY;
    return area.width == 0 || (size.width * b <= area.width && size.height * b <= area.height);
}

// Decides how raiseForReader gets a change noticed: these types have their reader woken, for the
// others the read of a live capture is aborted. A type in the wrong group is reached by the other
// means.
bool isLiveSetterType(qCamType type)
{
    return isFamily2(type) || isFamily4(type) || type == 0x60800 || type == 0x80500 || type == 0x80501;
}

// After exposure or gain was stored for a type that the reader programs.
void raiseForReader(Camera& camera, Flag& changed)
{
    changed = true;
    if (isLiveSetterType(camera.type))
        wakeReader(camera);
    else if (liveCapture(camera))
        abortRead(camera);
}

}  // namespace

namespace qcam::api {

// An unchanged mode returns at once, so a repeated call does not interrupt a capture. A new one is
// stored inside the function given to stopAndRestart, whose result becomes the return value. The
// exposure is flagged too, so that it is programmed again along with the mode.
uint8_t setMode(qCamHandle handle, uint8_t mode)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    if (camera->mode == mode) return 1;
    return stopAndRestart(*camera, [&] {
        camera->mode = mode;
        camera->modeChanged = true;
        camera->exposureChanged = true;
    });
}

// The tests run from cheap to costly: type, then equality with the present size, then the fit. The
// fit depends on the binning in force: with vertical binning 2 a 0x40100 camera takes at most 640
// by 480, since 640 * 2 = 1280 and 480 * 2 = 960 fill its sensor.
uint8_t setResolution(qCamHandle handle, uint32_t width, uint32_t height)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || !acceptsResolution(camera->type)) return 0;
    const FrameSize size{width, height};
    if (outputSize(*camera) == size) return 1;
    if (!sizeFits(*camera, size)) return 0;
    return stopAndRestart(*camera, [&] {
        const qCamType type = camera->type;
        camera->outputWidth = width;
        camera->outputHeight = height;
        camera->resolutionChanged = true;
        camera->exposureChanged = true;
        // Some types need more than window and exposure after a new size: 0x30100 has its gain set
        // again, 0x40100 and 0x40101 their traffic.
        if (type == 0x30100) camera->gainChanged = true;
        if (type == 0x40100 || type == 0x40101) camera->trafficChanged = true;
    });
}

// A change of binning also replaces the output size, so a client that wants its own size must call
// setResolution after setBinning, not before. Asking for the binning already in force returns
// early and leaves the size alone.
uint8_t setBinning(qCamHandle handle, uint8_t binX, uint8_t binY)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    const qCamType type = camera->type;
    if (!binningAccepted(type, binX, binY) || !acceptsResolution(type)) return 0;
    if (camera->binX == binX && camera->binY == binY) return 1;
    return stopAndRestart(*camera, [&] {
        // Starts from the present size, which therefore remains if defaultOutputSize leaves its
        // last argument as it is.
        FrameSize size = outputSize(*camera);
        defaultOutputSize(type, binX, binY, size);
        camera->binX = binX;
        camera->binY = binY;
        camera->outputWidth = size.width;
        camera->outputHeight = size.height;
        camera->binningChanged = true;
        camera->resolutionChanged = true;
        camera->exposureChanged = true;
        // The gain code of 0x40501 depends on the vertical binning, so the same gain needs other
        // register values now.
        if (type == 0x40501) camera->gainChanged = true;
    });
}

uint8_t setDepth(qCamHandle handle, uint8_t depth)
{
    Camera* camera = openCamera(handle);
    // Two separate tests: the value must be one of the two depth codes, and the camera's type must
    // accept it. A depth in bits, such as 8 or 16, fails the first.
    if (camera == nullptr || (depth != kDepth8 && depth != kDepth16) || !depthAccepted(camera->type, depth)) return 0;
    if (camera->depth == depth) return 1;
    return stopAndRestart(*camera, [&] {
        camera->depth = depth;
        camera->depthChanged = true;
        camera->exposureChanged = true;
    });
}

// Accepts the codes 10, 20 and 30 for any type. In contrast to mode, size, binning and depth, a
// new trigger mode does not flag the exposure.
uint8_t setTriggerMode(qCamHandle handle, uint8_t mode)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (mode != 10 && mode != 20 && mode != 30)) return 0;
    if (camera->triggerMode == mode) return 1;
    return stopAndRestart(*camera, [&] {
        camera->triggerMode = mode;
        camera->triggerChanged = true;
    });
}

// Changes the speed without the stop and restart that the geometry setters use: the fields are
// stored, the flags raised and the reader woken. Waking comes last, so that a woken reader finds
// the flags already up.
uint8_t setReadoutSpeed(qCamHandle handle, uint8_t speed)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (speed != 10 && speed != 20 && speed != 30)) return 0;
    if (camera->speed == speed) return 1;
    camera->speed = speed;
    camera->speedChanged = true;
    camera->exposureChanged = true;
    // The fine tuning of these types is flagged for another round after a speed change; the stored
    // values themselves stay the same.
    if (isFamily5Or90600(camera->type)) camera->fineTuneChanged = true;
    wakeReader(*camera);
    return 1;
}

// There is no test for an unchanged value, so even a repeated call raises the flags and interrupts
// a live capture.
uint8_t setUsbTraffic(qCamHandle handle, uint8_t traffic)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || traffic > 100) return 0;
    camera->traffic = traffic;
    camera->trafficChanged = true;
    camera->exposureChanged = true;
    // The flags must be up before the exposure and the read are broken off; otherwise the reader
    // could go on to its next frame without seeing the change.
    if (liveCapture(*camera)) {
        cancelExposure(*camera);
        abortRead(*camera);
    }
    return 1;
}

// Touches only the size that live frames are resized to. The sensor's window stays as it is, so no
// change flag is raised and a running capture goes on.
uint8_t setLiveFrameSize(qCamHandle handle, uint32_t width, uint32_t height)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    // Live frames are resized to this size in 24-bit colour.
    if (paddedFrameBytes(width, height, 24) > frameBufferSize(camera->type)) return 0;
    camera->liveWidth = width;
    camera->liveHeight = height;
    return 1;
}

// Takes one of three paths by type. Family 1 and 0x30100 are programmed from the calling thread;
// the rest get only a flag, which the reader acts on. The store has to come before the apply call
// or the flag in each path, since neither is given the new value as an argument.
uint8_t setExposure(qCamHandle handle, double milliseconds)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || !inRange(milliseconds, 0.0, kMaxExposureMs)) return 0;
    if (camera->exposure == milliseconds) return 1;
    const qCamType type = camera->type;
    const bool live = liveCapture(*camera);
    if (isFamily1(type)) {
        camera->exposure = milliseconds;
        applyFamily1Exposure(*camera);
        if (live) restartExposure(*camera);
    } else if (type == 0x30100) {
        // Must be read before the store below, because it is the old exposure that counts: going
        // from 5000 ms to 10 ms in a live capture restarts the exposure, so the long one is not
        // sat out, while going from 10 ms to 5000 ms does not.
        const bool wasLong = live && camera->exposure > 1000.0;
        camera->exposure = milliseconds;
        applyExposure30100(*camera);
        if (wasLong) restartExposure(*camera);
    } else {
        camera->exposure = milliseconds;
        // raiseForReader sets the flag first and then either wakes the reader or, during a live
        // capture of the other types, aborts the read under way.
        raiseForReader(*camera, camera->exposureChanged);
    }
    return 1;
}

double getExposure(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr ? camera->exposure.load() : 0.0;
}

// Splits by type as setExposure does. A gain above 100 is refused rather than clamped, and an
// unchanged one returns before any access to the camera.
uint8_t setGain(qCamHandle handle, uint8_t gain)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || gain > 100) return 0;
    if (camera->gain == gain) return 1;
    const qCamType type = camera->type;
    const bool live = liveCapture(*camera);
    camera->gain = gain;
    if (isFamily1(type)) {
        applyFamily1Gain(*camera);
        if (live) restartExposure(*camera);
    } else if (type == 0x30100) {
        applyGain30100(*camera);
        // The gain leaves the exposure as it is, so the present value can be tested here, with no
        // copy taken beforehand. At 1000 ms or less the running exposure is left to finish.
        if (live && camera->exposure > 1000.0) restartExposure(*camera);
    } else {
        raiseForReader(*camera, camera->gainChanged);
    }
    return 1;
}

uint8_t getGain(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    // 255 lies outside the gains that setGain accepts, so it cannot be mistaken for a real setting
    // as 0 could.
    return camera != nullptr ? camera->gain.load() : 255;
}

// Only stores the switch; the exposure and gain in force stay as they are at this point.
uint8_t setAutoExposure(qCamHandle handle, uint8_t on)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    camera->autoExposure = on != 0;
    return 1;
}

uint8_t setAeCompensation(qCamHandle handle, int32_t value)
{
    Camera* camera = openCamera(handle);
    // Five steps are accepted, -2 to 2; others are refused and the old value stays.
    if (camera == nullptr || value < -2 || value > 2) return 0;
    camera->aeCompensation = value;
    return 1;
}

uint8_t setAeRoi(qCamHandle handle, int32_t, int32_t, int32_t, int32_t)
{
    return openCamera(handle) != nullptr ? 1 : 0;
}

// Only type 0x40110 has this switch; others get 0. Any nonzero `on` counts as true, so 1 followed
// by 2 is no change. The setting is passed on through the resolution and exposure flags, as it has
// no flag of its own.
uint8_t setLineNoiseRmv(qCamHandle handle, uint8_t on)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || camera->type != 0x40110) return 0;
    if (camera->lineNoiseRemoval == (on != 0)) return 1;
    camera->lineNoiseRemoval = on != 0;
    camera->resolutionChanged = true;
    camera->exposureChanged = true;
    if (liveCapture(*camera)) {
        cancelExposure(*camera);
        abortRead(*camera);
    }
    return 1;
}

// For 0x40100 and 0x40101 only. It has its own change flag, so unlike the line noise switch it
// leaves resolution and exposure unflagged.
uint8_t setHighGainBoost(qCamHandle handle, uint8_t on)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (camera->type != 0x40100 && camera->type != 0x40101)) return 0;
    if (camera->highGainBoost == (on != 0)) return 1;
    camera->highGainBoost = on != 0;
    camera->highGainBoostChanged = true;
    if (liveCapture(*camera)) {
        cancelExposure(*camera);
        abortRead(*camera);
    }
    return 1;
}

// The number of values used depends on the type: 4 for families 1 and 2, 10 for the others handled
// below. A type that matches no branch stores nothing and still gets 1.
uint8_t setFinetune(qCamHandle handle, const uint8_t* values)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || values == nullptr) return 0;
    const qCamType type = camera->type;
    // Four leading bytes of 0xFF mean "keep what is stored". The branches below still apply or
    // flag the stored values, so such a call sends the present tuning again. The remaining six
    // bytes are not looked at for this.
    const bool keepStored = values[0] == 0xFF && values[1] == 0xFF && values[2] == 0xFF && values[3] == 0xFF;
    const auto store = [&](int count) {
        if (!keepStored)
            for (int i = 0; i < count; ++i) camera->fineTune[i] = values[i];
    };
    if (isFamily1(type)) {
        store(4);
        applyFamily1FineTune(*camera);
        if (liveCapture(*camera)) restartExposure(*camera);
    } else if (isFamily2(type)) {
        store(4);
        camera->fineTuneChanged = true;
        // Family 2 does not have its exposure cancelled or its read aborted here; clearing the
        // long exposure wait is the only step taken towards a running capture.
        if (liveCapture(*camera)) camera->longExposureWait = false;
    } else if (isFamily5Or90600(type) || type == 0x60800) {
        store(10);
        camera->fineTuneChanged = true;
        if (liveCapture(*camera)) {
            cancelExposure(*camera);
            abortRead(*camera);
        }
    } else if (isFamilyA(type)) {
        // Family A is only flagged: a live capture is neither cancelled nor aborted, so the frame
        // under way is not disturbed.
        store(10);
        camera->fineTuneChanged = true;
    }
    return 1;
}

// The compensation affects both the gain and the image tables, so all of them are marked, with
// colour left out for monochrome cameras. An unchanged value marks them again as well. The reader
// is not woken from here.
uint8_t setBaseGainCompensation(qCamHandle handle, uint8_t on)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    camera->baseGainCompensation = on != 0;
    camera->gainChanged = true;
    camera->tables.colourChanged = !isMonochrome(camera->type);
    camera->tables.toneAChanged = true;
    camera->tables.toneBChanged = true;
    return 1;
}

}  // namespace qcam::api

uint8_t qCamSetMode(qCamHandle handle, uint8_t mode)
{
    // A failure while the capture is stopped or restarted also ends in this 0, so it does not
    // prove that the old mode is still in force.
    return exportCall("qCamSetMode", uint8_t{0}, [&] { return api::setMode(handle, mode); });
}

uint8_t qCamSetResolution(qCamHandle handle, uint32_t width, uint32_t height)
{
    return exportCall("qCamSetResolution", uint8_t{0}, [&] { return api::setResolution(handle, width, height); });
}

uint8_t qCamSetBinning(qCamHandle handle, uint8_t binX, uint8_t binY)
{
    return exportCall("qCamSetBinning", uint8_t{0}, [&] { return api::setBinning(handle, binX, binY); });
}

uint8_t qCamSetDepth(qCamHandle handle, uint8_t depth)
{
    return exportCall("qCamSetDepth", uint8_t{0}, [&] { return api::setDepth(handle, depth); });
}

uint8_t qCamSetTriggerMode(qCamHandle handle, uint8_t mode)
{
    return exportCall("qCamSetTriggerMode", uint8_t{0}, [&] { return api::setTriggerMode(handle, mode); });
}

uint8_t qCamSetReadoutSpeed(qCamHandle handle, uint8_t speed)
{
    return exportCall("qCamSetReadoutSpeed", uint8_t{0}, [&] { return api::setReadoutSpeed(handle, speed); });
}

uint8_t qCamSetUsbTraffic(qCamHandle handle, uint8_t traffic)
{
    return exportCall("qCamSetUsbTraffic", uint8_t{0}, [&] { return api::setUsbTraffic(handle, traffic); });
}

uint8_t qCamSetLiveFrameSize(qCamHandle handle, uint32_t width, uint32_t height)
{
    return exportCall("qCamSetLiveFrameSize", uint8_t{0}, [&] { return api::setLiveFrameSize(handle, width, height); });
}

uint8_t qCamSetExposure(qCamHandle handle, double milliseconds)
{
    return exportCall("qCamSetExposure", uint8_t{0}, [&] { return api::setExposure(handle, milliseconds); });
}

double qCamGetExposure(qCamHandle handle)
{
    // The error value is written as a double so that it has the type the lambda returns. A result
    // of 0.0 can mean an error or a real setting, as setExposure's range starts at 0.0.
    return exportCall("qCamGetExposure", double{0.0}, [&] { return api::getExposure(handle); });
}

uint8_t qCamSetGain(qCamHandle handle, uint8_t gain)
{
    return exportCall("qCamSetGain", uint8_t{0}, [&] { return api::setGain(handle, gain); });
}

uint8_t qCamGetGain(qCamHandle handle)
{
    // A failure inside the call gives the same 255 as a null handle, which keeps 0 free for a real
    // gain.
    return exportCall("qCamGetGain", uint8_t{255}, [&] { return api::getGain(handle); });
}

uint8_t qCamSetAutoExposure(qCamHandle handle, uint8_t on)
{
    return exportCall("qCamSetAutoExposure", uint8_t{0}, [&] { return api::setAutoExposure(handle, on); });
}

uint8_t qCamSetAeCompensation(qCamHandle handle, int32_t value)
{
    return exportCall("qCamSetAeCompensation", uint8_t{0}, [&] { return api::setAeCompensation(handle, value); });
}

uint8_t qCamSetAeRoi(qCamHandle handle, int32_t, int32_t, int32_t, int32_t)
{
    return exportCall("qCamSetAeRoi", uint8_t{0}, [&] { return api::setAeRoi(handle, 0, 0, 0, 0); });
}

uint8_t qCamSetLineNoiseRmv(qCamHandle handle, uint8_t on)
{
    return exportCall("qCamSetLineNoiseRmv", uint8_t{0}, [&] { return api::setLineNoiseRmv(handle, on); });
}

uint8_t qCamSetHighGainBoost(qCamHandle handle, uint8_t on)
{
    return exportCall("qCamSetHighGainBoost", uint8_t{0}, [&] { return api::setHighGainBoost(handle, on); });
}

uint8_t qCamSetFinetune(qCamHandle handle, const uint8_t* values)
{
    // The pointer is passed through unchanged; api::setFinetune refuses null before it looks at
    // the first byte.
    return exportCall("qCamSetFinetune", uint8_t{0}, [&] { return api::setFinetune(handle, values); });
}

uint8_t qCamSetBaseGainCompensation(qCamHandle handle, uint8_t on)
{
    return exportCall("qCamSetBaseGainCompensation", uint8_t{0}, [&] {
        return api::setBaseGainCompensation(handle, on);
    });
}

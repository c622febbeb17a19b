// The exported information getters, processing setters and generic parameters.

#include <cstring>

#include <platform/Clock.h>
#include <qCam/OwnParameters.h>
#include <qCam/qCam.h>

#include "Api.h"
#include "CameraTable.h"
#include "Capture.h"
#include "ExportCall.h"
#include "Setters.h"

using namespace qcam;

namespace {

// Copies the bytes instead of casting the pointer, since a client's void* need not be aligned for
// T. The caller must supply sizeof(T) readable bytes: 8 for a double, 1 for a uint8_t.
template <typename T>
T read(const void* value)
{
    T result;
    std::memcpy(&result, value, sizeof result);
    return result;
}

// The callers name T explicitly, so a field is first converted to the width that belongs to the
// parameter code and only then copied. Leaving T to be deduced could write a different number of
// bytes into the client's memory.
template <typename T>
void write(void* value, T field)
{
    std::memcpy(value, &field, sizeof field);
}

// Turns the setters' success flag into the convention of the generic parameters: 1 becomes 0 and 0
// becomes 1.
int32_t result(uint8_t success)
{
    return success != 0 ? 0 : 1;
}

// Gives an error when neither the reader nor the processor is active, and leaves `value` untouched
// then. When only the processor still runs, or the reader is programming the camera, the silence
// is reported as 0.
int32_t getCameraSilence(const Camera& camera, void* value)
{
    if (!camera.readerActive && !camera.processorActive) return 1;
    // The programming first, then the tick: a reader that ends its programming sets the tick
    // before, and read after the clock, a tick the reader sets in between would lie ahead.
    const bool programming = camera.programmingCamera;
    const std::uint32_t quietSince = camera.cameraQuietSince;
    // The difference is taken in unsigned arithmetic, so it survives a wrap of the 32-bit tick: a
    // start of 0xFFFFFFFB and a present tick of 5 give 10.
    write<uint32_t>(value, camera.readerActive && !programming ? platform::tickCount() - quietSince : 0);
    return 0;
}

}  // namespace

namespace qcam::api {

// The exchange stores the new scene and gives back the old one in a single step, so the tables are
// marked only on a real change. Setting the same scene again succeeds and costs no new tables.
uint8_t setScene(qCamHandle handle, uint8_t scene)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    if (camera->scene.exchange(scene) != scene) {
        // A monochrome camera gets false here, so a scene change marks only its tone table.
        camera->tables.colourChanged = !isMonochrome(camera->type);
        camera->tables.toneBChanged = true;
    }
    return 1;
}

uint8_t setThermalNoiseRmv(qCamHandle handle, uint8_t on)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    camera->thermalNoiseRemoval = on != 0;
    return 1;
}

// Only files a request: a result of 1 means that it was stored, not that new factors are in place.
// The four values are taken without a range check.
uint8_t autoWhiteBalance(qCamHandle handle, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    camera->whiteBalanceArea[0] = p0;
    camera->whiteBalanceArea[1] = p1;
    camera->whiteBalanceArea[2] = p2;
    camera->whiteBalanceArea[3] = p3;
    // Raised last on purpose. If the request went up before the area was stored, it could be
    // served with values of the previous area.
    camera->whiteBalanceRequest = true;
    return 1;
}

// Both factors are checked before either is stored, so a bad blue factor does not leave a new red
// one behind. The colour tables are marked when at least one factor differs.
uint8_t setWhiteBalanceParams(qCamHandle handle, double red, double blue)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || !inRange(red, 0.1, 10.0) || !inRange(blue, 0.1, 10.0)) return 0;
    if (camera->redFactor != red || camera->blueFactor != blue) {
        camera->redFactor = red;
        camera->blueFactor = blue;
        camera->tables.colourChanged = !isMonochrome(camera->type);
    }
    return 1;
}

// Either pointer may be null when only the other factor is wanted. Without a camera both outputs
// keep what the caller had in them, so a caller should initialise them.
void getWhiteBalanceParams(qCamHandle handle, double* red, double* blue)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return;
    if (red != nullptr) *red = camera->redFactor;
    if (blue != nullptr) *blue = camera->blueFactor;
}

uint8_t setSaturation(qCamHandle handle, double saturation)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || !inRange(saturation, 0.0, 2.0)) return 0;
    if (camera->saturation.exchange(saturation) != saturation) camera->tables.colourChanged = !isMonochrome(camera->type);
    return 1;
}

// Contrast marks the tone table, while saturation marks the colour tables and does so only for
// colour cameras. A value outside -1.0 to 1.0 is refused, not clamped.
uint8_t setContrast(qCamHandle handle, double contrast)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || !inRange(contrast, -1.0, 1.0)) return 0;
    if (camera->contrast.exchange(contrast) != contrast) camera->tables.toneBChanged = true;
    return 1;
}

uint8_t setSharpness(qCamHandle handle, double sharpness)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || !inRange(sharpness, 0.0, 3.0)) return 0;
    // Unlike saturation and contrast, sharpness marks no table as changed; storing it is all that
    // is done here.
    camera->sharpness = sharpness;
    return 1;
}

// Packs the two flags into one byte so that both change in one store: neither gives 0, the first
// alone 10, the second alone 20, both 30. getParam unpacks the same codes under 0xC0, so the two
// must be changed together.
uint8_t setFlip(qCamHandle handle, uint8_t first, uint8_t second)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    camera->flip = static_cast<uint8_t>((first != 0 ? 10 : 0) + (second != 0 ? 20 : 0));
    return 1;
}

uint8_t setRaw(qCamHandle handle, uint8_t on)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    camera->rawOutput = on != 0;
    return 1;
}

qCamType getCamType(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr ? camera->type.load() : 0;
}

// The size depends on the camera's type alone, not on the current resolution or depth, so a buffer
// allocated once stays large enough when those settings change.
uint32_t getFrameBufferSize(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr ? frameBufferSize(camera->type) : 0;
}

// The level depends on the base gain compensation as well as on the type, so it has to be read
// again after that setting was switched.
uint8_t getBlackLevel(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr ? blackLevel(camera->type, camera->baseGainCompensation) : 0;
}

// Computed from the type, depth and output size in force at the moment of the call, so the answer
// can change after any setter of these.
uint8_t getDemosaicMode(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    return camera != nullptr ? demosaicMode(camera->type, camera->depth, outputSize(*camera)) : 0;
}

// Dispatches to the setters above and to those of Api.h, whose range checks apply here too and
// come back as 1. The code decides how many bytes are read from `value`; nothing tells this
// function how many the client supplied.
int32_t setParam(qCamHandle handle, int32_t code, void* value)
{
    Camera* camera = openCamera(handle);
    // Code 0x32 is the one that may come with a null value, since it reads and writes nothing.
    if (camera == nullptr || (value == nullptr && code != 0x32)) return 1;
    switch (code) {
    case 0x10: return result(setScene(handle, read<uint8_t>(value)));
    case 0x20: return result(setMode(handle, read<uint8_t>(value)));
    case 0x30: return result(setAutoExposure(handle, read<uint8_t>(value)));
    case 0x31: return result(setAeCompensation(handle, read<int32_t>(value)));
    case 0x32: return 0;
    case 0x40: return result(setExposure(handle, read<double>(value)));
    case 0x50: return result(setGain(handle, read<uint8_t>(value)));
    case 0x60: {
        // Two 32-bit numbers back to back: the width at byte 0, the height at byte 4.
        const auto* size = static_cast<const uint8_t*>(value);
        return result(setLiveFrameSize(handle, read<uint32_t>(size), read<uint32_t>(size + 4)));
    }
    case 0x70: return result(setThermalNoiseRmv(handle, read<uint8_t>(value)));
    case 0x80: {
        // Two doubles back to back: red at bytes 0 to 7, blue at bytes 8 to 15.
        const auto* factors = static_cast<const uint8_t*>(value);
        return result(setWhiteBalanceParams(handle, read<double>(factors), read<double>(factors + 8)));
    }
    case 0x90: return result(setSaturation(handle, read<double>(value)));
    case 0xA0: return result(setContrast(handle, read<double>(value)));
    case 0xB0: return result(setSharpness(handle, read<double>(value)));
    case 0xC0: {
        const auto* flags = static_cast<const uint8_t*>(value);
        return result(setFlip(handle, flags[0], flags[1]));
    }
    case 0xD0: return result(setRaw(handle, read<uint8_t>(value)));
    // Averaging has no setter function of its own, so the field is stored directly.
    case 0xE0: camera->averaging = read<uint8_t>(value) != 0; return 0;
    // The QCAM_PARAM codes that getParam answers have no case here, so an attempt to set one of
    // them is an error.
    default: return 1;
    }
}

// Mirrors the codes and layouts of setParam, so a value read here can be handed back there
// unchanged. The codes with QCAM_PARAM names can only be read. An unknown code leaves `value`
// untouched.
int32_t getParam(qCamHandle handle, int32_t code, void* value)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || (value == nullptr && code != 0x32)) return 1;
    auto* bytes = static_cast<uint8_t*>(value);
    switch (code) {
    case 0x10: write<uint8_t>(value, camera->scene); return 0;
    case 0x20: write<uint8_t>(value, camera->mode); return 0;
    case 0x30: write<uint8_t>(value, camera->autoExposure ? 1 : 0); return 0;
    case 0x31: write<int32_t>(value, camera->aeCompensation); return 0;
    case 0x32: return 0;
    case 0x40: write<double>(value, camera->exposure); return 0;
    case 0x50: write<uint8_t>(value, camera->gain); return 0;
    case 0x60:
        write<uint32_t>(bytes, camera->liveWidth);
        write<uint32_t>(bytes + 4, camera->liveHeight);
        return 0;
    case 0x70: write<uint8_t>(value, camera->thermalNoiseRemoval ? 1 : 0); return 0;
    case 0x80:
        write<double>(bytes, camera->redFactor);
        write<double>(bytes + 8, camera->blueFactor);
        return 0;
    case 0x90: write<double>(value, camera->saturation); return 0;
    case 0xA0: write<double>(value, camera->contrast); return 0;
    case 0xB0: write<double>(value, camera->sharpness); return 0;
    case 0xC0: {
        // Read once into a local, so both bytes come from the same setting even if a setter runs
        // meanwhile. A stored 20 gives 0 and 1, a stored 30 gives 1 and 1.
        const uint8_t flip = camera->flip;
        bytes[0] = flip == 10 || flip == 30 ? 1 : 0;
        bytes[1] = flip == 20 || flip == 30 ? 1 : 0;
        return 0;
    }
    case 0xD0: write<uint8_t>(value, camera->rawOutput ? 1 : 0); return 0;
    case 0xE0: write<uint8_t>(value, camera->averaging ? 1 : 0); return 0;
    case QCAM_PARAM_CAMERA_SILENCE: return getCameraSilence(*camera, value);
    case QCAM_PARAM_PACKETS_MISSING: write<uint32_t>(value, camera->packetsMissing); return 0;
    // Not a stored field: the bound is computed for the camera's settings at the time of the call.
    case QCAM_PARAM_SINGLE_FRAME_BOUND: write<uint32_t>(value, singleFrameBoundMs(*camera)); return 0;
    case QCAM_PARAM_CAMERA_UNPLUGGED: write<uint8_t>(value, camera->unplugged ? 1 : 0); return 0;
    case QCAM_PARAM_FRAMES_COLLECTED: write<uint32_t>(value, camera->framesCollected); return 0;
    default: return 1;
    }
}

}  // namespace qcam::api

uint8_t qCamSetScene(qCamHandle handle, uint8_t scene)
{
    return exportCall("qCamSetScene", uint8_t{0}, [&] { return api::setScene(handle, scene); });
}

uint8_t qCamSetThermalNoiseRmv(qCamHandle handle, uint8_t on)
{
    return exportCall("qCamSetThermalNoiseRmv", uint8_t{0}, [&] { return api::setThermalNoiseRmv(handle, on); });
}

uint8_t qCamAutoWhiteBalance(qCamHandle handle, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3)
{
    return exportCall("qCamAutoWhiteBalance", uint8_t{0}, [&] {
        return api::autoWhiteBalance(handle, p0, p1, p2, p3);
    });
}

uint8_t qCamSetWhiteBalanceParams(qCamHandle handle, double red, double blue)
{
    return exportCall("qCamSetWhiteBalanceParams", uint8_t{0}, [&] {
        return api::setWhiteBalanceParams(handle, red, blue);
    });
}

void qCamGetWhiteBalanceParams(qCamHandle handle, double* red, double* blue)
{
    // With nothing to return, this call uses the form of exportCall that takes no error value.
    exportCall("qCamGetWhiteBalanceParams", [&] { api::getWhiteBalanceParams(handle, red, blue); });
}

uint8_t qCamSetSaturation(qCamHandle handle, double saturation)
{
    return exportCall("qCamSetSaturation", uint8_t{0}, [&] { return api::setSaturation(handle, saturation); });
}

uint8_t qCamSetContrast(qCamHandle handle, double contrast)
{
    return exportCall("qCamSetContrast", uint8_t{0}, [&] { return api::setContrast(handle, contrast); });
}

uint8_t qCamSetSharpness(qCamHandle handle, double sharpness)
{
    return exportCall("qCamSetSharpness", uint8_t{0}, [&] { return api::setSharpness(handle, sharpness); });
}

uint8_t qCamSetFlip(qCamHandle handle, uint8_t first, uint8_t second)
{
    return exportCall("qCamSetFlip", uint8_t{0}, [&] { return api::setFlip(handle, first, second); });
}

uint8_t qCamSetRaw(qCamHandle handle, uint8_t on)
{
    return exportCall("qCamSetRaw", uint8_t{0}, [&] { return api::setRaw(handle, on); });
}

qCamType qCamGetCamType(qCamHandle handle)
{
    return exportCall("qCamGetCamType", qCamType{0}, [&] { return api::getCamType(handle); });
}

uint32_t qCamGetFrameBufferSize(qCamHandle handle)
{
    return exportCall("qCamGetFrameBufferSize", uint32_t{0}, [&] { return api::getFrameBufferSize(handle); });
}

uint8_t qCamGetBlackLevel(qCamHandle handle)
{
    return exportCall("qCamGetBlackLevel", uint8_t{0}, [&] { return api::getBlackLevel(handle); });
}

uint8_t qCamGetDemosaicMode(qCamHandle handle)
{
    return exportCall("qCamGetDemosaicMode", uint8_t{0}, [&] { return api::getDemosaicMode(handle); });
}

int32_t qCamSetParam(qCamHandle handle, int32_t code, void* value)
{
    // The error value is 1 here, not 0 as in the setters, because 0 means success for the generic
    // parameters.
    return exportCall("qCamSetParam", int32_t{1}, [&] { return api::setParam(handle, code, value); });
}

int32_t qCamGetParam(qCamHandle handle, int32_t code, void* value)
{
    // Follows qCamSetParam: a failure inside the call must give 1, or the client would take an
    // unwritten value for a good one.
    return exportCall("qCamGetParam", int32_t{1}, [&] { return api::getParam(handle, code, value); });
}

// Halix1_ image geometry, exposure, gain, automatic exposure, white balance and the colour
// and noise processing.

#include "Halix1Api.h"

using namespace vantri;

namespace {

// Gives callers get and set access to a camera's picture settings, with the camera addressed by an
// integer id. The usual path is to log the entry, obtain `camera` for the id with HALIX1_CAMERA,
// then either call that object or take `wrapper` with HALIX1_WRAPPER and run a device operation
// through it. HALIX1_WRAPPER comes after HALIX1_CAMERA wherever both are used. Result codes from
// the lower layer go back to the caller unchanged, and nothing is remembered here between calls. A
// few functions are aliases that log their own name and hand the work to another setting's
// function.
HalixResolution resolutionWithIndex(int index)
{
    // The empty braces give the fields not set below defined values, so a request made from an
    // index alone carries no leftover stack data.
    HalixResolution record{};
    record.index = index;
    return record;
}

}  // namespace

// Image geometry.

int vantri::halix1::CameraGetImageSize(int cameraId, int* roi, int* horizontalOffset, int* verticalOffset,
                                       int* width, int* height, int capture)
{
    // Logging comes before the id lookup, so a call with an unknown id still leaves its entry in
    // the log. The other functions keep the same order.
    API_ENTRY("Halix1_CameraGetImageSize: CamID:%d, cap:%d\r\n", cameraId, capture);
    HALIX1_CAMERA(cameraId);
    // `capture` is an int flag reduced to bool: 0 gives false, while 1, 2 or -1 all give true. It
    // is the last parameter here but the first one of the camera method, an order the other
    // capture-aware size functions share.
    return camera->CameraGetImageSize(capture != 0, roi, horizontalOffset, verticalOffset, width, height);
}

int vantri::halix1::CameraGetImageSizeSel(int cameraId, int* selection, int capture)
{
    API_ENTRY("Halix1_CameraGetImageSizeSel: CamID:%d, cap:%d\r\n", cameraId, capture);
    HALIX1_CAMERA(cameraId);
    // A null output pointer is answered with -4 before the camera object is asked for anything.
    if (!selection)
        return -4;
    return camera->CameraGetImageSizeSel(capture != 0, selection);
}

int vantri::halix1::CameraGetCurResolution(int cameraId, HalixResolution* resolution, int* roi, int capture)
{
    API_ENTRY("Halix1_CameraGetCurResolution: CamID:%d, cap:%d\r\n", cameraId, capture);
    HALIX1_CAMERA(cameraId);
    // The resolution record and the roi value are two separate outputs of a single camera call, so
    // both describe the same `capture` setting.
    return camera->CameraGetCurResolution(capture != 0, resolution, roi);
}

// Hands the window to CameraSetImageSize of the camera object. The Ex variant takes identical
// arguments and differs only in the camera method it reaches, so a change to the parameter order
// has to be made in both.
int vantri::halix1::CameraSetImageSize(int cameraId, int roi, int horizontalOffset, int verticalOffset, int width,
                                       int height, int capture)
{
    API_ENTRY("Halix1_CameraSetImageSize: CamID:%d, roi:%d, hoff:%d, voff:%d, width:%d, height:%d, cap:%d\r\n",
              cameraId, roi, horizontalOffset, verticalOffset, width, height, capture);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageSize(capture != 0, roi, horizontalOffset, verticalOffset, width, height);
}

int vantri::halix1::CameraSetImageSizeEx(int cameraId, int roi, int horizontalOffset, int verticalOffset, int width,
                                         int height, int capture)
{
    API_ENTRY("Halix1_CameraSetImageSizeEx: CamID:%d, roi:%d, hoff:%d, voff:%d, width:%d, height:%d, cap:%d\r\n",
              cameraId, roi, horizontalOffset, verticalOffset, width, height, capture);
    HALIX1_CAMERA(cameraId);
    // Must stay on the Ex method: calling CameraSetImageSize here would make the two entry points
    // the same.
    return camera->CameraSetImageSizeEx(capture != 0, roi, horizontalOffset, verticalOffset, width, height);
}

// Selects a size by index alone. It shares the camera method with CameraSetImageResolution, which
// passes a whole record instead.
int vantri::halix1::CameraSetImageSizeSel(int cameraId, int selection, int capture)
{
    API_ENTRY("Halix1_CameraSetImageSizeSel: CamID:%d, sel:%d, cap:%d\r\n", cameraId, selection, capture);
    HALIX1_CAMERA(cameraId);
    // The camera method expects a HalixResolution, so the index is wrapped first: selection 3
    // becomes a record with index 3 and its remaining fields value-initialised.
    return camera->CameraSetImageSizeSel(capture != 0, resolutionWithIndex(selection));
}

// Takes the resolution record by value and forwards all of it, so fields other than the index
// reach the camera too. The log line shows only the index.
int vantri::halix1::CameraSetImageResolution(int cameraId, HalixResolution resolution, int capture)
{
    API_ENTRY("Halix1_CameraSetImageResolution: CamID:%d, sel:%d, cap:%d\r\n", cameraId, resolution.index, capture);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageSizeSel(capture != 0, resolution);
}

int vantri::halix1::CameraGetImageSizeForTrig(int cameraId, int* roi, int* horizontalOffset, int* verticalOffset,
                                              int* width, int* height)
{
    API_ENTRY("Halix1_CameraGetImageSizeForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The operation is named by a member pointer and the wrapper supplies the object to run it on.
    // The arguments after it must match that operation's parameter list in number and order.
    return wrapper->call(&TqcamLogicDeviceOps::getImageSizeForTrig, roi, horizontalOffset, verticalOffset, width, height);
}

// The second parameter is unnamed because the caller's value is not used. It stays in the
// signature so that the argument positions match CameraSetImageSizeForTrigEx.
int vantri::halix1::CameraSetImageSizeForTrig(int cameraId, int, int horizontalOffset, int verticalOffset, int width,
                                              int height)
{
    API_ENTRY("Halix1_CameraSetImageSizeForTrig: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    // Always sends 1 as the roi argument, whatever the caller passed, and false as the last flag.
    // A caller passing roi 0 therefore gets the same request as one passing roi 1.
    return camera->CameraSetImageSizeForTrig(1, horizontalOffset, verticalOffset, width, height, false);
}

// The form to use when the roi value matters, since it is logged and forwarded as given.
int vantri::halix1::CameraSetImageSizeForTrigEx(int cameraId, int roi, int horizontalOffset, int verticalOffset,
                                                int width, int height)
{
    API_ENTRY("Halix1_CameraSetImageSizeForTrigEx: CamID:%d, roi:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n",
              cameraId, roi, horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    // Shares the camera method with CameraSetImageSizeForTrig. The final true is what tells the
    // method that the call came by the Ex route.
    return camera->CameraSetImageSizeForTrig(roi, horizontalOffset, verticalOffset, width, height, true);
}

int vantri::halix1::CameraGetImageSizeSelForTrig(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetImageSizeSelForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Read straight from the device operations, whereas the matching setter goes through the
    // camera object.
    return wrapper->call(&TqcamLogicDeviceOps::getImageSizeSelForTrig, selection);
}

int vantri::halix1::CameraSetImageSizeSelForTrig(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetImageSizeSelForTrig: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    // Goes through the camera object and not directly to the wrapper, so whatever that method does
    // around the change is part of this call. Keep this route when editing.
    return camera->CameraSetImageSizeSelForTrig(selection);
}

int vantri::halix1::CameraGetResolutionModeSelForTrig(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetResolutionModeSelForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getResolutionModeSelForTrig, selection);
}

int vantri::halix1::CameraSetResolutionModeSelForTrig(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetResolutionModeSelForTrig: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Uses callInitialised where the getter above uses call. The two are separate wrapper entry
    // points, so the choice belongs to each operation and should not be changed just to look
    // uniform.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setResolutionModeSelForTrig, selection);
}

int vantri::halix1::CameraGetExposureSelForTrig(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetExposureSelForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // A getter that goes through callInitialised, unlike the getters for the trigger image size
    // and resolution mode, which use call. Reading and writing this selection therefore take the
    // same wrapper route.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::getExposureSelForTrig, selection);
}

int vantri::halix1::CameraSetExposureSelForTrig(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetExposureSelForTrig: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setExposureSelForTrig, selection);
}

// Exposure, gain and automatic exposure.

int vantri::halix1::CameraGetExposureTime(int cameraId, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum)
{
    API_ENTRY("Halix1_CameraGetExposureTime: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // All three outputs are required, so a caller interested only in the current exposure must
    // still provide room for both limits. The code for null is -3 here, not the -4 used by
    // CameraGetImageSizeSel.
    if (!exposure || !maximum || !minimum)
        return -3;
    HALIX1_WRAPPER();
    // The outputs are ordered current, maximum, minimum. Swapping the last two would still
    // compile, as all are uint64_t pointers.
    return wrapper->getExposureTime(exposure, maximum, minimum);
}

// Defined directly under its global Halix1_ name, while the neighbouring functions are qualified
// with vantri::halix1.
int Halix1_CameraSetExposureTime(int cameraId, uint64_t exposure)
{
    // The log prints microseconds and divides by 10 to get them, so one unit of `exposure` is a
    // tenth of a microsecond: 10000 is logged as 1000 us. The integer division drops the rest, and
    // 15 is logged as 1. The cast matches the argument to %llu on platforms where uint64_t is
    // another type.
    API_ENTRY("Halix1_CameraSetExposureTime: CamID:%d, exp:%llu(us)\r\n", cameraId,
              static_cast<unsigned long long>(exposure / 10));
    HALIX1_CAMERA(cameraId);
    // The undivided value is forwarded. Only the log text is in microseconds.
    return camera->CameraSetExposureTime(exposure);
}

int vantri::halix1::CameraGetExpTimeForTrig(int cameraId, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum)
{
    API_ENTRY("Halix1_CameraGetExpTimeForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Keeps the output order of CameraGetExposureTime: exposure, then maximum, then minimum. No
    // null test is made at this level, in contrast to that function.
    return wrapper->call(&TqcamLogicDeviceOps::getExposureTimeForTrig, exposure, maximum, minimum);
}

int vantri::halix1::CameraSetExpTimeForTrig(int cameraId, uint64_t exposure)
{
    // Same conversion as for the ordinary exposure: the parameter counts tenths of a microsecond
    // and the log shows whole ones.
    API_ENTRY("Halix1_CameraSetExpTimeForTrig: CamID:%d, exp:%llu(us)\r\n", cameraId,
              static_cast<unsigned long long>(exposure / 10));
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The trigger exposure goes to the device operations directly, while
    // Halix1_CameraSetExposureTime goes through the camera object.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setExposureTimeForTrig, exposure);
}

int vantri::halix1::CameraGetAnalogGain(int cameraId, float* gain)
{
    API_ENTRY("Halix1_CameraGetAnalogGain: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getAnalogGain, gain);
}

int vantri::halix1::CameraSetAnalogGain(int cameraId, float gain)
{
    API_ENTRY("Halix1_CameraSetAnalogGain: CamID:%d, gain:%f\r\n", cameraId, gain);
    HALIX1_CAMERA(cameraId);
    // Written through the camera object although the getter reads the device operations. The float
    // is passed on unrounded, with no range applied here.
    return camera->CameraSetAnalogGain(gain);
}

int vantri::halix1::CameraGetAnalogGainForTrig(int cameraId, float* gain)
{
    API_ENTRY("Halix1_CameraGetAnalogGainForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getAnalogGainForTrig, gain);
}

int vantri::halix1::CameraSetAnalogGainForTrig(int cameraId, float gain)
{
    API_ENTRY("Halix1_CameraSetAnalogGainForTrig: CamID:%d, gain:%f\r\n", cameraId, gain);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The trigger gain bypasses the camera object, unlike the ordinary analog gain.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setAnalogGainForTrig, gain);
}

int vantri::halix1::CameraGetGain(int cameraId, float* red, float* green, float* blue)
{
    API_ENTRY("Halix1_CameraGetGain: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // getColourGains has an int output in front of the three channel gains. This function has no
    // parameter for it, so a local receives the value, which is then dropped.
    int unused = 0;
    return wrapper->call(&TqcamLogicDeviceOps::getColourGains, &unused, red, green, blue);
}

int vantri::halix1::CameraSetGain(int cameraId, float red, float green, float blue)
{
    API_ENTRY("Halix1_CameraSetGain: CamID:%d, R:%f, G:%f, B:%f\r\n", cameraId, red, green, blue);
    HALIX1_CAMERA(cameraId);
    // The channel order is red, green, blue, as in the getter. All three are floats, so a mix-up
    // would go unnoticed by the compiler.
    return camera->CameraSetGain(red, green, blue);
}

int vantri::halix1::CameraGetAeState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetAeState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // Null is answered with -3 here, the same code as in CameraGetExposureTime, so the camera
    // method is reached only with a real pointer.
    if (!state)
        return -3;
    return camera->CameraGetAeState(state);
}

int vantri::halix1::CameraSetAeState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetAeState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    // `state` is forwarded as the int it came in as. It is not reduced to 0 or 1 here.
    return camera->CameraSetAeState(state);
}

int vantri::halix1::CameraGetAeTarget(int cameraId, unsigned char* target)
{
    API_ENTRY("Halix1_CameraGetAeTarget: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // getAe has two outputs. The null in the first place means that only the target is asked for,
    // and the caller's byte is filled directly.
    return wrapper->getAe(nullptr, target);
}

int vantri::halix1::CameraSetAeTarget(int cameraId, int target)
{
    API_ENTRY("Halix1_CameraSetAeTarget: CamID:%d, target:%d\r\n", cameraId, target);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The target is narrowed to one byte, so only 0 to 255 arrive unchanged. Larger values wrap
    // modulo 256: 300 arrives as 44, although the log line shows 300.
    return wrapper->setAeTarget(static_cast<uint8_t>(target));
}

int vantri::halix1::CameraGetAeMode(int cameraId, int* mode)
{
    API_ENTRY("Halix1_CameraGetAeMode: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetAeMode(mode);
}

int vantri::halix1::CameraSetAeMode(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetAeMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    // The mode number is not interpreted or limited here; the camera method's result is the
    // caller's only answer about whether it was accepted.
    return camera->CameraSetAeMode(mode);
}

int vantri::halix1::CameraGetAeScheme(int cameraId, int* scheme)
{
    API_ENTRY("Halix1_CameraGetAeScheme: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetAeScheme(scheme);
}

int vantri::halix1::CameraSetAeScheme(int cameraId, int scheme)
{
    API_ENTRY("Halix1_CameraSetAeScheme: CamID:%d, scheme:%d\r\n", cameraId, scheme);
    HALIX1_CAMERA(cameraId);
    // Scheme and mode are separate settings with their own camera methods, so setting one here
    // sends nothing for the other.
    return camera->CameraSetAeScheme(scheme);
}

int vantri::halix1::CameraGetAEWindow(int cameraId, int* horizontalOffset, int* verticalOffset, int* width, int* height)
{
    API_ENTRY("Halix1_CameraGetAEWindow: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The window is returned as offsets followed by dimensions, the same order the two setters
    // take.
    return wrapper->call(&TqcamLogicDeviceOps::getAeWindow, horizontalOffset, verticalOffset, width, height);
}

// Together with CameraSetAEWindowEx this forms one operation with two entry points. Both pass the
// same four values to the same camera method, and only the closing flag tells them apart.
int vantri::halix1::CameraSetAEWindow(int cameraId, int horizontalOffset, int verticalOffset, int width, int height)
{
    API_ENTRY("Halix1_CameraSetAEWindow: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    // False marks the plain form. The values stay ints, in contrast to CameraSetWBWindow, which
    // narrows them.
    return camera->CameraSetAEWindow(horizontalOffset, verticalOffset, width, height, false);
}

int vantri::halix1::CameraSetAEWindowEx(int cameraId, int horizontalOffset, int verticalOffset, int width, int height)
{
    API_ENTRY("Halix1_CameraSetAEWindowEx: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    // True marks the Ex form.
    return camera->CameraSetAEWindow(horizontalOffset, verticalOffset, width, height, true);
}

int vantri::halix1::CameraGetAntiFlick(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetAntiFlick: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // getAntiFlicker serves two settings, the state and the light frequency. Null in the second
    // place leaves the frequency out, and CameraGetLightFrequency does the reverse.
    return wrapper->getAntiFlicker(state, nullptr);
}

int vantri::halix1::CameraSetAntiFlick(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetAntiFlick: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Sends the state only, so the light frequency has to be set by its own call.
    return wrapper->setAntiFlickerState(state);
}

int vantri::halix1::CameraGetLightFrequency(int cameraId, int* frequency)
{
    API_ENTRY("Halix1_CameraGetLightFrequency: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The wrapper reports the frequency as a byte while this function offers an int, so a local is
    // needed in between. Starting at 0 gives the caller a defined value if the wrapper fails
    // without writing one.
    uint8_t byte = 0;
    const int result = wrapper->getAntiFlicker(nullptr, &byte);
    // The copy does not depend on `result`, so the caller's variable is overwritten on failure as
    // well. A null pointer is accepted and skips only the copy; the result code is still returned.
    if (frequency)
        *frequency = byte;
    return result;
}

int vantri::halix1::CameraSetLightFrequency(int cameraId, int frequency)
{
    API_ENTRY("Halix1_CameraSetLightFrequency: CamID:%d, freq:%d\r\n", cameraId, frequency);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The frequency travels as one byte: 50 and 60 pass unchanged, while 256 would wrap to 0.
    return wrapper->setLightFrequency(static_cast<uint8_t>(frequency));
}

// White balance, colour and noise processing.

int vantri::halix1::CameraGetAWBState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetAWBState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // State is read through call and written through callInitialised.
    return wrapper->call(&TqcamLogicDeviceOps::getAwbState, state);
}

int vantri::halix1::CameraSetAWBState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetAWBState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setAwbState, state);
}

int vantri::halix1::CameraSetOnceWB(int cameraId)
{
    API_ENTRY("Halix1_CameraSetOnceWB: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // A one-time trigger that takes no value. It sends nothing to the white balance state, which
    // CameraSetAWBState handles separately.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::oneShotWhiteBalance);
}

int vantri::halix1::CameraGetWBWindow(int cameraId, int* horizontalOffset, int* verticalOffset, int* width, int* height)
{
    API_ENTRY("Halix1_CameraGetWBWindow: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The outputs are ints, although the plain setter sends 16-bit values.
    return wrapper->call(&TqcamLogicDeviceOps::getWbWindow, horizontalOffset, verticalOffset, width, height);
}

int vantri::halix1::CameraSetWBWindow(int cameraId, int horizontalOffset, int verticalOffset, int width, int height)
{
    API_ENTRY("Halix1_CameraSetWBWindow: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Each value is cut to 16 bits, so 0 to 65535 pass unchanged. Outside that range they wrap
    // modulo 65536: -1 becomes 65535 and 70000 becomes 4464. The log line above shows the values
    // before narrowing.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setWbWindow, static_cast<uint16_t>(horizontalOffset),
                                    static_cast<uint16_t>(verticalOffset), static_cast<uint16_t>(width),
                                    static_cast<uint16_t>(height));
}

int vantri::halix1::CameraSetWBWindowEx(int cameraId, int horizontalOffset, int verticalOffset, int width, int height)
{
    API_ENTRY("Halix1_CameraSetWBWindowEx: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    // The Ex form goes through the camera object and keeps full ints, so the 16-bit narrowing of
    // CameraSetWBWindow does not take place at this level.
    return camera->CameraSetWBWindowEx(horizontalOffset, verticalOffset, width, height);
}

int vantri::halix1::CameraGetGamma(int cameraId, unsigned char* gamma)
{
    API_ENTRY("Halix1_CameraGetGamma: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // getGamma can return the state and the value. Each of the two gamma getters passes null for
    // the half it does not want, here the state.
    return wrapper->getGamma(nullptr, gamma);
}

int vantri::halix1::CameraGetGammaState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetGammaState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The mirror image of CameraGetGamma: state wanted, value slot null.
    return wrapper->getGamma(state, nullptr);
}

int vantri::halix1::CameraSetGamma(int cameraId, int gamma)
{
    API_ENTRY("Halix1_CameraSetGamma: CamID:%d, gamma:%d\r\n", cameraId, gamma);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Narrowed to a byte, so 256 would arrive as 0. Gamma is written through the wrapper, whereas
    // contrast, saturation and sharpness values go through the camera object.
    return wrapper->setGamma(static_cast<uint8_t>(gamma));
}

int vantri::halix1::CameraSetGammaState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetGammaState: CamID:%d, state:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Value and state are written by separate calls, so setting a gamma value sends no state from
    // here.
    return wrapper->setGammaState(state);
}

int vantri::halix1::CameraGetContrast(int cameraId, unsigned char* contrast)
{
    API_ENTRY("Halix1_CameraGetContrast: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Contrast follows the gamma pattern, with the state output first and the value output second.
    return wrapper->getContrast(nullptr, contrast);
}

int vantri::halix1::CameraGetContrastState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetContrastState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getContrast(state, nullptr);
}

int vantri::halix1::CameraSetContrast(int cameraId, int contrast)
{
    API_ENTRY("Halix1_CameraSetContrast: CamID:%d, constrast:%d\r\n", cameraId, contrast);
    HALIX1_CAMERA(cameraId);
    // The value setter goes through the camera object with the full int, while the state setter
    // below goes directly to the wrapper. Saturation and sharpness are split in the same way.
    return camera->CameraSetContrast(contrast);
}

int vantri::halix1::CameraSetContrastState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetContrastState: CamID:%d, state:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Switches the state without passing a contrast value along.
    return wrapper->setContrastState(state);
}

int vantri::halix1::CameraGetSaturation(int cameraId, unsigned char* saturation)
{
    API_ENTRY("Halix1_CameraGetSaturation: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Value only. The null first argument is the state slot, which CameraGetSaturationState uses
    // instead.
    return wrapper->getSaturation(nullptr, saturation);
}

int vantri::halix1::CameraGetSaturationState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetSaturationState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getSaturation(state, nullptr);
}

int vantri::halix1::CameraSetSaturation(int cameraId, int saturation)
{
    API_ENTRY("Halix1_CameraSetSaturation: CamID:%d, sat:%d\r\n", cameraId, saturation);
    HALIX1_CAMERA(cameraId);
    // No narrowing happens here, although the getter returns the value as an unsigned char.
    return camera->CameraSetSaturation(saturation);
}

int vantri::halix1::CameraSetSaturationState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetSaturationState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setSaturationState(state);
}

// Colour enhancement is another name for the saturation state, so this reads the same flag as
// CameraGetSaturationState.
int vantri::halix1::CameraGetColorEnhancement(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetColorEnhancement: CamID:%d\r\n", cameraId);
    // The second entry carries the saturation name, so one call to this function leaves both names
    // in the log.
    API_ENTRY("Halix1_CameraGetSaturationState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getSaturation(state, nullptr);
}

int vantri::halix1::CameraSetColorEnhancement(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetColorEnhancement: CamID:%d, ena:%d\r\n", cameraId, state);
    // No lookup is done here because the saturation function receives the id and does the rest. A
    // later read through either getter concerns the same setting.
    return Halix1_CameraSetSaturationState(cameraId, state);
}

int vantri::halix1::CameraGetSharpness(int cameraId, unsigned char* sharpness)
{
    API_ENTRY("Halix1_CameraGetSharpness: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // CameraGetEdgeGain also ends up here when the driver model mode is not 2.
    return wrapper->getSharpness(nullptr, sharpness);
}

int vantri::halix1::CameraSetSharpness(int cameraId, int sharpness)
{
    API_ENTRY("Halix1_CameraSetSharpness: CamID:%d, sharp:%d\r\n", cameraId, sharpness);
    HALIX1_CAMERA(cameraId);
    // Takes the camera object route, like contrast and saturation. CameraSetEdgeGain shares this
    // setting unless the driver model mode is 2.
    return camera->CameraSetSharpness(sharpness);
}

int vantri::halix1::CameraGetSharpnessState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetSharpnessState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getSharpness(state, nullptr);
}

int vantri::halix1::CameraSetSharpnessState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetSharpnessState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setSharpnessState(state);
}

// Reads the level half of the noise reduction pair. CameraGetNoiseReductionGain makes exactly the
// same call, so the two names return the same quantity and differ only in their log line.
int vantri::halix1::CameraGetNoiseReduction(int cameraId, int* level)
{
    API_ENTRY("Halix1_CameraGetNoiseReduction: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetNoiseReduction(nullptr, level);
}

int vantri::halix1::CameraGetNoiseReductionGain(int cameraId, int* level)
{
    API_ENTRY("Halix1_CameraGetNoiseReductionGain: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetNoiseReduction(nullptr, level);
}

int vantri::halix1::CameraGetNoiseReductionState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetNoiseReductionState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The state occupies the first output, and null in the second leaves the level out.
    return camera->CameraGetNoiseReduction(state, nullptr);
}

// Writes the level that both level getters read. CameraSetNoiseReductionGain is the same operation
// under another name, so the later of two calls replaces the earlier one's level.
int vantri::halix1::CameraSetNoiseReduction(int cameraId, int level)
{
    API_ENTRY("Halix1_CameraSetNoiseReduction: CamID:%d, level:%d\r\n", cameraId, level);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetNoiseReductionLevel(level);
}

int vantri::halix1::CameraSetNoiseReductionGain(int cameraId, int level)
{
    API_ENTRY("Halix1_CameraSetNoiseReductionGain: CamID:%d, level:%d\r\n", cameraId, level);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetNoiseReductionLevel(level);
}

int vantri::halix1::CameraSetNoiseReductionState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetNoiseReductionState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    // The state has a camera method of its own, unlike 3D noise reduction, where one method takes
    // both halves.
    return camera->CameraSetNoiseReductionState(state);
}

int vantri::halix1::CameraGet3DNoiseReduction(int cameraId, int* level)
{
    API_ENTRY("Halix1_CameraGet3DNoiseReduction: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The 3D filter has its own pair of level and state, read by a camera method separate from the
    // one for ordinary noise reduction.
    return camera->CameraGet3DNoiseReduction(nullptr, level);
}

int vantri::halix1::CameraGet3DNoiseReductionState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGet3DNoiseReductionState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGet3DNoiseReduction(state, nullptr);
}

int vantri::halix1::CameraSet3DNoiseReduction(int cameraId, int level)
{
    API_ENTRY("Halix1_CameraSet3DNoiseReduction: CamID:%d, level:%d\r\n", cameraId, level);
    HALIX1_CAMERA(cameraId);
    // The camera method takes state and level by pointer, and null means that half is not
    // supplied. `&level` points to this function's own parameter, so it is valid only until the
    // call returns.
    return camera->CameraSet3DNoiseReduction(nullptr, &level);
}

int vantri::halix1::CameraSet3DNoiseReductionState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSet3DNoiseReductionState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    // The counterpart of the level setter: state supplied, level null. Exchanging the two
    // arguments would still compile, since both are int pointers.
    return camera->CameraSet3DNoiseReduction(&state, nullptr);
}

int vantri::halix1::CameraGetBlackLevel(int cameraId, int* red, int* green, int* blue)
{
    API_ENTRY("Halix1_CameraGetBlackLevel: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // One wrapper call covers the state and the three channel levels. The null skips the state.
    return wrapper->getBlackLevel(nullptr, red, green, blue);
}

int vantri::halix1::CameraSetBlackLevel(int cameraId, int red, int green, int blue, int maximum)
{
    API_ENTRY("Halix1_CameraSetBlackLevel: CamID:%d, R:%d, G:%d, B:%d\r\n", cameraId, red, green, blue);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // `maximum` goes along with the three levels without being checked against them here.
    return wrapper->setBlackLevel(red, green, blue, maximum);
}

int vantri::halix1::CameraGetBlackLevelState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetBlackLevelState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Asks for the state alone, with null for all three channel outputs.
    return wrapper->getBlackLevel(state, nullptr, nullptr, nullptr);
}

int vantri::halix1::CameraSetBlackLevelState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetBlackLevelState: CamID:%d, state:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setBlackLevelState(state);
}

int vantri::halix1::CameraBlackLevelOnce(int cameraId)
{
    API_ENTRY("Halix1_CameraBlackLevelOnce: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // A one-time trigger without arguments, run through call, whereas the one-time white balance
    // uses callInitialised.
    return wrapper->call(&TqcamLogicDeviceOps::oneShotBlackLevel);
}

int vantri::halix1::CameraGetMirror(int cameraId, int direction, int* state)
{
    API_ENTRY("Halix1_CameraGetMirror: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // `direction` picks the axis: 0 is horizontal and 1 is vertical. Each axis has its own device
    // operation, so reading both takes two calls.
    if (direction == 0)
        return wrapper->call(&TqcamLogicDeviceOps::getMirrorHorizontal, state);
    if (direction == 1)
        return wrapper->call(&TqcamLogicDeviceOps::getMirrorVertical, state);
    // Other directions, such as 2 or -1, get -4 and run no mirror operation, so `state` is left as
    // the caller had it.
    return -4;
}

int vantri::halix1::CameraSetMirror(int cameraId, int direction, int state)
{
    API_ENTRY("Halix1_CameraSetMirror: CamID:%d, dir:%d, ena:%d\r\n", cameraId, direction, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Uses the same numbering as the getter, and the two must be changed together. Setting one
    // axis sends nothing for the other.
    if (direction == 0)
        return wrapper->call(&TqcamLogicDeviceOps::setMirrorHorizontal, state);
    if (direction == 1)
        return wrapper->call(&TqcamLogicDeviceOps::setMirrorVertical, state);
    return -4;
}

int vantri::halix1::CameraGetRotation(int cameraId, int* rotation)
{
    API_ENTRY("Halix1_CameraGetRotation: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetRotation(rotation);
}

int vantri::halix1::CameraSetRotation(int cameraId, int rotation)
{
    API_ENTRY("Halix1_CameraSetRotation: CamID:%d, rot:%d\r\n", cameraId, rotation);
    HALIX1_CAMERA(cameraId);
    // The rotation value is handed on as given. Whether it is accepted shows only in the returned
    // code.
    return camera->CameraSetRotation(rotation);
}

int vantri::halix1::CameraGetInverse(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetInverse: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getInverse, state);
}

int vantri::halix1::CameraSetInverse(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetInverse: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Getter and setter both use call, as do mirror and monochrome, whereas the white balance
    // state is set through callInitialised.
    return wrapper->call(&TqcamLogicDeviceOps::setInverse, state);
}

int vantri::halix1::CameraGetMonochrome(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetMonochrome: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getMonochrome, state);
}

int vantri::halix1::CameraSetMonochrome(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetMonochrome: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The flag is forwarded as an int, with no reduction to 0 or 1.
    return wrapper->call(&TqcamLogicDeviceOps::setMonochrome, state);
}

int vantri::halix1::CameraGetRgbMatrixSel(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetRgbMatrixSel: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // Null gets -4 here, so the camera method is called only with somewhere to store the
    // selection.
    if (!selection)
        return -4;
    return camera->CameraGetRgbMatrixSel(selection);
}

int vantri::halix1::CameraSetRgbMatrixSel(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetRgbMatrixSel: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetRgbMatrixSel(selection);
}

// Also serves CameraGetBayertoRGBType, which is an alias, so a change in behaviour here shows up
// under both names.
int vantri::halix1::CameraGetInterpolationType(int cameraId, int* type)
{
    API_ENTRY("Halix1_CameraGetInterpolationType: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!type)
        return -4;
    return camera->CameraGetInterpolationType(type);
}

int vantri::halix1::CameraSetInterpolationType(int cameraId, int type)
{
    API_ENTRY("Halix1_CameraSetInterpolationType: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX1_CAMERA(cameraId);
    // The type number is not checked here. The camera method decides, and its code is returned.
    return camera->CameraSetInterpolationType(type);
}

int vantri::halix1::CameraGetBayertoRGBType(int cameraId, int* type)
{
    API_ENTRY("Halix1_CameraGetBayertoRGBType: CamID:%d\r\n", cameraId);
    // Only the entry log belongs to this name. Id and pointer are forwarded untouched, so checking
    // them is left to the interpolation function.
    return Halix1_CameraGetInterpolationType(cameraId, type);
}

int vantri::halix1::CameraSetBayertoRGBType(int cameraId, int type)
{
    API_ENTRY("Halix1_CameraSetBayertoRGBType: CamID:%d, type:%d\r\n", cameraId, type);
    // Sets the interpolation type, so it overrides an earlier CameraSetInterpolationType on the
    // same camera, and the reverse holds too.
    return Halix1_CameraSetInterpolationType(cameraId, type);
}

int vantri::halix1::CameraGetEdgeGain(int cameraId, unsigned char* gain)
{
    API_ENTRY("Halix1_CameraGetEdgeGain: CamID:%d\r\n", cameraId);
    // Edge gain is another name for the sharpness value. Mode 2 sends the request to the Halix2_
    // family and every other mode to Halix1_. The mode is asked for on each call, not cached.
    return ::vantri::driverModelMode() == 2 ? Halix2_CameraGetSharpness(cameraId, gain) : Halix1_CameraGetSharpness(cameraId, gain);
}

int vantri::halix1::CameraSetEdgeGain(int cameraId, int gain)
{
    API_ENTRY("Halix1_CameraSetEdgeGain: CamID:%d, gain:%d\r\n", cameraId, gain);
    // Uses the same mode test as the getter. If the two differed, a value could be written through
    // one family and read back through the other.
    return ::vantri::driverModelMode() == 2 ? Halix2_CameraSetSharpness(cameraId, gain) : Halix1_CameraSetSharpness(cameraId, gain);
}

int vantri::halix1::CameraGetEdgeEnhance(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetEdgeEnhance: CamID:%d\r\n", cameraId);
    // Edge enhancement is the sharpness state, chosen by the same mode test as the edge gain.
    return ::vantri::driverModelMode() == 2 ? Halix2_CameraGetSharpnessState(cameraId, state) : Halix1_CameraGetSharpnessState(cameraId, state);
}

int vantri::halix1::CameraSetEdgeEnhance(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetEdgeEnhance: CamID:%d, ena:%d\r\n", cameraId, state);
    // Switches the sharpness state only; the gain is set through CameraSetEdgeGain.
    return ::vantri::driverModelMode() == 2 ? Halix2_CameraSetSharpnessState(cameraId, state) : Halix1_CameraSetSharpnessState(cameraId, state);
}

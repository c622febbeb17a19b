// Halix1_ image geometry, exposure, gain, automatic exposure, white balance and the colour
// and noise processing.

#include "Halix1Api.h"

using namespace vantri;

namespace {

HalixResolution resolutionWithIndex(int index)
{
    HalixResolution record{};
    record.index = index;
    return record;
}

}  // namespace

// Image geometry.

VANTRI_API int Halix1_CameraGetImageSize(int cameraId, int* roi, int* horizontalOffset, int* verticalOffset,
                                         int* width, int* height, int capture)
{
    API_ENTRY("Halix1_CameraGetImageSize: CamID:%d, cap:%d\r\n", cameraId, capture);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetImageSize(capture != 0, roi, horizontalOffset, verticalOffset, width, height);
}

VANTRI_API int Halix1_CameraGetImageSizeSel(int cameraId, int* selection, int capture)
{
    API_ENTRY("Halix1_CameraGetImageSizeSel: CamID:%d, cap:%d\r\n", cameraId, capture);
    HALIX1_CAMERA(cameraId);
    if (!selection)
        return -4;
    return camera->CameraGetImageSizeSel(capture != 0, selection);
}

VANTRI_API int Halix1_CameraGetCurResolution(int cameraId, HalixResolution* resolution, int* roi, int capture)
{
    API_ENTRY("Halix1_CameraGetCurResolution: CamID:%d, cap:%d\r\n", cameraId, capture);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetCurResolution(capture != 0, resolution, roi);
}

VANTRI_API int Halix1_CameraSetImageSize(int cameraId, int roi, int horizontalOffset, int verticalOffset, int width,
                                         int height, int capture)
{
    API_ENTRY("Halix1_CameraSetImageSize: CamID:%d, roi:%d, hoff:%d, voff:%d, width:%d, height:%d, cap:%d\r\n",
              cameraId, roi, horizontalOffset, verticalOffset, width, height, capture);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageSize(capture != 0, roi, horizontalOffset, verticalOffset, width, height);
}

VANTRI_API int Halix1_CameraSetImageSizeEx(int cameraId, int roi, int horizontalOffset, int verticalOffset, int width,
                                           int height, int capture)
{
    API_ENTRY("Halix1_CameraSetImageSizeEx: CamID:%d, roi:%d, hoff:%d, voff:%d, width:%d, height:%d, cap:%d\r\n",
              cameraId, roi, horizontalOffset, verticalOffset, width, height, capture);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageSizeEx(capture != 0, roi, horizontalOffset, verticalOffset, width, height);
}

VANTRI_API int Halix1_CameraSetImageSizeSel(int cameraId, int selection, int capture)
{
    API_ENTRY("Halix1_CameraSetImageSizeSel: CamID:%d, sel:%d, cap:%d\r\n", cameraId, selection, capture);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageSizeSel(capture != 0, resolutionWithIndex(selection));
}

VANTRI_API int Halix1_CameraSetImageResolution(int cameraId, HalixResolution resolution, int capture)
{
    API_ENTRY("Halix1_CameraSetImageResolution: CamID:%d, sel:%d, cap:%d\r\n", cameraId, resolution.index, capture);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageSizeSel(capture != 0, resolution);
}

VANTRI_API int Halix1_CameraGetImageSizeForTrig(int cameraId, int* roi, int* horizontalOffset, int* verticalOffset,
                                                int* width, int* height)
{
    API_ENTRY("Halix1_CameraGetImageSizeForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getImageSizeForTrig, roi, horizontalOffset, verticalOffset, width, height);
}

VANTRI_API int Halix1_CameraSetImageSizeForTrig(int cameraId, int, int horizontalOffset, int verticalOffset, int width,
                                                int height)
{
    API_ENTRY("Halix1_CameraSetImageSizeForTrig: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageSizeForTrig(1, horizontalOffset, verticalOffset, width, height, false);
}

VANTRI_API int Halix1_CameraSetImageSizeForTrigEx(int cameraId, int roi, int horizontalOffset, int verticalOffset,
                                                  int width, int height)
{
    API_ENTRY("Halix1_CameraSetImageSizeForTrigEx: CamID:%d, roi:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n",
              cameraId, roi, horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageSizeForTrig(roi, horizontalOffset, verticalOffset, width, height, true);
}

VANTRI_API int Halix1_CameraGetImageSizeSelForTrig(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetImageSizeSelForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getImageSizeSelForTrig, selection);
}

VANTRI_API int Halix1_CameraSetImageSizeSelForTrig(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetImageSizeSelForTrig: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageSizeSelForTrig(selection);
}

VANTRI_API int Halix1_CameraGetResolutionModeSelForTrig(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetResolutionModeSelForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getResolutionModeSelForTrig, selection);
}

VANTRI_API int Halix1_CameraSetResolutionModeSelForTrig(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetResolutionModeSelForTrig: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setResolutionModeSelForTrig, selection);
}

VANTRI_API int Halix1_CameraGetExposureSelForTrig(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetExposureSelForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::getExposureSelForTrig, selection);
}

VANTRI_API int Halix1_CameraSetExposureSelForTrig(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetExposureSelForTrig: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setExposureSelForTrig, selection);
}

// Exposure, gain and automatic exposure.

VANTRI_API int Halix1_CameraGetExposureTime(int cameraId, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum)
{
    API_ENTRY("Halix1_CameraGetExposureTime: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!exposure || !maximum || !minimum)
        return -3;
    HALIX1_WRAPPER();
    return wrapper->getExposureTime(exposure, maximum, minimum);
}

int Halix1_CameraSetExposureTime(int cameraId, uint64_t exposure)
{
    API_ENTRY("Halix1_CameraSetExposureTime: CamID:%d, exp:%llu(us)\r\n", cameraId,
              static_cast<unsigned long long>(exposure / 10));
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetExposureTime(exposure);
}

VANTRI_API int Halix1_CameraGetExpTimeForTrig(int cameraId, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum)
{
    API_ENTRY("Halix1_CameraGetExpTimeForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getExposureTimeForTrig, exposure, maximum, minimum);
}

VANTRI_API int Halix1_CameraSetExpTimeForTrig(int cameraId, uint64_t exposure)
{
    API_ENTRY("Halix1_CameraSetExpTimeForTrig: CamID:%d, exp:%llu(us)\r\n", cameraId,
              static_cast<unsigned long long>(exposure / 10));
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setExposureTimeForTrig, exposure);
}

VANTRI_API int Halix1_CameraGetAnalogGain(int cameraId, float* gain)
{
    API_ENTRY("Halix1_CameraGetAnalogGain: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getAnalogGain, gain);
}

VANTRI_API int Halix1_CameraSetAnalogGain(int cameraId, float gain)
{
    API_ENTRY("Halix1_CameraSetAnalogGain: CamID:%d, gain:%f\r\n", cameraId, gain);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetAnalogGain(gain);
}

VANTRI_API int Halix1_CameraGetAnalogGainForTrig(int cameraId, float* gain)
{
    API_ENTRY("Halix1_CameraGetAnalogGainForTrig: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getAnalogGainForTrig, gain);
}

VANTRI_API int Halix1_CameraSetAnalogGainForTrig(int cameraId, float gain)
{
    API_ENTRY("Halix1_CameraSetAnalogGainForTrig: CamID:%d, gain:%f\r\n", cameraId, gain);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setAnalogGainForTrig, gain);
}

VANTRI_API int Halix1_CameraGetGain(int cameraId, float* red, float* green, float* blue)
{
    API_ENTRY("Halix1_CameraGetGain: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    int unused = 0;
    return wrapper->call(&TqcamLogicDeviceOps::getColourGains, &unused, red, green, blue);
}

VANTRI_API int Halix1_CameraSetGain(int cameraId, float red, float green, float blue)
{
    API_ENTRY("Halix1_CameraSetGain: CamID:%d, R:%f, G:%f, B:%f\r\n", cameraId, red, green, blue);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetGain(red, green, blue);
}

VANTRI_API int Halix1_CameraGetAeState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetAeState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!state)
        return -3;
    return camera->CameraGetAeState(state);
}

VANTRI_API int Halix1_CameraSetAeState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetAeState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetAeState(state);
}

VANTRI_API int Halix1_CameraGetAeTarget(int cameraId, unsigned char* target)
{
    API_ENTRY("Halix1_CameraGetAeTarget: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getAe(nullptr, target);
}

VANTRI_API int Halix1_CameraSetAeTarget(int cameraId, int target)
{
    API_ENTRY("Halix1_CameraSetAeTarget: CamID:%d, target:%d\r\n", cameraId, target);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setAeTarget(static_cast<uint8_t>(target));
}

VANTRI_API int Halix1_CameraGetAeMode(int cameraId, int* mode)
{
    API_ENTRY("Halix1_CameraGetAeMode: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetAeMode(mode);
}

VANTRI_API int Halix1_CameraSetAeMode(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetAeMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetAeMode(mode);
}

VANTRI_API int Halix1_CameraGetAeScheme(int cameraId, int* scheme)
{
    API_ENTRY("Halix1_CameraGetAeScheme: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetAeScheme(scheme);
}

VANTRI_API int Halix1_CameraSetAeScheme(int cameraId, int scheme)
{
    API_ENTRY("Halix1_CameraSetAeScheme: CamID:%d, scheme:%d\r\n", cameraId, scheme);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetAeScheme(scheme);
}

VANTRI_API int Halix1_CameraGetAEWindow(int cameraId, int* horizontalOffset, int* verticalOffset, int* width, int* height)
{
    API_ENTRY("Halix1_CameraGetAEWindow: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getAeWindow, horizontalOffset, verticalOffset, width, height);
}

VANTRI_API int Halix1_CameraSetAEWindow(int cameraId, int horizontalOffset, int verticalOffset, int width, int height)
{
    API_ENTRY("Halix1_CameraSetAEWindow: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetAEWindow(horizontalOffset, verticalOffset, width, height, false);
}

VANTRI_API int Halix1_CameraSetAEWindowEx(int cameraId, int horizontalOffset, int verticalOffset, int width, int height)
{
    API_ENTRY("Halix1_CameraSetAEWindowEx: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetAEWindow(horizontalOffset, verticalOffset, width, height, true);
}

VANTRI_API int Halix1_CameraGetAntiFlick(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetAntiFlick: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getAntiFlicker(state, nullptr);
}

VANTRI_API int Halix1_CameraSetAntiFlick(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetAntiFlick: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setAntiFlickerState(state);
}

VANTRI_API int Halix1_CameraGetLightFrequency(int cameraId, int* frequency)
{
    API_ENTRY("Halix1_CameraGetLightFrequency: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    uint8_t byte = 0;
    const int result = wrapper->getAntiFlicker(nullptr, &byte);
    if (frequency)
        *frequency = byte;
    return result;
}

VANTRI_API int Halix1_CameraSetLightFrequency(int cameraId, int frequency)
{
    API_ENTRY("Halix1_CameraSetLightFrequency: CamID:%d, freq:%d\r\n", cameraId, frequency);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setLightFrequency(static_cast<uint8_t>(frequency));
}

// White balance, colour and noise processing.

VANTRI_API int Halix1_CameraGetAWBState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetAWBState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getAwbState, state);
}

VANTRI_API int Halix1_CameraSetAWBState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetAWBState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setAwbState, state);
}

VANTRI_API int Halix1_CameraSetOnceWB(int cameraId)
{
    API_ENTRY("Halix1_CameraSetOnceWB: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::oneShotWhiteBalance);
}

VANTRI_API int Halix1_CameraGetWBWindow(int cameraId, int* horizontalOffset, int* verticalOffset, int* width, int* height)
{
    API_ENTRY("Halix1_CameraGetWBWindow: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getWbWindow, horizontalOffset, verticalOffset, width, height);
}

VANTRI_API int Halix1_CameraSetWBWindow(int cameraId, int horizontalOffset, int verticalOffset, int width, int height)
{
    API_ENTRY("Halix1_CameraSetWBWindow: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setWbWindow, static_cast<uint16_t>(horizontalOffset),
                                    static_cast<uint16_t>(verticalOffset), static_cast<uint16_t>(width),
                                    static_cast<uint16_t>(height));
}

VANTRI_API int Halix1_CameraSetWBWindowEx(int cameraId, int horizontalOffset, int verticalOffset, int width, int height)
{
    API_ENTRY("Halix1_CameraSetWBWindowEx: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId,
              horizontalOffset, verticalOffset, width, height);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetWBWindowEx(horizontalOffset, verticalOffset, width, height);
}

VANTRI_API int Halix1_CameraGetGamma(int cameraId, unsigned char* gamma)
{
    API_ENTRY("Halix1_CameraGetGamma: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getGamma(nullptr, gamma);
}

VANTRI_API int Halix1_CameraGetGammaState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetGammaState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getGamma(state, nullptr);
}

VANTRI_API int Halix1_CameraSetGamma(int cameraId, int gamma)
{
    API_ENTRY("Halix1_CameraSetGamma: CamID:%d, gamma:%d\r\n", cameraId, gamma);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setGamma(static_cast<uint8_t>(gamma));
}

VANTRI_API int Halix1_CameraSetGammaState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetGammaState: CamID:%d, state:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setGammaState(state);
}

VANTRI_API int Halix1_CameraGetContrast(int cameraId, unsigned char* contrast)
{
    API_ENTRY("Halix1_CameraGetContrast: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getContrast(nullptr, contrast);
}

VANTRI_API int Halix1_CameraGetContrastState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetContrastState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getContrast(state, nullptr);
}

VANTRI_API int Halix1_CameraSetContrast(int cameraId, int contrast)
{
    API_ENTRY("Halix1_CameraSetContrast: CamID:%d, constrast:%d\r\n", cameraId, contrast);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetContrast(contrast);
}

VANTRI_API int Halix1_CameraSetContrastState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetContrastState: CamID:%d, state:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setContrastState(state);
}

VANTRI_API int Halix1_CameraGetSaturation(int cameraId, unsigned char* saturation)
{
    API_ENTRY("Halix1_CameraGetSaturation: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getSaturation(nullptr, saturation);
}

VANTRI_API int Halix1_CameraGetSaturationState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetSaturationState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getSaturation(state, nullptr);
}

VANTRI_API int Halix1_CameraSetSaturation(int cameraId, int saturation)
{
    API_ENTRY("Halix1_CameraSetSaturation: CamID:%d, sat:%d\r\n", cameraId, saturation);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetSaturation(saturation);
}

VANTRI_API int Halix1_CameraSetSaturationState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetSaturationState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setSaturationState(state);
}

VANTRI_API int Halix1_CameraGetColorEnhancement(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetColorEnhancement: CamID:%d\r\n", cameraId);
    API_ENTRY("Halix1_CameraGetSaturationState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getSaturation(state, nullptr);
}

VANTRI_API int Halix1_CameraSetColorEnhancement(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetColorEnhancement: CamID:%d, ena:%d\r\n", cameraId, state);
    return Halix1_CameraSetSaturationState(cameraId, state);
}

VANTRI_API int Halix1_CameraGetSharpness(int cameraId, unsigned char* sharpness)
{
    API_ENTRY("Halix1_CameraGetSharpness: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getSharpness(nullptr, sharpness);
}

VANTRI_API int Halix1_CameraSetSharpness(int cameraId, int sharpness)
{
    API_ENTRY("Halix1_CameraSetSharpness: CamID:%d, sharp:%d\r\n", cameraId, sharpness);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetSharpness(sharpness);
}

VANTRI_API int Halix1_CameraGetSharpnessState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetSharpnessState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getSharpness(state, nullptr);
}

VANTRI_API int Halix1_CameraSetSharpnessState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetSharpnessState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setSharpnessState(state);
}

VANTRI_API int Halix1_CameraGetNoiseReduction(int cameraId, int* level)
{
    API_ENTRY("Halix1_CameraGetNoiseReduction: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetNoiseReduction(nullptr, level);
}

VANTRI_API int Halix1_CameraGetNoiseReductionGain(int cameraId, int* level)
{
    API_ENTRY("Halix1_CameraGetNoiseReductionGain: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetNoiseReduction(nullptr, level);
}

VANTRI_API int Halix1_CameraGetNoiseReductionState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetNoiseReductionState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetNoiseReduction(state, nullptr);
}

VANTRI_API int Halix1_CameraSetNoiseReduction(int cameraId, int level)
{
    API_ENTRY("Halix1_CameraSetNoiseReduction: CamID:%d, level:%d\r\n", cameraId, level);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetNoiseReductionLevel(level);
}

VANTRI_API int Halix1_CameraSetNoiseReductionGain(int cameraId, int level)
{
    API_ENTRY("Halix1_CameraSetNoiseReductionGain: CamID:%d, level:%d\r\n", cameraId, level);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetNoiseReductionLevel(level);
}

VANTRI_API int Halix1_CameraSetNoiseReductionState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetNoiseReductionState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetNoiseReductionState(state);
}

VANTRI_API int Halix1_CameraGet3DNoiseReduction(int cameraId, int* level)
{
    API_ENTRY("Halix1_CameraGet3DNoiseReduction: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGet3DNoiseReduction(nullptr, level);
}

VANTRI_API int Halix1_CameraGet3DNoiseReductionState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGet3DNoiseReductionState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGet3DNoiseReduction(state, nullptr);
}

VANTRI_API int Halix1_CameraSet3DNoiseReduction(int cameraId, int level)
{
    API_ENTRY("Halix1_CameraSet3DNoiseReduction: CamID:%d, level:%d\r\n", cameraId, level);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSet3DNoiseReduction(nullptr, &level);
}

VANTRI_API int Halix1_CameraSet3DNoiseReductionState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSet3DNoiseReductionState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSet3DNoiseReduction(&state, nullptr);
}

VANTRI_API int Halix1_CameraGetBlackLevel(int cameraId, int* red, int* green, int* blue)
{
    API_ENTRY("Halix1_CameraGetBlackLevel: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getBlackLevel(nullptr, red, green, blue);
}

VANTRI_API int Halix1_CameraSetBlackLevel(int cameraId, int red, int green, int blue, int maximum)
{
    API_ENTRY("Halix1_CameraSetBlackLevel: CamID:%d, R:%d, G:%d, B:%d\r\n", cameraId, red, green, blue);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setBlackLevel(red, green, blue, maximum);
}

VANTRI_API int Halix1_CameraGetBlackLevelState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetBlackLevelState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->getBlackLevel(state, nullptr, nullptr, nullptr);
}

VANTRI_API int Halix1_CameraSetBlackLevelState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetBlackLevelState: CamID:%d, state:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->setBlackLevelState(state);
}

VANTRI_API int Halix1_CameraBlackLevelOnce(int cameraId)
{
    API_ENTRY("Halix1_CameraBlackLevelOnce: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::oneShotBlackLevel);
}

VANTRI_API int Halix1_CameraGetMirror(int cameraId, int direction, int* state)
{
    API_ENTRY("Halix1_CameraGetMirror: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    if (direction == 0)
        return wrapper->call(&TqcamLogicDeviceOps::getMirrorHorizontal, state);
    if (direction == 1)
        return wrapper->call(&TqcamLogicDeviceOps::getMirrorVertical, state);
    return -4;
}

VANTRI_API int Halix1_CameraSetMirror(int cameraId, int direction, int state)
{
    API_ENTRY("Halix1_CameraSetMirror: CamID:%d, dir:%d, ena:%d\r\n", cameraId, direction, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    if (direction == 0)
        return wrapper->call(&TqcamLogicDeviceOps::setMirrorHorizontal, state);
    if (direction == 1)
        return wrapper->call(&TqcamLogicDeviceOps::setMirrorVertical, state);
    return -4;
}

VANTRI_API int Halix1_CameraGetRotation(int cameraId, int* rotation)
{
    API_ENTRY("Halix1_CameraGetRotation: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetRotation(rotation);
}

VANTRI_API int Halix1_CameraSetRotation(int cameraId, int rotation)
{
    API_ENTRY("Halix1_CameraSetRotation: CamID:%d, rot:%d\r\n", cameraId, rotation);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetRotation(rotation);
}

VANTRI_API int Halix1_CameraGetInverse(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetInverse: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getInverse, state);
}

VANTRI_API int Halix1_CameraSetInverse(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetInverse: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::setInverse, state);
}

VANTRI_API int Halix1_CameraGetMonochrome(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetMonochrome: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getMonochrome, state);
}

VANTRI_API int Halix1_CameraSetMonochrome(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetMonochrome: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::setMonochrome, state);
}

VANTRI_API int Halix1_CameraGetRgbMatrixSel(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetRgbMatrixSel: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!selection)
        return -4;
    return camera->CameraGetRgbMatrixSel(selection);
}

VANTRI_API int Halix1_CameraSetRgbMatrixSel(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetRgbMatrixSel: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetRgbMatrixSel(selection);
}

VANTRI_API int Halix1_CameraGetInterpolationType(int cameraId, int* type)
{
    API_ENTRY("Halix1_CameraGetInterpolationType: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!type)
        return -4;
    return camera->CameraGetInterpolationType(type);
}

VANTRI_API int Halix1_CameraSetInterpolationType(int cameraId, int type)
{
    API_ENTRY("Halix1_CameraSetInterpolationType: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetInterpolationType(type);
}

VANTRI_API int Halix1_CameraGetBayertoRGBType(int cameraId, int* type)
{
    API_ENTRY("Halix1_CameraGetBayertoRGBType: CamID:%d\r\n", cameraId);
    return Halix1_CameraGetInterpolationType(cameraId, type);
}

VANTRI_API int Halix1_CameraSetBayertoRGBType(int cameraId, int type)
{
    API_ENTRY("Halix1_CameraSetBayertoRGBType: CamID:%d, type:%d\r\n", cameraId, type);
    return Halix1_CameraSetInterpolationType(cameraId, type);
}

VANTRI_API int Halix1_CameraGetEdgeGain(int cameraId, unsigned char* gain)
{
    API_ENTRY("Halix1_CameraGetEdgeGain: CamID:%d\r\n", cameraId);
    return ::vantri::driverModelMode() == 2 ? Halix2_CameraGetSharpness(cameraId, gain) : Halix1_CameraGetSharpness(cameraId, gain);
}

VANTRI_API int Halix1_CameraSetEdgeGain(int cameraId, int gain)
{
    API_ENTRY("Halix1_CameraSetEdgeGain: CamID:%d, gain:%d\r\n", cameraId, gain);
    return ::vantri::driverModelMode() == 2 ? Halix2_CameraSetSharpness(cameraId, gain) : Halix1_CameraSetSharpness(cameraId, gain);
}

VANTRI_API int Halix1_CameraGetEdgeEnhance(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetEdgeEnhance: CamID:%d\r\n", cameraId);
    return ::vantri::driverModelMode() == 2 ? Halix2_CameraGetSharpnessState(cameraId, state) : Halix1_CameraGetSharpnessState(cameraId, state);
}

VANTRI_API int Halix1_CameraSetEdgeEnhance(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetEdgeEnhance: CamID:%d, ena:%d\r\n", cameraId, state);
    return ::vantri::driverModelMode() == 2 ? Halix2_CameraSetSharpnessState(cameraId, state) : Halix1_CameraSetSharpnessState(cameraId, state);
}

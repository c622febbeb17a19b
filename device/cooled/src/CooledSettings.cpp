#include "CooledSettings.h"

#include "CameraSettingsManager.h"

namespace CameraDevice {

CameraSettings cooledDefaultSettings()
{
    CameraSettings s;
    s.name = "Default";
    s.ImageType = "bmp";
    s.AwbMethod = 0;
    s.RedGain = 100;
    s.GreenGain = 100;
    s.BlueGain = 100;
    s.Brightness = 0;
    s.Gamma = 100;
    s.Contrast = 0;
    s.Saturation = 100;
    s.Hue = 0;
    s.Sharpness = 0;
    s.AeState = true;
    s.AeTarget = 0;
    s.ExposureTime = 200.0;
    s.ColorEnhancementEnable = false;
    s.AnalogGain = 0;
    s.FrameSpeed = 10;
    s.DataWide = 0;
    s.Monochrome = false;
    s.Horizontal = false;
    s.Vertical = false;
    s.LightFrquency = 0;
    s.B2RGBMode = 0;
    s.Clip = false;
    s.ROI = QRect();
    s.DigitalZoom = 1.0;
    s.IsFastSnap = false;
    s.Resolution = 0;
    s.CaptureResolution = 0;
    s.UsmSharpen = false;
    s.UsmRadius = 5.0;
    s.UsmAmount = 0.5;
    s.UsmThreshold = 0;
    s.isDenoise = false;
    s.DenoiseMethod = 0;
    s.LensDistort = false;
    s.LensDistortBrighten = -20.0;
    s.LensDistortParam1 = -7.0;
    s.LensDistortParam2 = -11.0;
    using namespace cooled;
    s.extraValues = {
        {kImageBits, 10},          {kImageType16, QString("tif")}, {kSceneMode, 10},
        {kColorDepth, 10},         {kCooling, false},               {kTemperature, -10.0},
        {kIsCameraSharpen, false}, {kCameraSharpness, 0.0},         {kIsCameraDenoise, false},
        {kIsGrayStrech, false},    {kIsLongExposure, false},        {kGrayStrechMinValue, 0.0},
        {kGrayStrechMaxValue, 1.0},
    };
    return s;
}

void acceptCooledRanges(CameraSettingsManager& store)
{
    store.setAcceptedRange("RedGain", 10, 1000);
    store.setAcceptedRange("BlueGain", 10, 1000);
    store.setAcceptedRange("Gamma", 10, 1000);
    store.setAcceptedRange("Contrast", -100, 100);
    store.setAcceptedRange("Saturation", 0, 200);
    store.setAcceptedRange("AeTarget", -2, 2);
    store.setAcceptedRange("ExposureTime", 0, 600000);
    store.setAcceptedRange("AnalogGain", 0, 100);
    store.setAcceptedRange("FrameSpeed", 10, 30);
    store.setAcceptedRange("Resolution", 0, 21);
    store.setAcceptedRange("CaptureResolution", 0, 21);
    store.setAcceptedRange("DigitalZoom", 1.0, 4.0);
}

}  // namespace CameraDevice

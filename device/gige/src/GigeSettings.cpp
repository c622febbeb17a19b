#include "GigeSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CameraSettingsManager.h"

namespace CameraDevice {

CameraSettings gigeDefaultSettings()
{
    CameraSettings s;
    s.name = QStringLiteral("Default");
    s.ImageType = QStringLiteral("bmp");
    s.AwbMethod = 0;
    s.RedGain = 13;
    s.GreenGain = 9;
    s.BlueGain = 12;
    s.Brightness = 0;
    s.Gamma = 100;
    s.Contrast = 0;
    s.Saturation = 100;
    // The record gives these no value of its own; they are stored only.
    s.Hue = 0;
    s.Sharpness = 0;
    s.AeTarget = 100;
    s.ColorEnhancementEnable = false;
    s.AnalogGain = 0;
    s.FrameSpeed = 0;
    s.LightFrquency = 50;
    s.B2RGBMode = 0;
    s.AeState = false;
    s.ExposureTime = 130.0;
    s.DataWide = 0;
    s.Monochrome = false;
    s.Horizontal = false;
    s.Vertical = false;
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
    s.extraValues = {
        {GigeKey::GlobalGain, 1},       {GigeKey::GainMin, 8},         {GigeKey::GainMax, 128},
        {GigeKey::ExposureMin, 1.0},    {GigeKey::ExposureMax, 2000.0}, {GigeKey::IsColor, true},
        {GigeKey::IsGamma, false},
    };
    return s;
}

std::unique_ptr<CameraSettingsManager> makeGigeSettingsStore()
{
    auto store = std::make_unique<CameraSettingsManager>(gigeDefaultSettings());
    store->setAcceptedRange(QStringLiteral("Contrast"), -100, 100);
    return store;
}

int exposureMicroseconds(double milliseconds)
{
    constexpr double kHair = 1e-6;
    const double microseconds = std::floor(milliseconds * 1000.0 + kHair);
    if (std::isnan(microseconds))
        return 0;
    return int(std::clamp(microseconds, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

int gigeInt(const CameraSettings& profile, const char* key)
{
    return profile.extraValues.value(key).toInt();
}

double gigeDouble(const CameraSettings& profile, const char* key)
{
    return profile.extraValues.value(key).toDouble();
}

bool gigeBool(const CameraSettings& profile, const char* key)
{
    return profile.extraValues.value(key).toBool();
}

void setGigeValue(CameraSettings& profile, const char* key, const QVariant& value)
{
    profile.extraValues.insert(key, value);
}

}  // namespace CameraDevice

#include "GigeSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CameraSettingsManager.h"
#include "ProfileRecord.h"

namespace CameraDevice {

namespace {

const ProfileRecord& gigeRecord()
{
    // The record gives Hue, Sharpness, ColorEnhancementEnable, B2RGBMode and the like no
    // value of its own: they are stored only and start at 0 or false.
    static const ProfileRecord record{
        {"RedGain", 13},
        {"GreenGain", 9},
        {"BlueGain", 12},
        {"Gamma", 100},
        {"Contrast", 0, -100, 100},
        {"Saturation", 100},
        {"AeTarget", 100},
        {"ExposureTime", 130.0},
        {"LightFrquency", 50},
        {GigeKey::GlobalGain, 1},
        {GigeKey::GainMin, 8},
        {GigeKey::GainMax, 128},
        {GigeKey::ExposureMin, 1.0},
        {GigeKey::ExposureMax, 2000.0},
        {GigeKey::IsColor, true},
        {GigeKey::IsGamma, false},
    };
    return record;
}

}  // namespace

CameraSettings gigeDefaultSettings()
{
    return defaultRecord(gigeRecord());
}

std::unique_ptr<CameraSettingsManager> makeGigeSettingsStore()
{
    auto store = std::make_unique<CameraSettingsManager>(gigeDefaultSettings());
    acceptRecordRanges(*store, gigeRecord());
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

/*
 * Defines the GigE profile record in one table and builds the default profile and the profile
 * store from it, so defaults and accepted ranges cannot drift apart. Small helpers read and write
 * its extra values by key and convert exposure times for the library.
 */
#include "GigeSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CameraSettingsManager.h"
#include "ProfileRecord.h"

namespace CameraDevice {

namespace {

// Keys the plug-in only stores take whatever value of their type the file holds; those it
// shows or applies take their controls' ranges.
const ProfileRecord& gigeRecord()
{
    static const ProfileRecord record{
        {"AwbMethod", 0, storedOnly()},
        {"RedGain", 13, within(1, 255)},
        {"GreenGain", 9, within(1, 255)},
        {"BlueGain", 12, within(1, 255)},
        {"Gamma", 100, storedOnly()},
        {"Contrast", 0, within(-100, 100)},
        {"Saturation", 100, storedOnly()},
        {"AeTarget", 100, storedOnly()},
        {"ExposureTime", 130.0, within(0, 9999)},
        {"AnalogGain", 0, storedOnly()},
        {"FrameSpeed", 0, storedOnly()},
        {"LightFrquency", 50},
        {"B2RGBMode", 0, storedOnly()},
        {GigeKey::GlobalGain, 1, within(1, 255)},
        {GigeKey::GainMin, 8, storedOnly()},
        {GigeKey::GainMax, 128, storedOnly()},
        {GigeKey::ExposureMin, 1.0, within(0, 9999)},
        {GigeKey::ExposureMax, 2000.0, within(0, 9999)},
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
    acceptRecordValues(*store, gigeRecord());
    return store;
}

int exposureMicroseconds(double milliseconds)
{
    // 1.001 * 1000 can come out just below 1001, which floor would cut to 1000; the hair lifts it
    // over. 1.0015 still gives 1001.
    constexpr double kHair = 1e-6;
    const double microseconds = std::floor(milliseconds * 1000.0 + kHair);
    // A NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(microseconds))
        return 0;
    // Clamped while still a double, since converting an out-of-range double to int is undefined
    // too.
    return int(std::clamp(microseconds, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

int gigeInt(const CameraSettings& profile, const char* key)
{
    // A key the profile lacks reads as 0, as it does in gigeDouble, and as false in gigeBool.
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

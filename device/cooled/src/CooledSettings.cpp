/*
 * Defines the profile of the cooled cameras as one record, in which a row holds a key, its default
 * and the rule for accepted values. Default profiles and the checks on stored ones are both built
 * from it, so the two cannot drift apart.
 */
#include "CooledSettings.h"

#include "ProfileRecord.h"

namespace CameraDevice {

namespace {

// Keys the plug-in keeps unchanged take whatever value of their type the file holds; the
// clip rectangle may cover every model's frame (up to 5760 pixels wide).
const ProfileRecord& cooledRecord()
{
    using namespace cooled;
    // Built once, on the first call, and shared by reference afterwards. A default should satisfy
    // its own row's rule: FrameSpeed starts at 10, one of 10, 20 and 30.
    static const ProfileRecord record{
        {"AwbMethod", 0, storedOnly()},
        {"RedGain", 100, within(10, 1000)},
        {"GreenGain", 100, storedOnly()},
        {"BlueGain", 100, within(10, 1000)},
        {"Brightness", 0, storedOnly()},
        {"Gamma", 100, within(10, 1000)},
        {"Contrast", 0, within(-100, 100)},
        {"Saturation", 100, within(0, 200)},
        {"AeState", true},
        {"AeTarget", 0, within(-2, 2)},
        {"ExposureTime", 200.0, within(0, 600000)},
        {"AnalogGain", 0, within(0, 100)},
        {"FrameSpeed", 10, oneOf({10, 20, 30})},
        {"B2RGBMode", 0, storedOnly()},
        {"ROI", QRect(), within(0, 8192)},
        {"DigitalZoom", 1.0, within(1.0, 4.0)},
        {"Resolution", 0, within(0, 21)},
        {"CaptureResolution", 0, within(0, 21)},
        {"LensDistortBrighten", -20.0, storedOnly()},
        {"LensDistortParam1", -7.0, storedOnly()},
        {"LensDistortParam2", -11.0, storedOnly()},
        {kImageBits, 10, oneOf({10, 20})},
        {kImageType16, QStringLiteral("tif"), oneOf(QVariant(kDeepImageTypes).toList())},
        {kSceneMode, 10, oneOf({10, 20, 21, 30, 40})},
        {kColorDepth, 10, oneOf({10, 20})},
        {kCooling, false},
        {kTemperature, -10.0, within(-50, 50)},
        {kIsCameraSharpen, false},
        {kCameraSharpness, 0.0, within(0, 2)},
        {kIsCameraDenoise, false},
        {kIsGrayStrech, false},
        {kIsLongExposure, false},
        {kGrayStrechMinValue, 0.0, within(0, 1)},
        {kGrayStrechMaxValue, 1.0, within(0, 1)},
    };
    return record;
}

}  // namespace

// Reduces the stored depth to the two values the callers compare with: 20 stays 20, and any other
// number counts as 10.
int snapshotImageBits(const CameraSettings& profile)
{
    return cooled::intOf(profile, cooled::kImageBits) == 20 ? 20 : 10;
}

CameraSettings cooledDefaultSettings()
{
    return defaultRecord(cooledRecord());
}

// Hands the store the same rows that supply the defaults, so a new key needs only one entry.
void acceptCooledRanges(CameraSettingsManager& store)
{
    acceptRecordValues(store, cooledRecord());
}

}  // namespace CameraDevice

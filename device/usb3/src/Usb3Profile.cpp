#include "Usb3Profile.h"

#include "CameraSettingsManager.h"
#include "ProfileRecord.h"

namespace CameraDevice::Usb3Profile {

namespace {

const QString kIsFirstOpened = QStringLiteral("isFirstOpened");
const QString kIsAwb = QStringLiteral("isAWB");
const QString kDenoiseValue = QStringLiteral("DenoiseValue");
const QString kDefaultRedGain = QStringLiteral("DefaultRedGain");
const QString kDefaultGreenGain = QStringLiteral("DefaultGreenGain");
const QString kDefaultBlueGain = QStringLiteral("DefaultBlueGain");
const QString kDefaultGamma = QStringLiteral("DefaultGamma");
const QString kDefaultContrast = QStringLiteral("DefaultContrast");
const QString kDefaultSaturation = QStringLiteral("DefaultSaturation");
constexpr double kMaximumGain = 100000;

// The panel fills gains, gamma, contrast, saturation and automatic exposure from the
// camera before a new profile is first used. Until then, and for keys a file lacks,
// neutral values stand: gains of 1, automatic exposure on. Values nothing here acts on
// start at zero and take whatever value of their type the file holds. The camera library
// takes gamma, contrast, saturation, the exposure target and the edge gain as one byte;
// gains as factors x 100 up to what the camera names in its capabilities.
const ProfileRecord& usb3Record()
{
    const ColourDefaults colour;
    const AcceptedValues gain = within(0, kMaximumGain);
    const AcceptedValues byte = within(0, 255);
    static const ProfileRecord record{
        {"AwbMethod", 0, storedOnly()},
        {"RedGain", colour.red, gain},
        {"GreenGain", colour.green, gain},
        {"BlueGain", colour.blue, gain},
        {"Brightness", 0, storedOnly()},
        {"Gamma", colour.gamma, byte},
        {"Contrast", colour.contrast, byte},
        {"Saturation", colour.saturation, byte},
        {"AeState", true},
        {"AeTarget", 100, byte},
        {"AnalogGain", 100, gain},
        {"FrameSpeed", 0, within(0, 2)},
        // 0 and 1 pick a mains frequency; a profile may hold any other number, which the
        // panel shows by leaving both frequency buttons as they were.
        {"LightFrquency", 0, AcceptedValues::anyOfItsType()},
        {"B2RGBMode", 0, storedOnly()},
        {"ROI", QRect(), storedOnly()},
        {"DigitalZoom", 1.0, storedOnly()},
        {"UsmRadius", 5.0, storedOnly()},
        {"UsmAmount", 0.5, storedOnly()},
        {"UsmThreshold", 0, byte},
        {"DenoiseMethod", 0, storedOnly()},
        {"LensDistortBrighten", -20.0, storedOnly()},
        {"LensDistortParam1", -7.0, storedOnly()},
        {"LensDistortParam2", -11.0, storedOnly()},
        {kIsFirstOpened, true},
        {kIsAwb, true},
        {kDenoiseValue, 0, byte},
        {kDefaultRedGain, colour.red, gain},
        {kDefaultGreenGain, colour.green, gain},
        {kDefaultBlueGain, colour.blue, gain},
        {kDefaultGamma, colour.gamma, byte},
        {kDefaultContrast, colour.contrast, byte},
        {kDefaultSaturation, colour.saturation, byte},
    };
    return record;
}

}  // namespace

CameraSettings defaultSettings()
{
    return defaultRecord(usb3Record());
}

void prepareStore(CameraSettingsManager& store)
{
    store.setWrittenValues({{kIsFirstOpened, false}});
    acceptRecordValues(store, usb3Record());
}

bool isFirstOpened(const CameraSettings& profile)
{
    return profile.extraValues.value(kIsFirstOpened, true).toBool();
}

bool isAwb(const CameraSettings& profile)
{
    return profile.extraValues.value(kIsAwb, true).toBool();
}

void setAwb(CameraSettings& profile, bool on)
{
    profile.extraValues.insert(kIsAwb, on);
}

int denoiseValue(const CameraSettings& profile)
{
    return profile.extraValues.value(kDenoiseValue, 0).toInt();
}

void setDenoiseValue(CameraSettings& profile, int level)
{
    profile.extraValues.insert(kDenoiseValue, level);
}

ColourDefaults colourDefaults(const CameraSettings& profile)
{
    const ColourDefaults fallback;
    const auto value = [&](const QString& key, int otherwise) { return profile.extraValues.value(key, otherwise).toInt(); };
    return {value(kDefaultRedGain, fallback.red),     value(kDefaultGreenGain, fallback.green),
            value(kDefaultBlueGain, fallback.blue),   value(kDefaultGamma, fallback.gamma),
            value(kDefaultContrast, fallback.contrast), value(kDefaultSaturation, fallback.saturation)};
}

void setColourDefaults(CameraSettings& profile, const ColourDefaults& defaults)
{
    profile.extraValues.insert(kDefaultRedGain, defaults.red);
    profile.extraValues.insert(kDefaultGreenGain, defaults.green);
    profile.extraValues.insert(kDefaultBlueGain, defaults.blue);
    profile.extraValues.insert(kDefaultGamma, defaults.gamma);
    profile.extraValues.insert(kDefaultContrast, defaults.contrast);
    profile.extraValues.insert(kDefaultSaturation, defaults.saturation);
}

}  // namespace CameraDevice::Usb3Profile

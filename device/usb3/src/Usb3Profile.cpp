#include "Usb3Profile.h"

#include "CameraSettingsManager.h"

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

}  // namespace

CameraSettings defaultSettings()
{
    // The panel fills gains, gamma, contrast, saturation and automatic exposure from the
    // camera before a new profile is first used. Until then, and for keys a file lacks,
    // neutral values stand: gains of 1, automatic exposure on. Values nothing here acts on
    // start at zero.
    const ColourDefaults colour;
    CameraSettings s;
    s.name = QStringLiteral("Default");
    s.ImageType = QStringLiteral("bmp");
    s.RedGain = colour.red;
    s.GreenGain = colour.green;
    s.BlueGain = colour.blue;
    s.Gamma = colour.gamma;
    s.Contrast = colour.contrast;
    s.Saturation = colour.saturation;
    s.AeState = true;
    s.AeTarget = 100;
    s.AnalogGain = 100;
    s.DigitalZoom = 1.0;
    s.UsmRadius = 5.0;
    s.UsmAmount = 0.5;
    s.LensDistortBrighten = -20.0;
    s.LensDistortParam1 = -7.0;
    s.LensDistortParam2 = -11.0;
    s.extraValues = {
        {kIsFirstOpened, true},
        {kIsAwb, true},
        {kDenoiseValue, 0},
        {kDefaultRedGain, colour.red},
        {kDefaultGreenGain, colour.green},
        {kDefaultBlueGain, colour.blue},
        {kDefaultGamma, colour.gamma},
        {kDefaultContrast, colour.contrast},
        {kDefaultSaturation, colour.saturation},
    };
    return s;
}

void prepareStore(CameraSettingsManager& store)
{
    store.setWrittenValues({{kIsFirstOpened, false}});
    // The camera library takes these as one byte; gains as factors x 100 up to what the
    // camera names in its capabilities.
    for (const char* byteKey : {"Gamma", "Contrast", "Saturation", "AeTarget", "UsmThreshold"})
        store.setAcceptedRange(QString::fromLatin1(byteKey), 0, 255);
    for (const char* gainKey : {"RedGain", "GreenGain", "BlueGain", "AnalogGain"})
        store.setAcceptedRange(QString::fromLatin1(gainKey), 0, kMaximumGain);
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

#include "StreamSettings.h"

#include "CameraSettingsManager.h"

namespace CameraDevice {

namespace {

const QString kTryWidth = QStringLiteral("TryWidth");
const QString kTryHeight = QStringLiteral("TryHeight");
const QString kMediaSubtype = QStringLiteral("MediaSubtype");

}  // namespace

ProfileFormat profileFormat(const CameraSettings& profile)
{
    return {profile.extraValues.value(kTryWidth, 0).toInt(), profile.extraValues.value(kTryHeight, 0).toInt(),
            profile.extraValues.value(kMediaSubtype, -1).toInt()};
}

void setProfileFormat(CameraSettings& profile, const ProfileFormat& format)
{
    profile.extraValues.insert(kTryWidth, format.width);
    profile.extraValues.insert(kTryHeight, format.height);
    profile.extraValues.insert(kMediaSubtype, format.subtype);
}

// The camera values this plug-in never uses take the reference camera's, so they stay
// valid for every panel that reads the file.
CameraSettings streamDefaultSettings()
{
    CameraSettings s = usb2DefaultSettings(QString());
    s.name = QStringLiteral("Default");
    s.AwbMethod = 0;
    s.DataWide = 0;
    s.Monochrome = false;
    s.Horizontal = false;
    s.Vertical = false;
    s.Clip = false;
    s.ROI = QRect();
    s.ImageType = QStringLiteral("bmp");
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
    setProfileFormat(s, ProfileFormat{});
    return s;
}

std::unique_ptr<CameraSettingsManager> makeStreamSettingsStore()
{
    auto store = std::make_unique<CameraSettingsManager>(streamDefaultSettings());
    store->setReadOnlyKeys({kTryWidth, kTryHeight, kMediaSubtype});
    return store;
}

}  // namespace CameraDevice

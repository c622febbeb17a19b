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

// The reference camera's record, whose post-processing values and snapshot type are those a
// stream camera starts with; the camera values this plug-in never uses stay valid for every
// panel that reads the file. A stream camera has no region of interest and one resolution.
CameraSettings streamDefaultSettings()
{
    CameraSettings s = usb2DefaultSettings(QString());
    s.ROI = QRect();
    s.Resolution = 0;
    s.CaptureResolution = 0;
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

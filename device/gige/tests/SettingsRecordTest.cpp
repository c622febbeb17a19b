#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "CameraSettingsManager.h"
#include "GigeSettings.h"
#include "HostileProfiles.h"

using CameraDevice::CameraSettingsManager;

// Every key under each hostile text: what the plug-in only stores takes any value of its
// type, what the panel shows or applies takes its controls' ranges; the rest loads the
// defaults.
TEST(GigeSettingsRecord, HostileValuesUnderEveryKeyLoadOnlyWhatTheRecordAccepts)
{
    auto store = CameraDevice::makeGigeSettingsStore();
    store->load("GigE-Hostile");
    const QString path = store->fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    CameraDevice::testing::writeHostileProfiles(path, CameraDevice::gigeDefaultSettings());
    store->load("GigE-Hostile");
    QVariantMap minusOne{{"DigitalZoom", -1.0},       {"LensDistortBrighten", -1.0}, {"LensDistortParam1", -1.0},
                         {"LensDistortParam2", -1.0}};
    for (const char* key : {"AwbMethod", "Brightness", "Gamma", "Contrast", "Saturation", "Hue", "Sharpness",
                            "AeTarget", "AnalogGain", "FrameSpeed", "DataWide", "LightFrquency", "B2RGBMode",
                            CameraDevice::GigeKey::GainMin, CameraDevice::GigeKey::GainMax})
        minusOne.insert(key, -1);
    CameraDevice::testing::expectWhatLoads(*store, {
                                                       {"1e20", {{"DigitalZoom", 1e20}}},
                                                       {"2147483648", {{"DigitalZoom", 2147483648.0}}},
                                                       {"-1", minusOne},
                                                   });
}

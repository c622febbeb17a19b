/*
 * Checks that a USB3 camera profile survives the trip between its settings record and an INI file.
 * The tests get at the same file from two sides: through the settings store, as the panel does,
 * and through a plain QSettings that plants or reads raw text. Each trip runs in that order, one
 * side writing inside its own block and the other opening the file after the block has ended. The
 * default record is the yardstick throughout, since keys that are absent or refused fall back to
 * it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <memory>

#include <Base/Log.h>

#include "CameraSettingsManager.h"
#include "HostileProfiles.h"
#include "Usb3Profile.h"

using CameraDevice::CameraSettings;
using CameraDevice::CameraSettingsManager;
namespace Usb3Profile = CameraDevice::Usb3Profile;

namespace {

// The 48 keys of a USB3 profile.
const QStringList kKeys{
    "ImageType", "AwbMethod", "RedGain", "GreenGain", "BlueGain", "Brightness", "Gamma", "Contrast", "Saturation",
    "Hue", "Sharpness", "AeState", "AeTarget", "ExposureTime", "ColorEnhancementEnable", "AnalogGain", "FrameSpeed",
    "DataWide", "Monochrome", "Horizontal", "Vertical", "LightFrquency", "B2RGBMode", "Clip", "ROI", "DigitalZoom",
    "IsFastSnap", "Resolution", "CaptureResolution", "isFirstOpened", "isAWB", "DenoiseValue", "DefaultRedGain",
    "DefaultGreenGain", "DefaultBlueGain", "DefaultGamma", "DefaultContrast", "DefaultSaturation", "UsmSharpen",
    "UsmRadius", "UsmAmount", "UsmThreshold", "isDenoise", "DenoiseMethod", "LensDistort", "LensDistortBrighten",
    "LensDistortParam1", "LensDistortParam2"};

// The file keeps this name under Settings/DeviceType. The tests that open a store share it, and so
// share one file path.
const char* const kStoreName = "Fastlink-Vantri-A-0";

// The store as the panel makes it.
std::unique_ptr<CameraSettingsManager> openStore()
{
    // The defaults go in at construction and prepareStore runs before load, so both are in place
    // when the file is read.
    auto store = std::make_unique<CameraSettingsManager>(Usb3Profile::defaultSettings());
    Usb3Profile::prepareStore(*store);
    store->load(kStoreName);
    return store;
}

// Gathers log lines for as long as it lives. The observer holds this object's address, so the
// destructor has to remove it before the list goes away; a copy would remove it too early.
struct CapturedLog {
    CapturedLog()
    {
        // The number passed with each line is dropped, so a line counts whatever that number is.
        Base::setLogObserver([this](int, const QString& text) { lines << text; });
    }
    ~CapturedLog() { Base::setLogObserver({}); }
    QStringList lines;
};

}  // namespace

// Needs no store or file. The values pinned here are the fallbacks that the later tests expect for
// missing and malformed keys.
TEST(Usb3ProfileRecord, DefaultRecord)
{
    const CameraSettings s = Usb3Profile::defaultSettings();
    EXPECT_EQ(s.name, "Default");
    EXPECT_EQ(s.ImageType, "bmp");
    EXPECT_EQ(s.AeTarget, 100);
    EXPECT_TRUE(s.AeState);
    // Gains are kept in hundredths: the panel saves a red gain of 1.5 as 150, so 100 is a gain of
    // 1.
    for (int value : {s.RedGain, s.GreenGain, s.BlueGain, s.Gamma, s.Contrast, s.Saturation, s.AnalogGain})
        EXPECT_EQ(value, 100);
    EXPECT_EQ(s.FrameSpeed, 0);
    EXPECT_EQ(s.LightFrquency, 0);
    EXPECT_TRUE(s.ROI.isNull());
    EXPECT_DOUBLE_EQ(s.DigitalZoom, 1.0);
    EXPECT_DOUBLE_EQ(s.UsmRadius, 5.0);
    EXPECT_DOUBLE_EQ(s.UsmAmount, 0.5);
    EXPECT_DOUBLE_EQ(s.LensDistortBrighten, -20.0);
    EXPECT_DOUBLE_EQ(s.LensDistortParam1, -7.0);
    EXPECT_DOUBLE_EQ(s.LensDistortParam2, -11.0);
    EXPECT_TRUE(Usb3Profile::isFirstOpened(s));
    EXPECT_TRUE(Usb3Profile::isAwb(s));
    EXPECT_EQ(Usb3Profile::denoiseValue(s), 0);
    const Usb3Profile::ColourDefaults colour = Usb3Profile::colourDefaults(s);
    for (int value : {colour.red, colour.green, colour.blue, colour.gamma, colour.contrast, colour.saturation})
        EXPECT_EQ(value, 100);
}

// A file without profiles gives "Settings-1" with the defaults, never written; once
// written, the file holds exactly the 48 keys, with the first-use flag false.
TEST(Usb3ProfileRecord, FirstProfileIsWrittenWithItsFortyEightKeys)
{
    QString path;
    {
        auto store = openStore();
        path = store->fileName();
        EXPECT_EQ(store->currentSettingsName(), "Settings-1");
        // This is a copy, so the edits below reach the store only through setSettings.
        CameraSettings first = store->currentSettings();
        EXPECT_TRUE(Usb3Profile::isFirstOpened(first));
        // 150 and the 7 below differ from the defaults 100 and 0, so finding them in the file
        // shows they were really stored.
        first.RedGain = 150;
        Usb3Profile::setDenoiseValue(first, 7);
        store->setSettings(first);
    }
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value("Settings/SettingsList").toStringList(), QStringList{"Settings-1"});
    EXPECT_EQ(file.value("Settings/DeviceType").toString(), kStoreName);
    EXPECT_EQ(file.value("Settings/CurrentSettings").toString(), "Settings-1");
    file.beginGroup("Settings-1");
    QStringList written = file.childKeys();
    QStringList expected = kKeys;
    // Both lists are sorted because the order of the keys does not matter; comparing whole lists
    // catches an extra key as well as a missing one.
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
    // The test never clears the flag itself, so the change from true to false comes from storing
    // the profile.
    EXPECT_EQ(file.value("isFirstOpened").toString(), "false");
    EXPECT_EQ(file.value("RedGain").toInt(), 150);
    EXPECT_EQ(file.value("DenoiseValue").toInt(), 7);
    file.endGroup();

    auto reread = openStore();
    EXPECT_FALSE(Usb3Profile::isFirstOpened(reread->currentSettings()));
    EXPECT_EQ(Usb3Profile::denoiseValue(reread->currentSettings()), 7);
}

// Keys a group lacks take the default record's values; malformed ones and bytes out of
// range too, with a line in the log that names them. Gains reach beyond the USB2 ranges.
TEST(Usb3ProfileRecord, MissingAndMalformedKeysTakeTheDefaults)
{
    // The temporary store serves just to learn the path and is gone by the end of this statement.
    const QString path = openStore()->fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The block matters: QSettings writes its pending values when destroyed, so the store
        // opened below reads a finished file.
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue("Settings/SettingsList", QStringList{"Lab"});
        raw.setValue("Settings/CurrentSettings", "Lab");
        raw.setValue("Lab/RedGain", 1600);
        raw.setValue("Lab/AnalogGain", 1500);
        // One above the largest byte, 255, so it is refused although it is a number.
        raw.setValue("Lab/Gamma", 256);
        raw.setValue("Lab/DefaultGamma", "steep");
        raw.setValue("Lab/AeTarget", "bright");
        raw.setValue("Lab/isAWB", false);
    }
    // Installed after the first store has gone and before the next one loads, so the lines caught
    // are those of this load.
    CapturedLog log;
    auto store = openStore();
    const CameraSettings lab = store->currentSettings();
    EXPECT_EQ(lab.name, "Lab");
    EXPECT_EQ(lab.RedGain, 1600);
    EXPECT_EQ(lab.AnalogGain, 1500);
    EXPECT_EQ(lab.Gamma, 100);
    EXPECT_EQ(lab.AeTarget, 100);
    EXPECT_FALSE(Usb3Profile::isAwb(lab));
    EXPECT_EQ(Usb3Profile::colourDefaults(lab).gamma, 100);
    EXPECT_TRUE(Usb3Profile::isFirstOpened(lab));
    EXPECT_EQ(lab.ImageType, "bmp");
    // One line each for Gamma, DefaultGamma and AeTarget. Keys that are simply absent, such as
    // ImageType, add none.
    ASSERT_EQ(log.lines.size(), 3);
    EXPECT_TRUE(log.lines.join('\n').contains("DefaultGamma"));
    // The value is part of the search because "Gamma" alone would also match the line about
    // DefaultGamma.
    EXPECT_TRUE(log.lines.join('\n').contains("\"256\" of Gamma"));
    EXPECT_TRUE(log.lines.join('\n').contains("AeTarget"));
}

// Every key under each hostile text: only what the record accepts loads. The keys the
// record only stores, and the light frequency whose other numbers the panel shows as
// neither button, keep any value of their type; the others the panel applies keep the
// camera's ranges.
TEST(Usb3ProfileRecord, HostileValuesUnderEveryKeyLoadOnlyWhatTheRecordAccepts)
{
    const QString path = openStore()->fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    CameraDevice::testing::writeHostileProfiles(path, Usb3Profile::defaultSettings());
    // Builds the expected result for one hostile text: the six floating-point keys, all holding
    // the same number.
    const auto storedOnlyDoubles = [](double value) {
        QVariantMap loads;
        for (const char* key : {"DigitalZoom", "UsmRadius", "UsmAmount", "LensDistortBrighten", "LensDistortParam1",
                                "LensDistortParam2"})
            loads.insert(key, value);
        return loads;
    };
    // -1 also fits an integer, so eight integer keys join the six doubles. 2147483648 is one past
    // the largest 32-bit int, which leaves the doubles alone to take it.
    QVariantMap minusOne = storedOnlyDoubles(-1.0);
    for (const char* key :
         {"AwbMethod", "Brightness", "Hue", "Sharpness", "DataWide", "LightFrquency", "B2RGBMode", "DenoiseMethod"})
        minusOne.insert(key, -1);
    CameraDevice::testing::expectWhatLoads(*openStore(), {
                                                             {"1e20", storedOnlyDoubles(1e20)},
                                                             {"2147483648", storedOnlyDoubles(2147483648.0)},
                                                             {"-1", minusOne},
                                                         });
}

// Keys the record only stores are written back as the file holds them, also where the
// USB2 panel's controls would refuse the value.
TEST(Usb3ProfileRecord, KeysTheRecordOnlyStoresAreWrittenBackAsRead)
{
    const QString path = openStore()->fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QVariantMap storedOnly{{"AwbMethod", 5}, {"B2RGBMode", 42}, {"DigitalZoom", 250.5}, {"DenoiseMethod", 9}};
    {
        QSettings raw(path, QSettings::IniFormat);
        // Clears whatever the file held, so that Lab has just the four keys planted below.
        raw.clear();
        raw.setValue("Settings/SettingsList", QStringList{"Lab", "Other"});
        for (auto it = storedOnly.cbegin(); it != storedOnly.cend(); ++it)
            raw.setValue("Lab/" + it.key(), it.value());
    }
    {
        auto store = openStore();
        // The change is made to Other, which has no keys in the file, so Lab is written back
        // without having been edited.
        CameraSettings other = store->settings("Other");
        other.RedGain = 150;
        store->setSettings(other);
    }
    QSettings written(path, QSettings::IniFormat);
    // Without this check the loop below would also pass on a file that was never rewritten.
    EXPECT_EQ(written.value("Other/RedGain").toInt(), 150) << "the file was written";
    // Compared as text because an INI file gives its values back as strings; 250.5 must return as
    // "250.5", not as the default zoom of 1.
    for (auto it = storedOnly.cbegin(); it != storedOnly.cend(); ++it)
        EXPECT_EQ(written.value("Lab/" + it.key()).toString().toStdString(), it.value().toString().toStdString())
            << it.key().toStdString();
}

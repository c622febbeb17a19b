/*
 * Checks the store's behaviour in memory: the default record for each model word, the operations
 * on profiles and the current name, and reading in one thread while another writes. Profiles are
 * kept by name, and the current one is only a name, which may point to no profile; reads then give
 * the default record.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <thread>

#include "CameraSettingsManager.h"

using CameraDevice::CameraSettings;
using CameraDevice::CameraSettingsManager;
using CameraDevice::usb2DefaultSettings;

namespace {

// The red gain serves as a mark that tells apart records which are otherwise equal but for their
// name.
CameraSettings named(const QString& name, int redGain = 10)
{
    CameraSettings record = usb2DefaultSettings("QUESSA");
    record.name = name;
    record.RedGain = redGain;
    return record;
}

}  // namespace

TEST(CameraSettingsDefaults, ModelTable)
{
    // One model word and the values that vary between models. The single resolution is expected
    // for both the live and the capture setting.
    struct Case {
        const char* word;
        int red, green, blue, saturation, frameSpeed;
        QRect roi;
        int resolution;
    };
    // An unknown word gets the same values as "QUESSA", the reference model. QRect() is a null
    // rectangle, for models without a region of their own.
    const Case cases[] = {
        {"QUESSA", 97, 64, 86, 60, 0, QRect(0, 0, 1280, 960), 1},
        {"FERROW", 63, 64, 112, 65, 0, QRect(0, 0, 1280, 960), 2},
        {"LUMBRA", 97, 64, 72, 65, 0, QRect(0, 0, 1280, 960), 2},
        {"TARVEL", 76, 64, 76, 65, 0, QRect(0, 0, 1024, 768), 1},
        {"ZATHEN", 112, 64, 76, 65, 2, QRect(), 2},
        {"OMBREL", 63, 64, 112, 65, 3, QRect(), 0},
        // The Ostivo model sets no colour or exposure values; it takes the reference ones.
        {"OSTIVA", 97, 64, 86, 60, 0, QRect(), 0},
        {"UNKNOWN", 97, 64, 86, 60, 0, QRect(0, 0, 1280, 960), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const CameraSettings s = usb2DefaultSettings(c.word);
        EXPECT_EQ(s.name, "Default");
        EXPECT_EQ(s.RedGain, c.red);
        EXPECT_EQ(s.GreenGain, c.green);
        EXPECT_EQ(s.BlueGain, c.blue);
        EXPECT_EQ(s.Saturation, c.saturation);
        EXPECT_EQ(s.FrameSpeed, c.frameSpeed);
        EXPECT_EQ(s.ROI, c.roi);
        EXPECT_EQ(s.Resolution, c.resolution);
        EXPECT_EQ(s.CaptureResolution, c.resolution);
        // Values shared by every model, and the ones no model sets, which stay neutral.
        EXPECT_EQ(s.ImageType, "bmp");
        EXPECT_EQ(s.Gamma, 100);
        EXPECT_EQ(s.Contrast, 50);
        EXPECT_TRUE(s.AeState);
        EXPECT_EQ(s.AeTarget, 100);
        EXPECT_DOUBLE_EQ(s.ExposureTime, 25.95);
        EXPECT_EQ(s.AnalogGain, 400);
        EXPECT_EQ(s.LightFrquency, 50);
        EXPECT_EQ(s.Brightness, 0);
        EXPECT_EQ(s.Hue, 0);
        EXPECT_EQ(s.Sharpness, 0);
        EXPECT_DOUBLE_EQ(s.DigitalZoom, 1.0);
        EXPECT_DOUBLE_EQ(s.UsmRadius, 5.0);
        EXPECT_DOUBLE_EQ(s.UsmAmount, 0.5);
        EXPECT_DOUBLE_EQ(s.LensDistortBrighten, -20.0);
        EXPECT_DOUBLE_EQ(s.LensDistortParam1, -7.0);
        EXPECT_DOUBLE_EQ(s.LensDistortParam2, -11.0);
    }
}

TEST(CameraSettingsStore, NewFileHoldsOneDefaultProfile)
{
    // Nothing here changes the store, so its destructor writes no file and the next run finds a
    // new one again.
    CameraSettingsManager store("NewFile", usb2DefaultSettings("FERROW"));
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.currentSettingsName(), "Settings-1");
    CameraSettings expected = usb2DefaultSettings("FERROW");
    expected.name = "Settings-1";
    EXPECT_EQ(store.currentSettings(), expected);
}

TEST(CameraSettingsStore, ProfileOperations)
{
    CameraSettingsManager store("Operations");
    store.setSettings(named("b", 1));
    store.setSettings(named("A", 2));
    store.setSettings(named("a", 3));
    EXPECT_EQ(store.count(), 4);

    // Names are case-sensitive and listed in code-unit order.
    QList<CameraSettings> values;
    store.settingsValues(values);
    QStringList names;
    for (const CameraSettings& s : values)
        names << s.name;
    // Capitals come before small letters by code unit, so "Settings-1" stands between "A" and "a".
    EXPECT_EQ(names, QStringList({"A", "Settings-1", "a", "b"}));

    // "b" exists but "B" does not: the choice is refused and the current name stays as it was.
    EXPECT_FALSE(store.setCurrentSettings("B"));
    EXPECT_EQ(store.currentSettingsName(), "Settings-1");
    EXPECT_TRUE(store.setCurrentSettings("a"));
    EXPECT_EQ(store.currentSettings().RedGain, 3);

    // Replacing keeps one profile of that name.
    store.setSettings(named("a", 7));
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(store.currentSettings().RedGain, 7);

    // Removing the current profile leaves the current name pointing nowhere.
    EXPECT_EQ(store.removeSettings("a"), 1);
    EXPECT_EQ(store.removeSettings("a"), 0);
    EXPECT_EQ(store.currentSettingsName(), "a");
    EXPECT_EQ(store.currentSettings(), store.defaultSettings());
    EXPECT_EQ(store.settings("nothing").name, "Default");

    // Resetting restores the defaults under the current name, adding it when missing.
    store.resetCurrentSettings();
    // The defaults are called "Default", but the reset stores them under the current name "a".
    CameraSettings expected = store.defaultSettings();
    expected.name = "a";
    EXPECT_EQ(store.settings("a"), expected);
    EXPECT_TRUE(store.contains("a"));
}

TEST(CameraSettingsStore, ConcurrentReadersSeeWholeProfiles)
{
    CameraSettingsManager store("Concurrent");
    CameraSettings first = store.currentSettings();
    // Sets up the rule the reader checks: red and blue gain of the current profile are equal in
    // each version stored. The defaults differ, 97 and 86, so this has to happen before the reader
    // starts.
    first.RedGain = first.BlueGain = 0;
    store.setSettings(first);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const CameraSettings s = store.currentSettings();
            // Unequal gains mean a record mixed from two writes, or a different profile than the
            // current one.
            if (s.RedGain != s.BlueGain)
                ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        CameraSettings s = store.currentSettings();
        // Runs from 0 to 499 and starts over, so each round stores a value unlike the one before.
        s.RedGain = s.BlueGain = i % 500;
        store.setSettings(s);
        // The first seven rounds add profiles, which changes the collection under the reader;
        // later rounds replace them. Their gains are 10 and 86, so one of them returned as the
        // current profile would be counted too.
        store.setSettings(named(QString("extra-%1").arg(i % 7)));
    }
    // The reader loops until this is set, so joining first would never end. After the join the
    // count is final.
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

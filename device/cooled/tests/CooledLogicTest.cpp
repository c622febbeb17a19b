// The cooled-camera plug-in's tables, default profile and post-processing, without a host.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <ios>
#include <utility>

#include <Base/FileInfo.h>
#include <Base/Log.h>
#include <Base/PathDirManager.h>

#include "CameraSettingsManager.h"
#include "HostileProfiles.h"
#include "CooledModels.h"
#include "CooledSettings.h"
#include "PostProcess.h"

using namespace CameraDevice;

namespace {

// One row of the size tables: the type and key asked for, which of the two tables to ask, and the
// size and binning expected back.
struct SizeCase {
    int type;
    int key;
    bool snap;
    QSize size;
    int binning;  // -1: left as preset
};

// Names a failing row in the test output. The stream goes back to decimal after the type, or key
// 20 would print as 14.
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << std::hex << "0x" << c.type << std::dec << " key " << c.key << (c.snap ? " snap" : " preview");
}

class Sizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, SizeAndBinningOfAKey)
{
    const SizeCase& c = GetParam();
    // Presets that no valid entry gives, so that a value left alone can be told from one written.
    // For an unknown key the rows expect a size of 0x0, which must have been written over the -5,
    // and a binning still at -1.
    int width = -5, height = -5, binX = -1, binY = -1;
    c.snap ? getSnapResolution(c.type, c.key, width, height, binX, binY)
           : getPreviewResolution(c.type, c.key, width, height, binX, binY);
    EXPECT_EQ(QSize(width, height), c.size);
    EXPECT_EQ(binX, c.binning);
    EXPECT_EQ(binY, c.binning);
}

// Some rows ask the same key of both tables, since the answers can differ: key 0 of 0x10500 is
// 1280x960 in the preview and 2560x1920 in a snapshot, and key 21 of 0x31200 has a preview size
// but no snapshot size.
INSTANTIATE_TEST_SUITE_P(
    Tables, Sizes,
    ::testing::Values(SizeCase{0x30100, 0, false, {1280, 1024}, 1}, SizeCase{0x30100, 0, true, {1280, 1024}, 1},
                      SizeCase{0x10500, 0, false, {1280, 960}, 1}, SizeCase{0x10500, 0, true, {2560, 1920}, 1},
                      SizeCase{0x31200, 20, false, {0, 0}, -1}, SizeCase{0x31200, 21, false, {1332, 1000}, 1},
                      SizeCase{0x31200, 21, true, {0, 0}, -1}, SizeCase{0x40500, 1, false, {1280, 960}, 2},
                      SizeCase{0x40500, 2, true, {640, 480}, 4}, SizeCase{0x20611, 2, false, {687, 550}, 4},
                      SizeCase{0x10300, 2, false, {640, 480}, 1}, SizeCase{0x40100, 0, false, {0, 0}, -1}));

TEST(ModelTables, WordsAndCapabilities)
{
    EXPECT_EQ(modelWord(0x10110), "Kelo-A1");
    EXPECT_EQ(modelWord(0x81400), "Gira-2");
    // A type without a model word gives an empty string, which the snapshot messages rely on to
    // fall back to the type's number.
    EXPECT_EQ(modelWord(0x40100), "");
    // The flag changes the limit of this type from 3000 to 600000; the types below show that the
    // limit with the flag set also depends on the type.
    EXPECT_EQ(getMaxExposureTime(0x20400, false), 3000);
    EXPECT_EQ(getMaxExposureTime(0x20400, true), 600000);
    EXPECT_EQ(getMaxExposureTime(0x10500, true), 60000);
    EXPECT_EQ(getMaxExposureTime(0x40500, true), 3000);
    EXPECT_FALSE(isSupport16Bits(0x40500));
    // -1 stands for no camera and must be answered like a type without the capability.
    EXPECT_FALSE(isSupport16Bits(-1));
    EXPECT_TRUE(isSupport16Bits(0x10110));
    // 16-bit files come from Kelo-A1 and Sarn-1M; Sarn-2C and Tolv-1 give 8-bit frames at
    // 16 bits, Kelo-C2 has no 16-bit snapshots.
    EXPECT_TRUE(givesSixteenBitFiles(0x10110));
    EXPECT_TRUE(givesSixteenBitFiles(0x30601));
    EXPECT_FALSE(givesSixteenBitFiles(0x31200));
    EXPECT_FALSE(givesSixteenBitFiles(0x60100));
    EXPECT_FALSE(givesSixteenBitFiles(0x40500));
    EXPECT_TRUE(isDisplayReadoutSpeed(0x40110));
    EXPECT_FALSE(isDisplayReadoutSpeed(0x10110));
    // A QMap hands out its keys in ascending order, so the lists below do not depend on the order
    // of insertion. Key 20 of this type is offered for the preview only.
    QMap<int, QSize> snap;
    snapResolutionList(0x30600, snap);
    EXPECT_EQ(snap.keys(), QList<int>{10});
    QMap<int, QSize> preview;
    previewResolutionList(0x30600, preview);
    EXPECT_EQ(preview.keys(), (QList<int>{10, 20}));
}

// The frames of a 16-bit snapshot, type by type: the second road's colour types hand theirs on
// demosaiced to 8-bit colour, Tolv-1 and Tolv-2 at 8-bit grey, and the types without 16-bit
// snapshots take theirs at 8 bits; every other type gives 16-bit samples.
TEST(ModelTables, DeepSnapshotFramesOfEachType)
{
    using F = DeepSnapshotFrames;
    // The last digit of a type can decide the outcome, so neighbours have rows of their own:
    // 0x30600 gives 8-bit colour where 0x30601 gives 16-bit samples, and 0x40500 gives colour
    // where 0x40501 gives grey.
    const std::pair<int, F> types[] = {
        {0x10000, F::SixteenBit},     {0x10001, F::SixteenBit},     {0x10110, F::SixteenBit},
        {0x10111, F::SixteenBit},     {0x10300, F::SixteenBit},     {0x10500, F::SixteenBit},
        {0x20000, F::SixteenBit},     {0x20100, F::SixteenBit},     {0x20104, F::SixteenBit},
        {0x20400, F::SixteenBit},     {0x20600, F::SixteenBit},     {0x20611, F::SixteenBit},
        {0x20800, F::SixteenBit},     {0x20900, F::SixteenBit},     {0x30601, F::SixteenBit},
        {0x50100, F::SixteenBit},     {0x50101, F::SixteenBit},     {0x50600, F::SixteenBit},
        {0x50901, F::SixteenBit},     {0x60800, F::SixteenBit},     {0x90600, F::SixteenBit},
        {0xA0601, F::SixteenBit},     {0xB1601, F::SixteenBit},     {0xC1000, F::SixteenBit},
        {0xC1600, F::SixteenBit},     {0x30600, F::EightBitColour}, {0x31200, F::EightBitColour},
        {0x32000, F::EightBitColour}, {0xA0500, F::EightBitColour}, {0xA0600, F::EightBitColour},
        {0xB1600, F::EightBitColour}, {0xB1604, F::EightBitColour}, {0x60100, F::EightBitGrey},
        {0x60500, F::EightBitGrey},   {0x30100, F::EightBitColour}, {0x40100, F::EightBitColour},
        {0x40101, F::EightBitGrey},   {0x40110, F::EightBitGrey},   {0x40300, F::EightBitColour},
        {0x40500, F::EightBitColour}, {0x40501, F::EightBitGrey},   {0x80500, F::EightBitColour},
        {0x80501, F::EightBitGrey},   {0x81400, F::EightBitColour},
    };
    for (const auto& [type, frames] : types) {
        EXPECT_EQ(deepSnapshotFrames(type), frames) << std::hex << type;
        // The second function is held to the same row, so the two cannot drift apart: 16-bit files
        // are possible exactly where the frames are SixteenBit.
        EXPECT_EQ(givesSixteenBitFiles(type), frames == F::SixteenBit) << std::hex << type;
    }
    EXPECT_FALSE(givesSixteenBitFiles(-1)) << "no camera";
}

// Must name the same file that the settings manager opens for this type; otherwise the tests would
// prepare and read a file the store never touches.
QString profilePath(const QString& type)
{
    return Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4), QString("Device/%1-Settings.ini").arg(type));
}

TEST(CooledProfiles, NewFileHoldsTheDefaultsUnderSettings1)
{
    // A file left by an earlier run would be loaded in place of the defaults.
    QFile::remove(profilePath("Cryocam-1"));
    {
        CameraSettingsManager store(cooledDefaultSettings());
        // Before a load the store already has a current profile, under a lower-case name and with
        // the display name Default; loading a camera without a file replaces it with Settings-1.
        EXPECT_EQ(store.currentSettingsName(), "settings-1");
        EXPECT_EQ(store.currentSettings().name, "Default");
        store.load("Cryocam-1");
        ASSERT_EQ(store.count(), 1);
        EXPECT_EQ(store.currentSettingsName(), "Settings-1");
        CameraSettings profile = store.currentSettings();
        // Both a plain field and an extra value are moved off their defaults, so that the reset
        // has to bring back each kind: 55 returns to 200 and 20 to 10, while the profile keeps its
        // name.
        profile.ExposureTime = 55;
        profile.extraValues[cooled::kImageBits] = 20;
        store.setSettings(profile);
        store.resetCurrentSettings();
        EXPECT_EQ(store.currentSettings().name, "Settings-1");
        EXPECT_EQ(store.currentSettings().ExposureTime, 200.0);
        EXPECT_EQ(cooled::intOf(store.currentSettings(), cooled::kImageBits), 10);
    }
    // Read once the store is gone. The name in the list is also the group that the profile's
    // values lie under, and the two values checked were never set here, so they show that defaults
    // are written out too.
    QSettings file(profilePath("Cryocam-1"), QSettings::IniFormat);
    EXPECT_EQ(file.value("Settings/SettingsList").toStringList(), QStringList{"Settings-1"});
    EXPECT_EQ(file.value("Settings-1/16BitsImageType").toString(), "tif");
    EXPECT_EQ(file.value("Settings-1/GrayStrechMaxValue").toDouble(), 1.0);
}

TEST(CooledProfiles, ValuesOutOfRangeOrOfTheWrongKindGiveTheDefaultsAndALogLine)
{
    const QString path = profilePath("Cryocam-2");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    {
        // The block matters: QSettings writes its pending values when it is destroyed, so the file
        // is complete before the store loads it.
        QSettings file(path, QSettings::IniFormat);
        file.setValue("Settings/SettingsList", QStringList{"Odd"});
        file.setValue("Settings/CurrentSettings", "Odd");
        file.setValue("Odd/Contrast", -50);         // within this plug-in's range
        file.setValue("Odd/Saturation", 900);       // beyond it
        file.setValue("Odd/ExposureTime", "long");  // no number
        file.setValue("Odd/Temperature", "cold");
        file.setValue("Odd/Gamma", 120);
    }
    QStringList lines;
    // The observer holds a reference to the local list, so it is taken off again right after the
    // load, before the list can go out of scope.
    Base::setLogObserver([&](int, const QString& text) { lines << text; });
    CameraSettingsManager store(cooledDefaultSettings());
    // The ranges have to be in place before the load, because that is when the values are checked.
    acceptCooledRanges(store);
    store.load("Cryocam-2");
    Base::setLogObserver(nullptr);
    const CameraSettings odd = store.currentSettings();
    // Each value is judged by itself: the contrast and gamma survive beside three bad neighbours,
    // which alone fall back to their defaults of 100, 200 and -10.
    EXPECT_EQ(odd.Contrast, -50);
    EXPECT_EQ(odd.Gamma, 120);
    EXPECT_EQ(odd.Saturation, 100);
    EXPECT_EQ(odd.ExposureTime, 200.0);
    EXPECT_EQ(cooled::doubleOf(odd, cooled::kTemperature), -10.0);
    // The filter matches part of a line, so this asks for exactly one line that mentions the
    // field; joining the lines shows the whole log on a failure.
    EXPECT_EQ(lines.filter("Saturation").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("ExposureTime").size(), 1);
    EXPECT_EQ(lines.filter("Temperature").size(), 1);
}

// Every key under each hostile text: what the plug-in only keeps takes any value of its
// type, what it applies takes its controls' ranges and lists; the rest loads the defaults.
TEST(CooledProfiles, HostileValuesUnderEveryKeyLoadOnlyWhatTheRecordAccepts)
{
    const QString path = profilePath("Cryocam-3");
    QDir().mkpath(QFileInfo(path).absolutePath());
    CameraDevice::testing::writeHostileProfiles(path, cooledDefaultSettings());
    CameraSettingsManager store(cooledDefaultSettings());
    acceptCooledRanges(store);
    store.load("Cryocam-3");
    // These three accept any double, so they turn up in the expectation for each number below.
    const auto keptDoubles = [](double value) {
        return QVariantMap{{"LensDistortBrighten", value}, {"LensDistortParam1", value}, {"LensDistortParam2", value}};
    };
    // -1 is accepted by more than the lens values: the integers listed here take it as well, and
    // the temperature takes it as a double, which is why it is inserted separately.
    QVariantMap minusOne = keptDoubles(-1.0);
    for (const char* key : {"AwbMethod", "GreenGain", "Brightness", "Contrast", "Hue", "Sharpness", "AeTarget",
                            "DataWide", "LightFrquency", "B2RGBMode"})
        minusOne.insert(key, -1);
    minusOne.insert(cooled::kTemperature, -1.0);
    // Each entry pairs a hostile text with the values expected to load from it. 2147483648 is one
    // more than a 32-bit int can hold, so only fields of type double can take it.
    CameraDevice::testing::expectWhatLoads(store, {
                                                      {"1e20", keptDoubles(1e20)},
                                                      {"2147483648", keptDoubles(2147483648.0)},
                                                      {"-1", minusOne},
                                                  });
}

// A default profile with clipping switched on. The mirroring tests pass an empty area, which has
// no effect there because neither mirrored nor flipCode reads it.
CameraSettings clipping(QRect area, bool horizontal = false, bool vertical = false)
{
    CameraSettings profile = cooledDefaultSettings();
    profile.Clip = true;
    profile.ROI = area;
    profile.Horizontal = horizontal;
    profile.Vertical = vertical;
    return profile;
}

TEST(PostProcess, ClipKeepsToTheFrame)
{
    const QSize frame(640, 480);
    EXPECT_EQ(clipWithin(clipping({10, 20, 100, 50}), frame), QRect(10, 20, 100, 50));
    // A rectangle reaching past the frame is cut at its edge; one beside it clips nothing.
    EXPECT_EQ(clipWithin(clipping({600, 400, 200, 200}), frame), QRect(600, 400, 40, 80));
    // The rectangle starts at column 700 while the frame ends at 639, so nothing overlaps and the
    // null rectangle tells callers to leave the image whole.
    EXPECT_TRUE(clipWithin(clipping({700, 10, 20, 20}), frame).isNull());
    CameraSettings off = clipping({10, 20, 100, 50});
    off.Clip = false;
    EXPECT_TRUE(clipWithin(off, frame).isNull());
}

TEST(PostProcess, MirroringAndFlipCodes)
{
    // Four different pixels, so the one that arrives at the top left tells where it came from: its
    // right neighbour when mirrored horizontally, the one below when mirrored vertically, the
    // diagonal one when both apply.
    QImage image(2, 2, QImage::Format_RGB888);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(9, 9, 9));
    EXPECT_EQ(mirrored(image, clipping({}, true)).pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(mirrored(image, clipping({}, false, true)).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(mirrored(image, clipping({}, true, true)).pixel(0, 0), qRgb(9, 9, 9));
    EXPECT_EQ(flipCode(clipping({}, true, true)), -1);
    EXPECT_EQ(flipCode(clipping({}, false, true)), 0);
    EXPECT_EQ(flipCode(clipping({}, true, false)), 1);
}

TEST(PostProcess, GreyStretchSpreadsTheChosenLevelsOverTheFullScale)
{
    CameraSettings profile = cooledDefaultSettings();
    profile.extraValues[cooled::kIsGrayStrech] = true;
    profile.extraValues[cooled::kGrayStrechMinValue] = 0.25;
    profile.extraValues[cooled::kGrayStrechMaxValue] = 0.75;
    // Rows padded to 4 bytes: three pixels of three bytes each.
    QImage image(3, 2, QImage::Format_RGB888);
    // The levels become 63 and 191, so green sits on the lower one and goes to 0, blue sits on the
    // upper one and goes to 255, and red, halfway between, stays near 127.
    image.fill(qRgb(127, 63, 191));
    enhance(image, profile);
    // The last pixel proves the row stride. Rows take 12 bytes, so it lies at bytes 18 to 20; a
    // matrix with unpadded rows of 9 would end at byte 17 and leave it unchanged.
    const QColor stretched = image.pixelColor(2, 1);
    EXPECT_NEAR(stretched.red(), 127, 2);
    EXPECT_EQ(stretched.green(), 0);
    EXPECT_EQ(stretched.blue(), 255);

    // 49151 is 0.75 of 65535 with the remainder dropped, exactly the upper level at this depth, so
    // it must reach the full scale.
    cv::Mat deep(2, 3, CV_16UC1, cv::Scalar(49151));
    enhance(deep, profile);
    EXPECT_EQ(deep.at<std::uint16_t>(1, 2), 65535);
}

}  // namespace

/*
 * Tests the live view of the USB2 plug-ins against simulated cameras, from listing and opening
 * through the pixels of a frame to closing. The tests that judge pictures plug their cameras and
 * write the profile first, then start a Host, open a camera by name and compare a settled frame
 * with the scene's colour patches. The bool in their parameters picks the kit or the library
 * pipeline, and the profile and the host must be given the same one. Further tests cover a missing
 * camera, a scan during streaming and a plug-in loaded without its camera library.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <mutex>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/Log.h>

#include "Usb2TestHost.h"

using namespace Usb2Test;

namespace {

struct LiveCase {
    const char* plugin;
    bool kit;
};

std::string caseName(const ::testing::TestParamInfo<LiveCase>& info)
{
    // googletest accepts only letters, digits and underscores here and needs each name to be
    // unique in the suite, so the parts are joined without a space: {"QuessoDevice", true} becomes
    // QuessoDeviceKit.
    return std::string(info.param.plugin) + (info.param.kit ? "Kit" : "Library");
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// LiveCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const LiveCase& c, std::ostream* out)
{
    *out << c.plugin << (c.kit ? " kit" : " library");
}

class LiveView : public ::testing::TestWithParam<LiveCase> {};

// Library mode: the model's own colour values; only the resolution (small, so quick) and
// a fixed exposure (so the test can set the scene's level) are stored. Kit mode keeps the
// model's gains with neutral tones (its default contrast of 0.5 flattens the picture).
QVariantMap freshProfile(const ModelUnderTest& model, bool kit)
{
    if (kit)
        return neutralProfile(model, kit);
    return {{QStringLiteral("Resolution"), model.smallResolution},
            {QStringLiteral("CaptureResolution"), model.smallResolution},
            {QStringLiteral("AeState"), false},
            {QStringLiteral("AnalogGain"), 0}};
}

// Two cameras of the model are listed; the second opens and, without any control touched,
// its frames show the scene in its colours with the model's own gains.
TEST_P(LiveView, ListsOpensAndShowsTheScene)
{
    const ModelUnderTest& model = Usb2Test::model(GetParam().plugin);
    const bool kit = GetParam().kit;
    auto first = plugCamera(model, 0);
    auto second = plugCamera(model, 1);
    writeProfileFile(model, kit, freshProfile(model, kit));
    // Declared after the cameras and so destroyed before them, also when an ASSERT leaves the test
    // early.
    Host host(kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr) << "plug-in " << model.plugin << " not loaded";

    const QString typeName = YrBaseDeviceTypeName(QString::fromLatin1(model.typeWord));
    const QString secondName = typeName + QStringLiteral("-1");
    ASSERT_EQ(device->scanDevice(), QStringList({typeName + QStringLiteral("-0"), secondName}));
    ASSERT_TRUE(host.open(model, secondName));
    EXPECT_TRUE(device->isOpen(secondName));
    EXPECT_FALSE(device->isOpen(typeName + QStringLiteral("-0")));
    // The simulated cameras report from their own end which one was started, so a name that led to
    // the wrong camera would show here even if isOpen() answered as expected.
    EXPECT_FALSE(first->isStreaming());
    EXPECT_TRUE(second->isStreaming());

    ASSERT_FALSE(host.nextFrame(2).isNull()) << "no frames from " << model.plugin;
    // The level is set only once frames arrive, and the frame to be judged is fetched afterwards,
    // because frames already under way could still show the old level.
    exposeSceneAt(*second, 0.75);
    const QImage frame = host.settledFrame(*second);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.format(), QImage::Format_RGB888);
    EXPECT_EQ(frame.size(), QSize(640, 480));
    expectScenePatches(frame, findPatches(*second, frame.width(), frame.height()));
    EXPECT_GT(device->frames(secondName), 0);
    EXPECT_GT(device->fps(secondName), 0.0);

    host.close();
    EXPECT_FALSE(device->isOpen(secondName));
    EXPECT_EQ(device->fps(secondName), 0.0);
    EXPECT_FALSE(second->isStreaming());
}

std::vector<LiveCase> liveCases()
{
    std::vector<LiveCase> cases;
    for (const ModelUnderTest& model : allModels()) {
        // Only the pointer to the plug-in's name is kept, so the name must outlive this function
        // and last until the tests have run.
        cases.push_back({model.plugin, true});
        cases.push_back({model.plugin, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModelBothPipelines, LiveView, ::testing::ValuesIn(liveCases()), caseName);

TEST(LiveViewWithoutCamera, ListsNothingAndOpensNothing)
{
    const ModelUnderTest& model = Usb2Test::model("QuessoDevice");
    Host host(true);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    const QString name = YrBaseDeviceTypeName(QStringLiteral("QUESSA")) + QStringLiteral("-0");
    EXPECT_TRUE(device->scanDevice().isEmpty());
    // The name is well formed but was not listed by the scan, so opening has to fail on the absent
    // camera; stopping it then reports failure too, and its rate reads 0.
    EXPECT_FALSE(device->startCapture(name, nullptr));
    EXPECT_FALSE(device->stopCapture(name));
    EXPECT_EQ(device->fps(name), 0.0);
}

}  // namespace

namespace {

// A new scan while a camera streams closes it first; the list names it again, closed.
TEST(LiveViewRescan, ScanWhileStreamingClosesTheCamera)
{
    const ModelUnderTest& model = Usb2Test::model("OstivoDevice");
    auto camera = plugCamera(model, 0);
    writeProfileFile(model, true, neutralProfile(model, true));
    Host host(true);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    const QString name = YrBaseDeviceTypeName(QStringLiteral("OSTIVA")) + QStringLiteral("-0");
    ASSERT_EQ(device->scanDevice(), QStringList{name});
    ASSERT_TRUE(host.open(model, name));
    ASSERT_FALSE(host.nextFrame().isNull());
    // Refusing the second start must also leave the running stream alone, since the scan below is
    // meant to meet an open camera.
    EXPECT_FALSE(device->startCapture(name, nullptr)) << "an open camera opened twice";

    EXPECT_EQ(device->scanDevice(), QStringList{name});
    EXPECT_FALSE(device->isOpen(name));
    EXPECT_FALSE(camera->isStreaming());
    // The scan resets the frame count along with the stream, while cameraName() still gives the
    // name of the closed camera.
    EXPECT_EQ(device->frames(name), 0);
    EXPECT_EQ(device->cameraName(), name);
}

}  // namespace

namespace {

class PostProcessing : public ::testing::TestWithParam<bool> {};

// Noise reduction, unsharp mask and lens correction on, and the horizontal mirror: the
// scene still shows, mirrored, in both pipelines.
TEST_P(PostProcessing, MirroredSceneSurvivesTheFilters)
{
    const ModelUnderTest& model = Usb2Test::model("QuessoDevice");
    const bool kit = GetParam();
    auto camera = plugCamera(model, 0);
    QVariantMap profile = neutralProfile(model, kit);
    // insert() replaces a value the neutral profile may already hold under the same key, so these
    // entries win.
    profile.insert(QStringLiteral("Horizontal"), true);
    profile.insert(QStringLiteral("isDenoise"), true);
    profile.insert(QStringLiteral("DenoiseMethod"), 0);
    profile.insert(QStringLiteral("UsmSharpen"), true);
    profile.insert(QStringLiteral("LensDistort"), true);
    writeProfileFile(model, kit, profile);
    Host host(kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    ASSERT_TRUE(host.open(model, YrBaseDeviceTypeName(QStringLiteral("QUESSA")) + QStringLiteral("-0")));
    ASSERT_FALSE(host.nextFrame().isNull());
    exposeSceneAt(*camera, 0.6);
    const QImage frame = host.settledFrame(*camera);
    ASSERT_FALSE(frame.isNull());
    // The layout is computed from the camera's own unmirrored scene, so its centres have to be
    // turned over before they fit the frame.
    PatchLayout mirrored = findPatches(*camera, frame.width(), frame.height());
    for (int& centre : mirrored.centre) {
        // In a frame 640 pixels wide a centre at 100 moves to 539. Negative entries are no
        // positions and stay as they are: -1 would otherwise become 640, just past the right edge,
        // and no longer be recognisable as negative.
        if (centre >= 0)
            centre = frame.width() - 1 - centre;
    }
    expectScenePatches(frame, mirrored);
}

INSTANTIATE_TEST_SUITE_P(BothPipelines, PostProcessing, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Kit" : "Library");
                         });

}  // namespace

namespace {

// A plug-in whose camera library is in none of the application's folders logs "Test 1",
// lists no camera and opens none.
TEST(LiveViewWithoutLibrary, ListsNothingAndLogs)
{
    // The folder receives the plug-in alone, so its camera library is not beside it when it is
    // loaded.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(OVIK_TEST_DEVICE_DIR "/TarvoDevice.dev"),
                            folder.filePath(QStringLiteral("TarvoDevice.dev"))));
    QStringList lines;
    std::mutex linesMutex;
    Base::setLogObserver([&](int level, const QString& text) {
        std::lock_guard<std::mutex> lock(linesMutex);
        // Other levels are dropped because the list is later compared as a whole, where one extra
        // line would fail the test.
        if (level == 9)
            lines.append(text);
    });
    Gui::DevicePluginLoader loader;
    ASSERT_EQ(loader.load(folder.path()), 1);
    // Removed before the lines are compared, so that the check covers what was logged up to the
    // end of load() and not what the calls below may log.
    Base::setLogObserver({});
    EXPECT_EQ(lines, QStringList{QStringLiteral("Test 1")});
    // value(0) yields a null pointer for an empty list, which the next check reports instead of an
    // access out of range.
    Base::CameraDeviceInterface* device = loader.devices().value(0);
    ASSERT_NE(device, nullptr);
    // With a camera plugged in, the empty scan can only be put down to the library and not to an
    // absent camera.
    auto camera = plugCamera(Usb2Test::model("TarvoDevice"), 0);
    EXPECT_TRUE(device->scanDevice().isEmpty());
    EXPECT_FALSE(device->startCapture(YrBaseDeviceTypeName(QStringLiteral("TARVEL")) + QStringLiteral("-0"), nullptr));
    EXPECT_FALSE(device->snapPhoto(folder.filePath(QStringLiteral("snap.bmp"))));
    loader.unloadAll();
}

}  // namespace

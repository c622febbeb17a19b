#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTest>

#include <Base/CameraDeviceInterface.h>
#include <platform/capture/MediaFormat.h>
#include <platform/capture/SimulatedSource.h>

#include "StreamTestHost.h"

using namespace StreamTest;
using namespace platform::capture;

namespace {

// What the release of a graph prints: the disconnection, what the graph held (ending with
// the filters still in it), then the builder and the graph.
std::string releaseText(const std::string& held)
{
    return "\nSETUP: Disconnecting device Cam_0\n" + held +
           "SETUP: freeing Capture Graph \n"
           "SETUP: freeing Main Graph \n"
           "SETUP: Device -1 disconnected and freed\n\n";
}

// What a built graph holds, with these filters still in it after the capture filter.
std::string builtGraph(const std::string& filtersLeft = "")
{
    return "SETUP: freeing Grabber Callback\n"
           "SETUP: freeing Renderer \n"
           "SETUP: freeing Capture Source \n"
           "SETUP: freeing Grabber Filter  \n"
           "SETUP: freeing Grabber  \n"
           "SETUP: freeing Control   \n"
           "SETUP: freeing Stream  \n"
           "SETUP: freeing Media Type  \n"
           "SETUP: removing filter Cam_0...\n"
           "SETUP: filter removed Cam_0  \n" +
           filtersLeft;
}

std::string setupText(const std::string& trial)
{
    return "SETUP: Setting up device Cam_0\n"
           "SETUP: Cam_0\n"
           "SETUP: Couldn't find preview pin using SmartTee\n" +
           trial + "SETUP: Capture callback set\n";
}

}  // namespace

TEST(StreamCaptureGraph, SetUpAndReleaseReportEveryStep)
{
    plugCamera("Cam");
    Host host;
    Base::CameraDeviceInterface* device = host.device();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->scanDevice().size(), 1);
    {
        StdoutCapture out;
        ASSERT_TRUE(device->startCapture("Cam_0", nullptr));
        EXPECT_EQ(out.finish(), setupText("SETUP: Mirastel do not support the Media Subtype\n"
                                          "SETUP: turn to default!\n"));
    }
    EXPECT_TRUE(device->isOpen("Cam_0"));
    EXPECT_FALSE(device->startCapture("Cam_0", nullptr)) << "already running";
    StdoutCapture out;
    EXPECT_TRUE(device->stopCapture("another name"));
    EXPECT_EQ(out.finish(), releaseText(builtGraph()));
    EXPECT_FALSE(device->isOpen("Cam_0"));
}

// The profile's format is tried before the grabber is connected; the three format keys
// are read from the file but never written back.
TEST(StreamCaptureGraph, TheProfilesFormatIsTriedAndItsKeysNeverWritten)
{
    const struct {
        int subtype;
        int width;
        int height;
        std::string trial;
        int runningWidth;
        int runningHeight;
    } cases[] = {
        {0, 640, 480, "SETUP: trying format RGB24 @ 640 by 480\n", 640, 480},
        {18, 1280, 720, "SETUP: trying format MJPG @ 1280 by 720\n", 1280, 720},
        {4, 640, 480, "SETUP: trying format YUY2 @ 640 by 480\n", 640, 480},
        {4, 800, 600,
         "SETUP: trying format YUY2 @ 800 by 600\n"
         "SETUP: the camera do not support the Media Subtype or the ResolutionSETUP: turn to default!\n",
         640, 480},
        {19, 1280, 720, "SETUP: Mirastel do not support the Media Subtype\nSETUP: turn to default!\n", 640, 480},
        {-1, 1280, 720, "SETUP: Mirastel do not support the Media Subtype\nSETUP: turn to default!\n", 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        plugCamera("Cam");
        writeProfileFile("Cam_0", {{"TryWidth", c.width}, {"TryHeight", c.height}, {"MediaSubtype", c.subtype}});
        {
            Host host;
            ASSERT_NE(host.device(), nullptr);
            StdoutCapture out;
            ASSERT_TRUE(host.open("Cam_0"));
            EXPECT_EQ(out.finish(), setupText(c.trial));
            const QImage frame = host.nextFrame();
            EXPECT_EQ(frame.size(), QSize(c.runningWidth, c.runningHeight));
            QSettings file(profileFilePath("Cam_0"), QSettings::IniFormat);
            EXPECT_EQ(file.value("Test/MediaSubtype").toInt(), c.subtype) << "the file is not rewritten while open";
        }
        QSettings file(profileFilePath("Cam_0"), QSettings::IniFormat);
        EXPECT_FALSE(file.contains("Test/TryWidth"));
        EXPECT_FALSE(file.contains("Test/TryHeight"));
        EXPECT_FALSE(file.contains("Test/MediaSubtype"));
        EXPECT_EQ(file.value("Settings/DeviceType").toString(), "WDM Camera-Cam_0");
        EXPECT_EQ(file.value("Settings/SettingsList").toStringList(), QStringList{"Test"});
        EXPECT_EQ(file.value("Test/LensDistortParam2").toDouble(), -11.0);
    }
}

// The camera "Cam" and the plug-in; each test puts the camera in the way of one step of the
// set-up before it is opened.
class StreamCaptureGraphFailure : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(device, nullptr); }

    // Opens Cam_0, which must fail and stay closed; what the plug-in printed meanwhile.
    std::string failedOpenReport()
    {
        StdoutCapture out;
        EXPECT_FALSE(device->startCapture("Cam_0", nullptr));
        EXPECT_FALSE(device->isOpen("Cam_0"));
        return out.finish();
    }

    const std::shared_ptr<outside::capture::SimulatedCaptureCamera> camera = plugCamera("Cam");
    Host host;
    Base::CameraDeviceInterface* const device = host.device();
};

// A camera unplugged after it was listed is not found when it is opened: the set-up fails
// before it holds a capture filter, and no other device is opened in its place.
TEST_F(StreamCaptureGraphFailure, AnUnpluggedCameraIsNotFoundAndNoOtherOpensInItsPlace)
{
    plugCamera("Other");
    ASSERT_EQ(device->scanDevice(), QStringList({"Cam_0", "Other_1"}));
    ASSERT_TRUE(SimulatedSources::instance().unplug(camera));
    EXPECT_EQ(failedOpenReport(), "SETUP: Setting up device Cam_0\n"
                                  "ERROR - Could not find specified video device\n"
                                  "ERROR: Couldn't initialize  the graph, program will be back!\n" +
                                      releaseText("SETUP: freeing Control   \n"));
    for (const char* name : {"Other_0", "Other_1"})
        EXPECT_FALSE(device->isOpen(name)) << name;
    ASSERT_TRUE(host.open("Other_0")) << "the camera still plugged in, under its new number";
    EXPECT_FALSE(host.nextFrame().isNull());
}

// A device that cannot report its stream format fails the set-up after its capture filter
// and stream configuration were taken; put right, it opens.
TEST_F(StreamCaptureGraphFailure, ACameraWithoutAFormatFailsTheSetUp)
{
    const std::vector<MediaFormat> offered = camera->formats();
    camera->setFormats({});
    ASSERT_EQ(device->scanDevice(), QStringList({"Cam_0"}));
    EXPECT_EQ(failedOpenReport(), "SETUP: Setting up device Cam_0\n"
                                  "SETUP: Cam_0\n"
                                  "SETUP: Couldn't find preview pin using SmartTee\n"
                                  "ERROR: Couldn't getFormat for pAmMediaType!\n"
                                  "ERROR: Couldn't initialize  the graph, program will be back!\n" +
                                      releaseText("SETUP: freeing Capture Source \n"
                                                  "SETUP: freeing Control   \n"
                                                  "SETUP: freeing Stream  \n"
                                                  "SETUP: removing filter Cam_0...\n"
                                                  "SETUP: filter removed Cam_0  \n"));
    camera->setFormats(offered);
    ASSERT_TRUE(host.open("Cam_0"));
    EXPECT_EQ(host.nextFrame().size(), QSize(640, 480));
}

// A format that reaches the grabber in no RGB24 (a vendor's own subtype without its
// decoder) is not connected: the grabber and renderer were never joined to the capture
// filter, so they leave the graph with the last filters, not with its downstream.
TEST_F(StreamCaptureGraphFailure, AFormatThatGivesTheGrabberNoRgb24IsNotConnected)
{
    camera->setFormats({{outside::capture::kVendorSubtype, 640, 480}});
    camera->setDecodesVendorSubtype(false);
    ASSERT_EQ(device->scanDevice(), QStringList({"Cam_0"}));
    EXPECT_EQ(failedOpenReport(), setupText("SETUP: Mirastel do not support the Media Subtype\n"
                                            "SETUP: turn to default!\n") +
                                      "ERROR: Could not connect pins - RenderStream()\n"
                                      "ERROR: Couldn't creat filter , program will be back!\n" +
                                      releaseText(builtGraph("SETUP: removing filter Sample Grabber...\n"
                                                             "SETUP: filter removed Sample Grabber  \n"
                                                             "SETUP: removing filter NullRenderer...\n"
                                                             "SETUP: filter removed NullRenderer  \n")));
    camera->setDecodesVendorSubtype(true);
    ASSERT_TRUE(host.open("Cam_0"));
    EXPECT_EQ(host.nextFrame().size(), QSize(640, 480));
}

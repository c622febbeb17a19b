// A client that uses only the Halix1_ exports: list, open, stream with a callback that
// processes each frame, save, stop and close; camera IDs, sharing and the version.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <outside/usb3/ImageProcessing.h>
#include <platform/MessageBox.h>
#include <platform/StateRoot.h>

#include "FrameWaiter.h"
#include "Usb3Library.h"

using namespace vantri::testing;
using outside::usb3::expectedBgr;
using outside::usb3::plugLegacyCamera;

namespace {

// Four separate bits, 15 together. The capture below expects four files from it.
constexpr int kCaptureAll = 1 | 2 | 4 | 8;

TEST(LegacyClient, ListsOpensStreamsProcessesSavesAndCloses)
{
    Usb3Library library;
    const auto config = testCamera("USB3 Camera@0");
    plugLegacyCamera("Sim", config);

    HalixDeviceInfo list[4]{};
    // Room on the way in, number of cameras on the way out.
    int count = 4;
    ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list[0].friendlyName, "USB3 Camera@0");
    EXPECT_STREQ(list[0].model, "Dravo-A");
    EXPECT_STREQ(list[0].vendor, "Korrin");
    EXPECT_STREQ(list[0].driverFile, "Sim");

    int id = 0;
    ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &id), 1);
    EXPECT_EQ(id, 1);
    FrameWaiter frames;
    // The processed picture is copied out at once, so the later comparison does not depend on the
    // library's buffer. For this camera the size is 64 * 48 * 3 = 9216 bytes. A failed ASSERT
    // leaves just the lambda: that frame is not counted, and the wait below may then run out.
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        unsigned char* rgb = library.Halix1_CameraISP(cameraId, frame, info);
        ASSERT_NE(rgb, nullptr);
        frames.add(std::vector<uint8_t>(rgb, rgb + info->word[3] * info->word[2] * 3));
    });
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(5));
    // The stream is still running, so this is the newest processed frame, not necessarily the
    // fifth.
    EXPECT_EQ(frames.image(), expectedBgr(config.scene, HALIX_BAYER_RG8, 64, 48));

    const std::string folder = freshFolder("client-capture");
    EXPECT_EQ(library.Halix1_CameraCaptureFile(id, (folder + "/still").c_str(), kCaptureAll, 90), 1);
    for (const char* suffix : {".jpg", ".bmp", ".RAW", ".png"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/still" + suffix)) << suffix;

    EXPECT_EQ(library.Halix1_CameraStop(id), 1);
    EXPECT_EQ(library.Halix1_CameraUnInit(id), 1);
    // Closing an unknown ID answers -1, while the other operations answer -3 for it.
    EXPECT_EQ(library.Halix1_CameraUnInit(id), -1);
    EXPECT_EQ(library.Halix1_CameraPlay(id), -3);
    EXPECT_EQ(library.Halix1_CameraUnInit(77), -1);

    int again = 0;
    ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &again), 1);
    // IDs are not reused: the same camera gets 2 after its first ID was closed.
    EXPECT_EQ(again, 2);

    HalixVersion version{};
    ASSERT_EQ(library.Halix1_CameraGetSDKVersion(&version), 1);
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.minor, 22);
    EXPECT_EQ(version.build, 99);
    EXPECT_EQ(version.revision, 663);
    EXPECT_EQ(library.Halix1_CameraGetSDKVersion(nullptr), -4);
}

TEST(LegacyClient, SecondInitOfAnOpenCameraIsRefusedButInit2Shares)
{
    Usb3Library library;
    plugLegacyCamera("Sim", testCamera("USB3 Camera@0"));
    HalixDeviceInfo list[1]{};
    int count = 1;
    ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);

    int first = 0;
    ASSERT_EQ(library.Halix1_CameraInit2(nullptr, "USB3 Camera@0", nullptr, nullptr, &first), 1);
    // A start value that the refused call must overwrite with 0.
    int refused = -5;
    EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &refused), -1102);
    EXPECT_EQ(refused, 0);
    int shared = 0;
    // The same code as the refusal above, yet the ID is filled in. A caller who wants to share has
    // to look at the ID and not just at the result.
    EXPECT_EQ(library.Halix1_CameraInit2(nullptr, "USB3 Camera@0", nullptr, nullptr, &shared), -1102);
    EXPECT_EQ(shared, first);

    ASSERT_EQ(library.Halix1_CameraPlay(first), 1);
    // Init2 succeeded in attaching twice, so two UnInit calls are needed before the ID becomes
    // unknown. The refused Init does not count as a holder.
    EXPECT_EQ(library.Halix1_CameraUnInit(first), 1);
    EXPECT_EQ(library.Halix1_CameraStop(first), 1) << "one sharer is left";
    EXPECT_EQ(library.Halix1_CameraUnInit(first), 1);
    EXPECT_EQ(library.Halix1_CameraStop(first), -3);
}

TEST(LegacyClient, FailedOpenUsesUpItsIdAndLeavesNothingRegistered)
{
    Usb3Library library;
    auto camera = plugLegacyCamera("Sim", testCamera("USB3 Camera@0"));
    HalixDeviceInfo list[1]{};
    int count = 1;
    ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    // Must exist before the open that raises the message box, or the text could not be read back.
    platform::MessageBoxCapture boxes;
    outside::usb3::ImageProcessingBehaviour oldModule;
    oldModule.version[1] = 15;
    outside::usb3::setImageProcessingBehaviour(oldModule);

    int id = -5;
    EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &id), -1);
    EXPECT_EQ(id, 0);
    // ID 1 was used up by the failed open but never registered. The checks that follow show that
    // the device and the processing objects were released too.
    EXPECT_EQ(library.Halix1_CameraUnInit(1), -1);
    EXPECT_FALSE(camera->deviceExists());
    ASSERT_FALSE(boxes.messages().empty());
    EXPECT_EQ(boxes.messages().back().text, "The version of procimo.dll does not match! Ver: 0.15.2.0");
    EXPECT_EQ(boxes.messages().back().title, "warning!");
    EXPECT_EQ(outside::usb3::liveImageProcessingObjects(), 0);

    // The behaviour is set outside the library object, so it is put back; the next open then
    // succeeds and gets ID 2.
    outside::usb3::setImageProcessingBehaviour({});
    ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &id), 1);
    EXPECT_EQ(id, 2);
}

TEST(LegacyClient, OpenChecksTheNameAndTheDriver)
{
    Usb3Library library({"Sim.tqcam", "NoCreate.tqcam"});
    plugLegacyCamera("Sim", testCamera("USB3 Camera@0"));
    plugLegacyCamera("NoCreate", testCamera("Camera without device"));
    HalixDeviceInfo list[4]{};
    int count = 4;
    ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    // The camera without a device is still listed; it fails later, when it is opened, with -1101.
    ASSERT_EQ(count, 2);

    int id = 0;
    EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, "Camera without device", nullptr, &id), -1101);
    EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, "usb3 camera@0", nullptr, &id), -4) << "names are exact";
    EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, std::string(65, 'x').c_str(), nullptr, &id), -4);
    EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, nullptr, nullptr, &id), -4);
    EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, nullptr), -4);
}

// A camera without a usable name gets a made-up one. The number in it is not the position in the
// list: the second entry, plugged in as " #1", becomes "Based Camera #2".
TEST(LegacyClient, DeviceListNamesUnnamedCamerasAndWritesAtMostTheRoom)
{
    Usb3Library library;
    HalixDeviceInfo list[8]{};
    int count = 8;
    EXPECT_EQ(library.Halix1_CameraGetDevList(list, &count), -1100);
    EXPECT_EQ(count, 0);

    plugLegacyCamera("Sim", testCamera(""));
    plugLegacyCamera("Sim", testCamera(" #1"));
    for (int i = 0; i < 4; ++i)
        plugLegacyCamera("Sim", testCamera("Named@" + std::to_string(i)));
    count = 8;
    ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    ASSERT_EQ(count, 6);
    EXPECT_STREQ(list[0].friendlyName, "Based Camera #0");
    EXPECT_STREQ(list[1].friendlyName, "Based Camera #2");
    EXPECT_STREQ(list[2].friendlyName, "Named@0");

    count = 4;
    ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    EXPECT_EQ(count, 4);
    // A negative room counts as none: the call succeeds and answers 0 cameras.
    count = -3;
    ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(library.Halix1_CameraGetDevList(nullptr, &count), -4);

    int id = 0;
    // The made-up name must also work for opening, since it is the one name a client gets to see.
    EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, "Based Camera #2", nullptr, &id), 1);
}

TEST(LegacyClient, DriverInTheSystemFolderAndTheLibraryFolderIsListedOnce)
{
    const std::string system = platform::systemDirectory();
    // Placed before the library object is made, so that both folders hold the driver when the list
    // is asked for.
    placeModule(std::string(USB3_TEST_MODULE_DIR) + "/Sim.tqcam", system, "Sim.tqcam");
    Usb3Library library({"Sim.tqcam", "NoList.tqcam"});
    plugLegacyCamera("Sim", testCamera("USB3 Camera@0"));
    HalixDeviceInfo list[4]{};
    int count = 4;
    EXPECT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    EXPECT_EQ(count, 1);
    // Removed so that later tests do not find the driver here. The checks above are EXPECTs, so
    // this line is reached even when they fail.
    std::filesystem::remove(system + "/Sim.tqcam");
}

TEST(LegacyClient, DriverCountBeyondItsRecordsIsCut)
{
    Usb3Library library;
    // The driver claims 500 cameras. The room of 80 is larger than the resulting 72, so the cut
    // comes from the driver's records and not from the caller's array.
    outside::usb3::setLegacyListOverride("Sim", 1, 500);
    HalixDeviceInfo list[80]{};
    int count = 80;
    EXPECT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    EXPECT_EQ(count, 72);
    // The override lives outside the library object and would otherwise reach into later tests.
    outside::usb3::setLegacyListOverride("", 0, 0);
}

}  // namespace

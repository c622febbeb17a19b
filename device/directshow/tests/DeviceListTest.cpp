/*
 * Drives the loaded plug-in through its device interface to check the names a scan gives to
 * simulated cameras, the answers for cameras not open, and the exported type function. Tests plug
 * their cameras before the first scan, because a list with entries is reused until stopCapture
 * drops it.
 */
#include <gtest/gtest.h>

#include <QLibrary>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <string>

#include <Base/CameraDeviceInterface.h>

#include "StreamTestHost.h"

using namespace StreamTest;

TEST(StreamDeviceList, NamesCountOnlyReadableDevicesAndFollowTheRenamingRules)
{
    plugCamera("Cam");
    // A camera without a readable name is skipped and uses up no number, so the second "Cam"
    // becomes Cam_1 rather than Cam_2.
    plugCamera(std::nullopt);
    plugCamera("Cam");
    plugCamera("KC Mirol Camera");
    plugCamera("kc Scope");
    Host host;
    Base::CameraDeviceInterface* device = host.device();
    ASSERT_NE(device, nullptr) << "StreamCameraDevice.dev not loaded";
    EXPECT_EQ(device->deviceType(), "WDM Camera");
    EXPECT_EQ(device->imageType(), "bmp") << "no profile yet: the default record";
    EXPECT_EQ(device->scanDevice(), QStringList({"Cam_0", "Cam_1", "Mirol-A_2", "yr Scope_3"}));
    EXPECT_FALSE(device->isOpen("Cam_0"));
    EXPECT_EQ(device->fps("Cam_0"), 1.0) << "listed, no arrival times";
    EXPECT_EQ(device->fps("Nothing_9"), 0.0);
    EXPECT_EQ(device->frames("Nothing_9"), 0);
    EXPECT_TRUE(device->isRecord("Cam_0"));
    EXPECT_FALSE(device->startRecord("Cam_0", "x.avi", 25.0));
    EXPECT_FALSE(device->startCapture("Nothing_9", nullptr));
}

TEST(StreamDeviceList, ANonEmptyListIsKeptUntilTheCamerasAreReleased)
{
    plugCamera("Cam");
    Host host;
    Base::CameraDeviceInterface* device = host.device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->scanDevice(), QStringList({"Cam_0"}));
    plugCamera("Late");
    EXPECT_EQ(device->scanDevice(), QStringList({"Cam_0"}));
    // No camera is open and the name matches none, yet the call succeeds and empties the list, so
    // the next scan finds "Late".
    EXPECT_TRUE(device->stopCapture("whatever"));
    EXPECT_EQ(device->scanDevice(), QStringList({"Cam_0", "Late_1"}));
}

TEST(StreamDeviceList, DeviceTypeExportFillsAWideBuffer)
{
    Host host;
    QLibrary plugin(QStringLiteral(OVIK_TEST_DEVICE_DIR "/StreamCameraDevice.dev"));
    using DeviceTypeFunction = void (*)(wchar_t*);
    const auto deviceType = reinterpret_cast<DeviceTypeFunction>(plugin.resolve("DeviceType"));
    ASSERT_NE(deviceType, nullptr) << plugin.errorString().toStdString();
    wchar_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    deviceType(buffer);
    EXPECT_EQ(std::wstring(buffer), L"WDM Camera");
    // Ten characters and the terminator fill indexes 0 to 10; an untouched index 11 shows that
    // nothing is written past them.
    EXPECT_EQ(buffer[11], L'#');
}

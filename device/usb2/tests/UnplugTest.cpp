/*
 * Pulls a simulated camera off the bus during streaming and follows the device through closing, a
 * new scan and reopening, once in each pipeline. The host and the device object stay the same
 * throughout, so state left over from the broken stream would show up in the second opening.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>

#include "Usb2TestHost.h"

using namespace Usb2Test;

namespace {

class Unplug : public ::testing::TestWithParam<bool> {};

// The cable is pulled while frames stream: the host keeps running, the camera closes, and once it is
// plugged in again it is listed and streams again.
TEST_P(Unplug, MidStreamLeavesTheCameraClosableAndReopenable)
{
    const ModelUnderTest& model = Usb2Test::model("TarvoDevice");
    const bool kit = GetParam();
    auto camera = plugCamera(model, 0);
    writeProfileFile(model, kit, neutralProfile(model, kit));
    Host host(kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    const QString name = YrBaseDeviceTypeName(QStringLiteral("TARVEL")) + QStringLiteral("-0");
    ASSERT_EQ(device->scanDevice(), QStringList{name});
    ASSERT_TRUE(host.open(model, name));
    ASSERT_FALSE(host.nextFrame(2).isNull());

    camera->unplug();
    // Keeps the event loop turning, so that the device can react to the loss before it is checked.
    QTest::qWait(300);
    // Losing the camera does not close it: it counts as open until the host closes it.
    EXPECT_TRUE(device->isOpen(name));
    host.close();
    EXPECT_FALSE(device->isOpen(name));

    camera->plug();
    // The replugged camera must come back under its old name and without a duplicate entry.
    ASSERT_EQ(device->scanDevice(), QStringList{name});
    ASSERT_TRUE(host.open(model, name));
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "no frames after plugging the camera in again";
}

INSTANTIATE_TEST_SUITE_P(BothPipelines, Unplug, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Kit" : "Library");
                         });

}  // namespace

#include <gtest/gtest.h>

#include <QTest>

#include <Base/CameraDeviceInterface.h>

#include "CooledTestHost.h"

using namespace CooledTest;

namespace {

// The cable is pulled while frames stream: the host keeps running, the camera closes, and
// once it is plugged in again it is listed and streams again.
TEST(Unplug, MidStreamLeavesTheCameraClosableAndReopenable)
{
    auto camera = plugCamera(0x40500);
    writeProfileFile(0x40500, quickProfile(0x40500));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-C2-0"});
    ASSERT_TRUE(host.open("Kelo-C2-0"));
    ASSERT_FALSE(host.nextFrame(2).isNull());

    camera->unplug();
    QTest::qWait(300);
    EXPECT_TRUE(host.device()->isOpen("Kelo-C2-0"));
    host.close();
    EXPECT_FALSE(host.device()->isOpen("Kelo-C2-0"));

    camera->plug();
    ASSERT_EQ(host.scan(), QStringList{"Kelo-C2-0"});
    ASSERT_TRUE(host.open("Kelo-C2-0"));
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "no frames after plugging the camera in again";
}

}  // namespace

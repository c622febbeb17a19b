// A scene far beyond the sensor's full scale, at the default profile (white balance 1 and 1)
// with a fixed exposure, on both frame roads of the USB cameras and of the cameras on raw
// Ethernet (root; skipped otherwise): the clipped picture shows white, live and in a still.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <Base/CameraDeviceInterface.h>

#include "ClippedHighlight.h"
#include "CooledTestHost.h"
#include "GigEPeer.h"

using namespace CooledTest;

namespace {

constexpr int kWhite = 250;
// The scene at this many times the sensor's full scale: every part of the middle of the
// picture clips at the profile's exposure.
constexpr double kFarBeyondFullScale = 1000.0;

struct ClippedCase {
    const char* label;
    std::uint32_t type;
    bool onTheWire;
};

void PrintTo(const ClippedCase& c, std::ostream* out)
{
    *out << c.label;
}

class CooledClippedHighlight : public ::testing::TestWithParam<ClippedCase> {};

TEST_P(CooledClippedHighlight, ShowsWhiteLiveAndInAStill)
{
    const ClippedCase& c = GetParam();
    const outside::cooled::Scene scene{kFarBeyondFullScale};
    std::unique_ptr<outside::cooled::SimulatedUsbCamera> usbCamera;
    std::unique_ptr<qcam::testing::GigEPeer> peer;
    if (c.onTheWire) {
        if (const std::string reason = qcam::testing::GigEPeer::unavailableReason(); !reason.empty())
            GTEST_SKIP() << "cooled GigE wire tests skipped: " << reason;
        peer = std::make_unique<qcam::testing::GigEPeer>();
        ASSERT_TRUE(peer->start(c.type, 4.0)) << peer->error();
        peer->camera().setScene(scene);
    } else {
        usbCamera = plugCamera(c.type);
        usbCamera->setScene(scene);
    }
    writeProfileFile(c.type, quickProfile(c.type));
    Host host;
    // The camera has 100 ms to answer the library's identify request, which a loaded machine
    // may miss; a user scans again, and so does the test.
    QStringList names;
    ASSERT_TRUE(host.waitFor([&] {
        names = host.scan();
        return !names.isEmpty();
    })) << "no scan found the camera";
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names[0]));
    EXPECT_TRUE(showsClippedWhite(host.settledFrame(), kWhite)) << "live";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(host.device()->snapPhoto(path));
    EXPECT_TRUE(showsClippedWhite(QImage(path), kWhite)) << "still";
}

// The first road on WinUSB (a family-1 colour camera with its own colour matrix) and on
// CyUSB, with a monochrome camera; the second road on CyUSB; on raw Ethernet the first road
// of a colour camera and the second road of a monochrome one.
INSTANTIATE_TEST_SUITE_P(
    BothRoadsBothTransports, CooledClippedHighlight,
    ::testing::Values(ClippedCase{"FirstRoadWinUsb", 0x10110, false}, ClippedCase{"FirstRoadCyUsb", 0x40500, false},
                      ClippedCase{"FirstRoadMonochrome", 0x20100, false},
                      ClippedCase{"SecondRoadCyUsb", 0x31200, false}, ClippedCase{"FirstRoadGigE", 0x80500, true},
                      ClippedCase{"SecondRoadGigE", 0x60100, true}),
    [](const ::testing::TestParamInfo<ClippedCase>& info) { return std::string(info.param.label); });

}  // namespace

// A snapshot from a cooled camera on raw Ethernet that was pulled out after it once answered
// late, through the host's plug-in: a simulated camera behind a relay on the far end of a veth
// pair (root; skipped otherwise).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include <Base/CameraDeviceInterface.h>
#include <qCam/qCam.h>

#include "CooledTestHost.h"
#include "GigEPeer.h"
#include "LogCapture.h"
#include "PlatformLogCapture.h"

using namespace CooledTest;

namespace {

// The snapshot gives up once the camera sent nothing for its exposure (20 ms in the quick
// profile) and four seconds; its stops of the live capture and the single frame, and the live
// capture's start again, wait for nothing of the silent camera's. The bound leaves them two
// seconds (on two loaded cores under the sanitizers they took up to 0.7 s); a stop that waits
// out the lengthened reply waits of a camera that once answered late takes longer.
constexpr qint64 kSnapshotBoundMs = 20 + 4000 + 2000;

// The camera answered a request 450 ms late while it streamed, so the library waits about
// 900 ms for each answer; it is pulled out, and the library asks it who it is before it starts
// its stream anew. A snapshot then fails once the camera was silent for the snapshot's bound,
// with its reason, as one from a camera that never answered late.
TEST(GigEPulledSnapshot, FailsOnceTheCameraWasSilentForItsBound)
{
    if (const std::string reason = qcam::testing::GigEPeer::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cooled GigE wire tests skipped: " << reason;
    qcam::testing::GigEPeer peer;
    ASSERT_TRUE(peer.startRelayed(0x80500)) << peer.error();
    writeProfileFile(0x80500, quickProfile(0x80500));
    Host host;
    QStringList names;
    ASSERT_TRUE(host.waitFor([&] { return !(names = host.scan()).isEmpty(); })) << "no scan found the camera";
    ASSERT_TRUE(host.open(names[0]));
    ASSERT_FALSE(host.nextFrame(2).isNull());

    ovik::testing::PlatformLogCapture late("qGigE: the camera answered a request ");
    peer.camera().delayReplies(450);
    qCamCommunicationTest(host.handle());
    ASSERT_TRUE(host.waitFor([&] { return !late.take().empty(); })) << "no late answer";
    peer.camera().delayReplies(0);
    const std::uint32_t identified = peer.relay().requestsFromHost(0xFF);
    peer.relay().setFaults({0, 0, 0, {}, true});
    ASSERT_TRUE(host.waitFor([&] { return peer.relay().requestsFromHost(0xFF) > identified; }));

    QTemporaryDir folder;
    const ovik::testing::LogCapture log;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(host.device()->snapPhoto(folder.filePath("snap.bmp")));
    const qint64 snapMs = clock.elapsed();
    std::printf("the pulled camera's snapshot took %lld ms\n", static_cast<long long>(snapMs));
    EXPECT_LE(snapMs, kSnapshotBoundMs);
    EXPECT_EQ(log.captured().filter(QStringLiteral("Snap image failed: the camera gave no frame")).size(), 1)
        << log.captured().join('\n').toStdString();
}

}  // namespace

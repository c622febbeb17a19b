// Snapshots taken one after another with the host's Snap command from the cooled cameras on
// raw Ethernet: a simulated camera on the far end of a veth pair (root; skipped otherwise).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "GigEPeer.h"
#include "PlatformLogCapture.h"
#include "SnapshotSeries.h"

using namespace CooledTest;

namespace {

// The wire ends the test program when a test runs longer than this.
constexpr int kWireLimitSeconds = 280;
constexpr double kSpeedUp = 4.0;
// The camera has 100 ms to answer the library's identify request; on a loaded machine its
// answer may come later and the library passes it over. A user scans again, and so does the
// test.
constexpr int kScans = 5;

// The library hands a single frame on without the packets that did not come within this
// silence after the last one.
constexpr std::chrono::milliseconds kLibrarySilence{100};

// What this machine lost of a snapshot's frame: the library's line for a single frame handed
// on without some of its packets, with the frames its transport lost meanwhile (the kernel's
// capture buffer or the packet ring was full), the frames the host's end of the wire dropped
// as they arrived, and the longest pause of the camera's streamer inside the frame. A loss
// counts when the camera sent every packet and either this machine lost some of them (its
// capture fell behind the wire, and the packets queued behind the lost ones came after the
// library's silence, uncounted) or the machine's load held the camera's streamer off for as
// long as the library waits, which a camera's hardware never is.
class HostLosses : public LossWitness {
public:
    explicit HostLosses(qcam::testing::GigEPeer& peer) : peer(peer) {}

    void snapshotBegins() override
    {
        log.take();
        wireDropsBefore = peer.hostEndDroppedFrames();
        withheldBefore = peer.camera().packetsWithheld();
        peer.camera().takeLongestSingleFramePause();
    }

    Account lossSeen() override
    {
        const std::uint64_t wireDrops = peer.hostEndDroppedFrames() - wireDropsBefore;
        unsigned long lacked = 0, lost = 0;
        for (const std::string& line : log.take()) {
            unsigned long lacks = 0, packets = 0, lostHere = 0;
            if (std::sscanf(line.c_str(),
                            "qCam: a single frame was handed on with %lu of %lu packets missing; this machine lost %lu",
                            &lacks, &packets, &lostHere) != 3)
                continue;
            lacked += lacks;
            lost += lostHere;
        }
        const std::chrono::milliseconds pause = peer.camera().takeLongestSingleFramePause();
        const std::uint32_t withheld = peer.camera().packetsWithheld() - withheldBefore;
        if (lacked == 0) return {"the library handed on no frame that lacked packets", false};
        const bool held = lost + wireDrops > 0 || pause >= kLibrarySilence;
        return {"the frame lacked " + std::to_string(lacked) + " packets; the camera withheld " +
                    std::to_string(withheld) + ", the transport lost " + std::to_string(lost) +
                    ", the wire's end dropped " + std::to_string(wireDrops) + " and the camera paused up to " +
                    std::to_string(pause.count()) + " ms meanwhile",
                held && withheld == 0};
    }

private:
    qcam::testing::GigEPeer& peer;
    ovik::testing::PlatformLogCapture log{"qCam: a single frame"};
    std::uint64_t wireDropsBefore = 0;
    std::uint32_t withheldBefore = 0;
};

class GigESnapshotSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(GigESnapshotSeries, EverySnapshotShowsTheSceneShownLive)
{
    if (const std::string reason = qcam::testing::GigEPeer::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cooled GigE wire tests skipped: " << reason;
    const SeriesCase& c = GetParam();
    qcam::testing::GigEPeer peer(kWireLimitSeconds);
    ASSERT_TRUE(peer.start(c.type, kSpeedUp)) << peer.error();
    peer.camera().setScene(outside::cooled::Scene{});
    writeSeriesProfile(c);
    Host host;
    QStringList names;
    for (int scan = 0; scan < kScans && names.isEmpty(); ++scan) names = host.scan();
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names[0]));
    HostLosses losses(peer);
    expectSnapshotSeries(host, c, &losses);
}

// The plug-in's cameras on raw Ethernet, which snap at their one capture size: Gira-1 on the
// first road (its window binned to 640 x 480), Tolv-1 on the second road (binned by the
// library), Mirra-S1, the first road at 16 bits, whose frames outgrow the packet ring, and
// Gira-2, the second road from a camera that streams at its own exposure.
INSTANTIATE_TEST_SUITE_P(
    Types, GigESnapshotSeries,
    ::testing::Values(SeriesCase{"Gira1Bmp", 0x80500, 10, QSize(640, 480)},
                      SeriesCase{"Tolv1Bmp", 0x60100, 10, QSize(1368, 918)},
                      SeriesCase{"MirraS1Tif16", 0x60800, 20, QSize(3584, 2574)},
                      SeriesCase{"Gira2Bmp", 0x81400, 10, QSize(4352, 3280)}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.label); });

}  // namespace

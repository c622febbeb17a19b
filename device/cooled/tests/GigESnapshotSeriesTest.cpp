// Snapshots with the host's Snap command from the cooled cameras on raw Ethernet, one after
// another and of frames the camera withheld packets of: a simulated camera on the far end of
// a veth pair (root; skipped otherwise).

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <Base/CameraDeviceInterface.h>

#include "GigEPeer.h"
#include "LogCapture.h"
#include "PlatformLogCapture.h"
#include "SnapshotSeries.h"

using namespace CooledTest;

namespace {

constexpr double kSpeedUp = 4.0;
// The cameras leave a loaded machine room to take their frames whole, as a camera whose
// packet delay is set: at a gigabit per second a large frame outruns the kernel's capture
// buffer and the transport's ring whenever the machine holds the capture off for some 30 ms;
// at this rate the library's 4,096,000-byte kernel buffer holds some 260 ms of a frame (a
// test run with a sanitizer process on every core held it off for more than half that).
constexpr std::uint32_t kStreamRate = 125;  // Mbit/s

// The library hands a single frame on without the packets that did not come within this
// silence after the last one.
constexpr std::chrono::milliseconds kLibrarySilence{100};

// The library's lines for a single frame handed on without some of its packets.
constexpr const char* kPartialFrameLine =
    "qCam: a single frame was handed on with %lu of %lu packets missing; this machine lost %lu";
constexpr const char* kFirstLackedLine = "qCam: the first packet the single frame lacked was packet %lu";

// What this machine lost of a snapshot's frame: the library's lines for a single frame
// handed on without some of its packets (how many it lacked, the frames its transport lost
// meanwhile, as its kernel capture buffer or its packet ring was full, and the first packet it
// lacked), the frames the host's end of the wire dropped as they arrived, and the pauses of
// the camera's streamer inside the frame. The machine explains what the frame lacked when the
// camera withheld nothing and either the machine lost at least as many frames as the frame
// lacked packets, or its load held the camera's streamer, or the packets it had sent, off for
// the library's silence before the first packet the frame lacked (the library gave up on the
// rest), which a camera's hardware never does.
class HostLosses : public LossWitness {
public:
    explicit HostLosses(qcam::testing::GigEPeer& peer) : peer(peer) {}

    // The camera withholds this many packets of each snapshot's frame on purpose: they are no
    // loss to explain.
    void withheldOnPurpose(std::uint32_t packets) { onPurpose = packets; }

    void snapshotBegins() override
    {
        log.take();
        wireDropsBefore = peer.hostEndDroppedFrames();
        withheldBefore = peer.camera().packetsWithheld();
        peer.camera().takeSingleFramePauses();
    }

    Account lossSeen() override
    {
        const std::uint64_t wireDrops = peer.hostEndDroppedFrames() - wireDropsBefore;
        const std::uint32_t withheldAll = peer.camera().packetsWithheld() - withheldBefore;
        const std::uint32_t withheld = withheldAll - std::min(withheldAll, onPurpose);
        unsigned long lacked = 0, lost = 0, firstLacked = ~0ul;
        for (const std::string& line : log.take()) {
            unsigned long lacks = 0, packets = 0, lostHere = 0, first = 0;
            if (std::sscanf(line.c_str(), kPartialFrameLine, &lacks, &packets, &lostHere) == 3) {
                lacked += lacks;
                lost += lostHere;
            } else if (std::sscanf(line.c_str(), kFirstLackedLine, &first) == 1) {
                firstLacked = std::min(firstLacked, first);
            }
        }
        lacked -= std::min<unsigned long>(lacked, onPurpose);
        if (lacked == 0) return {"the library handed on no frame that lacked packets", false};
        // The first pause long enough for the library to give up, and the longest.
        SimulatedGigECamera::StreamerPause held, longest;
        for (const SimulatedGigECamera::StreamerPause& pause : peer.camera().takeSingleFramePauses()) {
            if (pause.length >= kLibrarySilence && held.length < kLibrarySilence) held = pause;
            if (pause.length > longest.length) longest = pause;
        }
        const bool lossExplains = lacked <= lost + wireDrops;
        const bool pauseExplains = held.length >= kLibrarySilence && held.before <= firstLacked;
        std::string text = "the frame lacked " + std::to_string(lacked) + " packets from packet " +
                           std::to_string(firstLacked) + "; the camera withheld " + std::to_string(withheld) +
                           ", the transport lost " + std::to_string(lost) + ", the wire's end dropped " +
                           std::to_string(wireDrops) + " and the camera paused up to " +
                           std::to_string(longest.length.count()) + " ms before packet " +
                           std::to_string(longest.before);
        if (held.length >= kLibrarySilence && held.before != longest.before)
            text += " (" + std::to_string(held.length.count()) + " ms before packet " + std::to_string(held.before) +
                    " first)";
        return {text + " meanwhile", withheld == 0 && (lossExplains || pauseExplains)};
    }

private:
    using SimulatedGigECamera = outside::cooled::SimulatedGigECamera;

    qcam::testing::GigEPeer& peer;
    ovik::testing::PlatformLogCapture log{"qCam: "};
    std::uint64_t wireDropsBefore = 0;
    std::uint32_t withheldBefore = 0;
    std::uint32_t onPurpose = 0;
};

// Starts the camera of the type on the wire, at the stream rate and the application's scene.
void startOnTheWire(qcam::testing::GigEPeer& peer, std::uint32_t type)
{
    ASSERT_TRUE(peer.start(type, kSpeedUp)) << peer.error();
    peer.camera().setStreamRate(kStreamRate);
    peer.camera().setScene(outside::cooled::Scene{});
}

// Lists the one camera on the wire and opens it in the host. The camera has 100 ms to answer
// the library's identify request; on a loaded machine its answer may come later and the library
// passes it over. A user scans again, and so does the test.
void openTheCamera(Host& host)
{
    QStringList names;
    ASSERT_TRUE(host.waitFor([&] {
        names = host.scan();
        return !names.isEmpty();
    })) << "no scan found the camera";
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names[0]));
}

class GigESnapshotSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(GigESnapshotSeries, EverySnapshotShowsTheSceneShownLive)
{
    if (const std::string reason = qcam::testing::GigEPeer::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cooled GigE wire tests skipped: " << reason;
    const SeriesCase& c = GetParam();
    qcam::testing::GigEPeer peer;
    ASSERT_NO_FATAL_FAILURE(startOnTheWire(peer, c.type));
    writeSeriesProfile(c);
    Host host;
    ASSERT_NO_FATAL_FAILURE(openTheCamera(host));
    HostLosses losses(peer);
    expectSnapshotSeries(host, c, &losses);
}

// The plug-in's cameras on raw Ethernet: Gira-1 on the first road, once at its default
// capture size and then binned to 640 x 480; Tolv-1 on the second road (binned by the
// library); Mirra-S1, the first road at 16 bits, whose frames outgrow the packet ring; and
// Gira-2, the second road from a camera that streams at its own exposure, which the host's
// automatic exposure cannot move. The last two snap three times at their one capture size
// under a fixed exposure: their frames are the largest.
INSTANTIATE_TEST_SUITE_P(
    Types, GigESnapshotSeries,
    ::testing::Values(SeriesCase{"Gira1Bmp", 0x80500, 10, 5, QSize(2560, 1920), QSize(640, 480), 0},
                      SeriesCase{"Tolv1Bmp", 0x60100, 10, 5, QSize(1368, 918), QSize(1368, 918), 0},
                      SeriesCase{"MirraS1Tif16", 0x60800, 20, 3, QSize(3584, 2574), QSize(3584, 2574), 80},
                      SeriesCase{"Gira2Bmp", 0x81400, 10, 3, QSize(4352, 3280), QSize(4352, 3280), 20}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.label); });

// The packet withheld: rows in the upper half of a 640 x 480 frame.
constexpr std::uint32_t kWithheld = 10;

struct WithheldCase {
    const char* label;
    std::uint32_t type;
    bool everyFrame;  // every single frame lacks the packet, else only the first
};

void PrintTo(const WithheldCase& c, std::ostream* out)
{
    *out << c.label;
}

class PacketsWithheld : public ::testing::TestWithParam<WithheldCase> {};

// The first road hands a single frame on without the packets that did not come; the snapshot
// takes such a frame again once, and one that lacks packets again writes no file and says why
// in the log and the window.
TEST_P(PacketsWithheld, TheFrameIsTakenAgainAndNeverWrittenIncomplete)
{
    if (const std::string reason = qcam::testing::GigEPeer::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cooled GigE wire tests skipped: " << reason;
    const WithheldCase& c = GetParam();
    qcam::testing::GigEPeer peer;
    ASSERT_NO_FATAL_FAILURE(startOnTheWire(peer, c.type));
    outside::cooled::SimulatedGigECamera& camera = peer.camera();
    writeProfileFile(c.type, quickProfile(c.type));
    Host host;
    ASSERT_NO_FATAL_FAILURE(openTheCamera(host));
    ASSERT_FALSE(host.nextFrame(1).isNull());

    // The snapshot's single frame is the first frame after a stream reset; a camera that lacks
    // it only once gets it back before the frame is taken again, which the library's 100 ms
    // wait for the packet leaves time for.
    camera.losePacketsAfterEachReset({kWithheld});
    std::atomic<bool> snapped{false};
    std::thread restorer([&] {
        while (!snapped && camera.packetsWithheld() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!c.everyFrame) camera.losePacketsAfterEachReset({});
    });
    QTemporaryDir folder;
    const QString path = folder.filePath("snap.bmp");
    const ovik::testing::LogCapture log;
    ovik::testing::PlatformLogCapture libraryLog("qCam: a single frame was handed on");
    const bool written = host.device()->snapPhoto(path);
    snapped = true;
    restorer.join();
    camera.losePacketsAfterEachReset({});

    const QStringList failed = log.captured().filter(QStringLiteral("Snap image failed"));
    EXPECT_EQ(libraryLog.take().size(), c.everyFrame ? 2u : 1u) << "single frames handed on without packets";
    if (c.everyFrame) {
        EXPECT_FALSE(written);
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_EQ(failed.size(), 1) << log.captured().join('\n').toStdString();
        // At least the packet withheld; this machine may lose more of a large frame.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Snap image failed: the camera's frame lacked [1-9][0-9]* "
                                                      "packets, and [1-9][0-9]* when taken again\\.$"))
                        .match(failed.front())
                        .hasMatch())
            << failed.front().toStdString();
        EXPECT_EQ(host.messagesShown().join('\n').toStdString(), failed.front().toStdString())
            << "the window shows why";
    } else {
        EXPECT_TRUE(written) << failed.join('\n').toStdString();
        const cv::Mat file = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(darkBand(file), "") << "the snapshot holds the blank band of a frame that lacked a packet";
        EXPECT_EQ(camera.packetsWithheld(), 1u);
        EXPECT_TRUE(host.messagesShown().isEmpty());
    }
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "live capture runs again";
}

// Gira-1 at 640 x 480 (80 packets a frame) and Mirra-S1 at its one size, the two first-road
// types; Mirra-S1's large frame only where every frame lacks the packet.
INSTANTIATE_TEST_SUITE_P(
    Types, PacketsWithheld,
    ::testing::Values(WithheldCase{"Gira1Once", 0x80500, false}, WithheldCase{"Gira1Always", 0x80500, true},
                      WithheldCase{"MirraS1Always", 0x60800, true}),
    [](const ::testing::TestParamInfo<WithheldCase>& info) { return std::string(info.param.label); });

// A camera at its default profile that answers every request late, as a loaded machine or a
// slow link makes it, once its live view runs: each of five snapshots is written, the library
// never starts a stream anew for a frame that did not come (its log says so), and live capture
// runs again. A Tolv-1's
// single frame starts the camera streaming, at a gigabit a second, before it answers the start;
// a Gira-1's settings take some seconds, answered 450 ms late.
struct LateCase {
    const char* label;
    std::uint32_t type;
    std::uint32_t lateMs;
};

void PrintTo(const LateCase& c, std::ostream* out)
{
    *out << c.label;
}

class LateGigECamera : public ::testing::TestWithParam<LateCase> {};

constexpr int kLateSnapshots = 5;

TEST_P(LateGigECamera, SnapshotsAreWritten)
{
    if (const std::string reason = qcam::testing::GigEPeer::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cooled GigE wire tests skipped: " << reason;
    const LateCase& c = GetParam();
    qcam::testing::GigEPeer peer;
    ASSERT_TRUE(peer.startRelayed(c.type, kSpeedUp)) << peer.error();
    peer.camera().setScene(outside::cooled::Scene{});
    Host host;
    ASSERT_NO_FATAL_FAILURE(openTheCamera(host));
    ASSERT_FALSE(host.nextFrame(1).isNull());
    peer.camera().delayReplies(c.lateMs);
    const ovik::testing::LogCapture log;
    ovik::testing::PlatformLogCapture libraryLog("qCam: ");
    QTemporaryDir folder;
    for (int snapshot = 0; snapshot < kLateSnapshots; ++snapshot) {
        const QString path = folder.filePath(QStringLiteral("late%1.bmp").arg(snapshot));
        EXPECT_TRUE(host.device()->snapPhoto(path))
            << "snapshot " << snapshot << ": "
            << log.captured().filter(QStringLiteral("Snap image failed")).join('\n').toStdString();
        EXPECT_TRUE(QFile::exists(path)) << "snapshot " << snapshot;
    }
    for (const std::string& line : libraryLog.take())
        EXPECT_EQ(line.find("the stream starts anew"), std::string::npos) << line;
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "live capture runs again";
}

INSTANTIATE_TEST_SUITE_P(Answers, LateGigECamera,
                         ::testing::Values(LateCase{"Tolv1Late120ms", 0x60100, 120},
                                           LateCase{"Gira1Late450ms", 0x80500, 450}),
                         [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.label); });

// A camera whose answers are all lost for five seconds as a snapshot begins (a link that drops
// them, or a machine too loaded to take them in time): the library sends its settings again
// until they are answered, which is its own work, not the camera's silence, and the snapshot
// is written once the answers come again; live capture runs again.
TEST(LostAnswersGigECamera, SnapshotIsWrittenOnceTheyComeAgain)
{
    if (const std::string reason = qcam::testing::GigEPeer::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cooled GigE wire tests skipped: " << reason;
    constexpr std::uint32_t kGira1 = 0x80500;
    constexpr auto kAnswersLost = std::chrono::seconds(5);
    qcam::testing::GigEPeer peer;
    ASSERT_TRUE(peer.startRelayed(kGira1, kSpeedUp)) << peer.error();
    peer.camera().setStreamRate(kStreamRate);
    writeProfileFile(kGira1, quickProfile(kGira1));
    Host host;
    ASSERT_NO_FATAL_FAILURE(openTheCamera(host));
    ASSERT_FALSE(host.nextFrame(1).isNull());
    const ovik::testing::LogCapture log;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("answers.bmp"));
    peer.relay().setFaults({0, 1.0, 0, {}});
    std::thread restorer([&] {
        std::this_thread::sleep_for(kAnswersLost);
        peer.relay().setFaults({});
    });
    const bool written = host.device()->snapPhoto(path);
    restorer.join();
    EXPECT_TRUE(written) << log.captured().filter(QStringLiteral("Snap image failed")).join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_GT(peer.relay().lostToHost(), 0u) << "the relay lost no answer";
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "live capture runs again";
}

// After every stream reset, the last this many packets the camera sent before it arrive late,
// as a switch that held them delivers them: 300 ms into the frame the reset began.
struct StaleTailCase {
    const char* label;
    std::uint32_t stalePackets;
};

void PrintTo(const StaleTailCase& c, std::ostream* out)
{
    *out << c.label;
}

class StaleTailOfTheFrameBefore : public ::testing::TestWithParam<StaleTailCase> {};

// The rows in which two snapshots differ, as "first-last (count rows)"; "" where none does.
std::string rowsDiffering(const cv::Mat& snapshot, const cv::Mat& clean)
{
    if (snapshot.size != clean.size || snapshot.type() != clean.type()) return "the whole frame";
    int first = -1, last = -1, count = 0;
    for (int y = 0; y < snapshot.rows; ++y) {
        if (cv::norm(snapshot.row(y), clean.row(y), cv::NORM_INF) == 0) continue;
        if (first < 0) first = y;
        last = y;
        ++count;
    }
    if (count == 0) return {};
    return "rows " + std::to_string(first) + "-" + std::to_string(last) + " (" + std::to_string(count) + " rows)";
}

// Mirra-S1 numbers every frame from 0, so the end of the frame before a snapshot, arriving
// late, carries the numbers of the snapshot's own packets: the live frame's end comes where the
// snapshot's frame has passed its numbers, and, as the camera withholds a packet of each
// snapshot's first frame, which the client then takes again, the end of that first frame comes
// ahead of the frame taken again. The scene changes before each snapshot: every file written
// is, row for row, a clean snapshot of its own scene, and of five snapshots at most one is
// refused, saying why (not counting those whose frames lacked what this machine is shown to
// have lost).
TEST_P(StaleTailOfTheFrameBefore, NoSnapshotHoldsRowsOfIt)
{
    if (const std::string reason = qcam::testing::GigEPeer::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "cooled GigE wire tests skipped: " << reason;
    constexpr std::uint32_t kMirraS1 = 0x60800;
    constexpr double kBrightness[] = {0.6, 0.75, 0.9, 1.05, 1.2};
    // Clean snapshots taken again after this machine lost packets of their frames.
    constexpr int kCleanTakes = 3;
    // A packet of the snapshot's 4512, beyond every packet of a live frame.
    constexpr std::uint32_t kWithheld = 4400;
    const StaleTailCase& c = GetParam();
    qcam::testing::GigEPeer peer;
    ASSERT_TRUE(peer.startRelayed(kMirraS1, kSpeedUp)) << peer.error();
    outside::cooled::SimulatedGigECamera& camera = peer.camera();
    camera.setStreamRate(kStreamRate);
    QVariantMap profile = quickProfile(kMirraS1);
    profile.insert("ImageBits", 20);
    writeProfileFile(kMirraS1, profile);
    Host host;
    ASSERT_NO_FATAL_FAILURE(openTheCamera(host));
    QTemporaryDir folder;
    const auto snapAt = [&](double brightness, const QString& name) {
        camera.setScene(outside::cooled::Scene{brightness});
        const QString path = folder.filePath(name);
        if (!host.device()->snapPhoto(path)) return cv::Mat();
        return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
    };
    std::vector<cv::Mat> clean;
    for (const double brightness : kBrightness) {
        cv::Mat snapshot;
        for (int take = 0; take < kCleanTakes && snapshot.empty(); ++take) snapshot = snapAt(brightness, "clean.tif");
        ASSERT_FALSE(snapshot.empty()) << "no clean snapshot at brightness " << brightness;
        clean.push_back(snapshot);
    }

    peer.relay().setFaults({0, 0, c.stalePackets, std::chrono::milliseconds(300), true});
    HostLosses losses(peer);
    losses.withheldOnPurpose(1);
    const ovik::testing::LogCapture log;
    int refused = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        SCOPED_TRACE("snapshot " + std::to_string(i + 1));
        const std::uint32_t staleBefore = peer.relay().staleDelivered();
        const std::uint32_t withheldBefore = camera.packetsWithheld();
        losses.snapshotBegins();
        camera.losePacketsAfterEachReset({kWithheld});
        std::atomic<bool> snapped{false};
        std::thread restorer([&] {
            while (!snapped && camera.packetsWithheld() == withheldBefore)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            camera.losePacketsAfterEachReset({});
        });
        const cv::Mat snapshot = snapAt(kBrightness[i], "snap.tif");
        snapped = true;
        restorer.join();
        const LossWitness::Account loss = losses.lossSeen();
        if (snapshot.empty()) {
            if (loss.shown)
                std::cout << "snapshot " << i + 1 << " refused: " << loss.text << '\n';
            else
                ++refused;
            continue;
        }
        // A snapshot written was taken twice, its first frame without the packet withheld, and
        // the end of that first frame came late, whole (the end of the live frame before it is
        // shorter where the stop came early in that frame, each of which the camera begins with
        // a reset).
        EXPECT_EQ(camera.packetsWithheld(), withheldBefore + 1) << "the snapshot's first frame withheld no packet";
        EXPECT_GE(peer.relay().staleDelivered(), staleBefore + c.stalePackets)
            << "the ends of the frames before came late too seldom";
        EXPECT_EQ(rowsDiffering(snapshot, clean[i]), "") << "rows not of the snapshot's scene";
    }
    EXPECT_LE(refused, 1) << "snapshots refused, of " << clean.size();
    for (const QString& line : log.captured().filter(QStringLiteral("Snap image failed")))
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Snap image failed: the camera's frame lacked [1-9][0-9]* "
                                                      "packets, and [1-9][0-9]* when taken again\\.$"))
                        .match(line)
                        .hasMatch())
            << line.toStdString();
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "live capture runs again";
}

INSTANTIATE_TEST_SUITE_P(Relay, StaleTailOfTheFrameBefore,
                         ::testing::Values(StaleTailCase{"MirraS1Stale50", 50}, StaleTailCase{"MirraS1Stale200", 200}),
                         [](const ::testing::TestParamInfo<StaleTailCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace

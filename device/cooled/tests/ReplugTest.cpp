// A cooled camera pulled out and plugged in again where it was: around a snapshot, closed and
// opened again from the same list without a Scan; while it streams, the window kept open; and
// while it is closed, before it is opened.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <Base/CameraDeviceInterface.h>
#include <Gui/CameraSession.h>
#include <Gui/ImageDocument.h>
#include <qCam/CooledProtocol.h>
#include <qCam/OwnParameters.h>

#include "CooledTestHost.h"
#include "LogCapture.h"

using namespace CooledTest;

namespace {

namespace vendor = qcam::protocol::vendor;

// A vendor request the camera holds when the host sends it; any data when none are given.
struct HeldRequest {
    std::uint8_t request;
    std::vector<std::uint8_t> data;
};

const HeldRequest kFirstRoadStreamStart{vendor::kStreamStart, {0}};
const HeldRequest kSecondRoadStreamStart{vendor::kD0, {1}};

struct CameraCase {
    const char* label;
    std::uint32_t type;
    const char* name;
    int captureKey;  // a snapshot size other than the live one, where the type has one
    HeldRequest snapshotStreamStart;
    // The first request by which the live capture that follows the snapshot programs the camera
    // back from the snapshot's settings.
    HeldRequest firstLiveProgramming;
};

void PrintTo(const CameraCase& c, std::ostream* out)
{
    *out << c.label;
}

enum class Pull {
    IntoTheSnapshot,       // 0.3 s after the snapshot's stream start reached the camera
    AsLiveCaptureResumes,  // as the live capture that follows the snapshot programs the camera
};

void PrintTo(Pull when, std::ostream* out)
{
    *out << (when == Pull::IntoTheSnapshot ? "IntoTheSnapshot" : "AsLiveCaptureResumes");
}

// Pulls the camera out at a moment of the snapshot that the camera sees, on a thread of its
// own while the snapshot runs on the test's; the camera holds the request that marks the
// moment until it is pulled, so nothing of the snapshot or of the live capture after it
// passes the moment first.
class Puller {
public:
    Puller(outside::cooled::SimulatedUsbCamera& pulled, const CameraCase& c, Pull when) : camera(pulled)
    {
        camera.holdNextVendorRequest(c.snapshotStreamStart.request, c.snapshotStreamStart.data);
        thread = std::thread([this, c, when] {
            reached = held();
            if (reached && when == Pull::AsLiveCaptureResumes) {
                camera.releaseHeldRequestAndHoldNext(c.firstLiveProgramming.request, c.firstLiveProgramming.data);
                reached = held();
            }
            if (reached && when == Pull::IntoTheSnapshot) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            pulledDuringSnapshot = !snapshotOver;
            camera.unplug();
        });
    }
    ~Puller() { join(); }

    void snapshotEnded() { snapshotOver = true; }
    void join()
    {
        if (thread.joinable()) thread.join();
    }
    // The camera held the request that marks the moment.
    bool reachedTheMoment() const { return reached; }
    bool pulledWhileSnapping() const { return pulledDuringSnapshot; }

private:
    // Waits until the camera holds the request; false when it never comes.
    bool held()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameTimeoutMs);
        while (!camera.holdsRequest()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    outside::cooled::SimulatedUsbCamera& camera;
    std::atomic<bool> snapshotOver{false};
    std::atomic<bool> reached{false};
    std::atomic<bool> pulledDuringSnapshot{false};
    std::thread thread;
};

// The library's bound for a frame of the open camera at its settings, a loaded machine
// included.
std::uint32_t frameBoundMs(qCamHandle handle)
{
    std::uint32_t bound = 0;
    qCamGetParam(handle, QCAM_PARAM_SINGLE_FRAME_BOUND, &bound);
    return bound;
}

// Frames the device counts for the camera once it is open: two, within ten of the library's
// bounds for a frame.
void expectFramesCome(Host& host, const QString& name)
{
    const std::uint32_t bound = frameBoundMs(host.handle());
    ASSERT_GT(bound, 0u);
    const bool came = host.waitFor([&] { return host.device()->frames(name) >= 2; }, static_cast<int>(10 * bound));
    EXPECT_TRUE(came) << host.device()->frames(name) << " frames within ten times the library's bound of " << bound
                      << " ms for a frame";
}

// The open of a camera that is not plugged in where it was fails, and says why in the log and
// in the window (where it has said so `timesShown` times, this one included).
void expectRefusedAsNotBack(Host& host, const QString& name, int timesShown)
{
    const ovik::testing::LogCapture log;
    EXPECT_FALSE(host.open(name));
    EXPECT_FALSE(host.device()->isOpen(name));
    const auto* message = host.window().findChild<QMessageBox*>(QStringLiteral("cameraNotOpenedMessage"));
    ASSERT_NE(message, nullptr) << "the window does not say that the camera did not open";
    EXPECT_EQ(message->text(), QStringLiteral("Cannot open %1.").arg(name));
    const QString reason = QStringLiteral("%1 cannot be reached: it was unplugged and is not plugged in again "
                                          "where it was; plug it in there, or Scan")
                               .arg(name);
    EXPECT_EQ(log.captured().filter(reason).size(), 1) << log.captured().join('\n').toStdString();
    EXPECT_EQ(host.messagesShown().filter(reason + QLatin1Char('.')).size(), timesShown)
        << "the window does not say why: " << host.messagesShown().join('\n').toStdString();
}

// The camera's quick profile, snapping at the case's capture size.
void writeSnapshotProfile(const CameraCase& c)
{
    QVariantMap profile = quickProfile(c.type);
    profile.insert(QStringLiteral("CaptureResolution"), c.captureKey);
    writeProfileFile(c.type, profile);
}

// Opens the camera, and pulls it out during a snapshot as `when` says; the snapshot's
// outcome does not matter here.
void snapAndPull(Host& host, outside::cooled::SimulatedUsbCamera& camera, const CameraCase& c, Pull when)
{
    ASSERT_EQ(host.scan(), QStringList{c.name});
    ASSERT_TRUE(host.open(c.name));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    QTemporaryDir folder;
    Puller puller(camera, c, when);
    host.device()->snapPhoto(folder.filePath("snap.bmp"));
    puller.snapshotEnded();
    puller.join();
    ASSERT_TRUE(puller.reachedTheMoment()) << "the camera never got the request to pull it at";
    ASSERT_TRUE(puller.pulledWhileSnapping() || when == Pull::AsLiveCaptureResumes)
        << "the snapshot ended before the camera was pulled";
}

class PulledAroundASnapshot : public ::testing::TestWithParam<std::tuple<CameraCase, Pull>> {};

TEST_P(PulledAroundASnapshot, StreamsWhenOpenedAgainWithoutAScan)
{
    const auto& [c, when] = GetParam();
    auto camera = plugCamera(c.type);
    writeSnapshotProfile(c);
    Host host;
    ASSERT_NO_FATAL_FAILURE(snapAndPull(host, *camera, c, when));
    host.close();
    camera->plug();
    ASSERT_TRUE(host.open(c.name)) << host.messagesShown().join('\n').toStdString();
    expectFramesCome(host, c.name);
}

// The snapshot sizes: the Sarn cameras take theirs at the largest readout mode and 16 bits,
// the Kelo ones at the second size of their tables.
const CameraCase kCameras[] = {
    {"Sarn2C", 0x31200, "Sarn-2C-0", 10, kSecondRoadStreamStart, {vendor::kD5, {}}},
    {"Sarn1M", 0x30601, "Sarn-1M-0", 10, kSecondRoadStreamStart, {vendor::kD1, {}}},
    {"KeloA1", 0x10110, "Kelo-A1-0", 1, kFirstRoadStreamStart, {vendor::kSettingBlock, {}}},
    {"KeloC2", 0x40500, "Kelo-C2-0", 1, kFirstRoadStreamStart, {vendor::kRegister16Write, {}}},
};

INSTANTIATE_TEST_SUITE_P(Cameras, PulledAroundASnapshot,
                         ::testing::Combine(::testing::ValuesIn(kCameras),
                                            ::testing::Values(Pull::IntoTheSnapshot, Pull::AsLiveCaptureResumes)),
                         [](const ::testing::TestParamInfo<std::tuple<CameraCase, Pull>>& info) {
                             const bool into = std::get<1>(info.param) == Pull::IntoTheSnapshot;
                             return std::string(std::get<0>(info.param).label) +
                                    (into ? "IntoTheSnapshot" : "AsLiveCaptureResumes");
                         });

// Opened again while it is not back where it was, the camera says so at once, in the window
// and in the log; plugged in there, it opens and streams, and plugged in elsewhere, it is
// found by a Scan.
TEST(PulledAroundASnapshot, OpenedWhileNotBackSaysSo)
{
    const CameraCase& c = kCameras[0];
    auto camera = plugCamera(c.type);
    writeSnapshotProfile(c);
    Host host;
    ASSERT_NO_FATAL_FAILURE(snapAndPull(host, *camera, c, Pull::IntoTheSnapshot));
    host.close();

    int reasonsShown = 0;
    const auto expectRefused = [&] { expectRefusedAsNotBack(host, c.name, ++reasonsShown); };
    expectRefused();
    auto elsewhere = plugCamera(c.type, 1);
    expectRefused();
    elsewhere.reset();

    camera->plug();
    ASSERT_TRUE(host.open(c.name));
    expectFramesCome(host, c.name);
    host.close();
    camera->unplug();
    elsewhere = plugCamera(c.type, 1);
    ASSERT_EQ(host.scan(), QStringList{c.name});
    ASSERT_TRUE(host.open(c.name));
    expectFramesCome(host, c.name);
}

struct StreamingCase {
    const char* label;
    std::uint32_t type;
    const char* name;
};

void PrintTo(const StreamingCase& c, std::ostream* out)
{
    *out << c.label;
}

// A camera of each USB reader: the first road over qCyUsb and over qWinUsb, the second over
// qCyUsb.
const StreamingCase kStreamingCameras[] = {
    {"KeloC2", 0x40500, "Kelo-C2-0"},
    {"KeloA1", 0x10110, "Kelo-A1-0"},
    {"Sarn2C", 0x31200, "Sarn-2C-0"},
};

// CPU seconds the whole process has used, every thread's.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The cores the process keeps busy, on average, over `windowMs` while the window runs.
double coresUsedOver(Host& host, int windowMs)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    host.waitFor([] { return false; }, windowMs);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return (processCpuSeconds() - cpuStart) / wall;
}

constexpr int kPulledWindowMs = 5000;
// Waiting for a camera that is not there takes next to nothing, whatever else the machine runs:
// a reader that tried its transport again and again would keep a core busy.
constexpr double kMostCoresWhilePulled = 0.4;

// The grey patch of a shown frame (the scene's upper right).
double greyPatchLevel(const QImage& frame)
{
    return meanColour(frame, 7 * frame.width() / 8, frame.height() / 4).green;
}

class PulledWhileStreaming : public ::testing::TestWithParam<StreamingCase> {};

// The cable is pulled while the window shows the camera's frames, and plugged in again where it
// was: meanwhile the process waits idle, and then frames the camera made after it came back are
// shown, with no Close and Open (a darker scene tells them from the frames still on their way
// when it was pulled).
TEST_P(PulledWhileStreaming, WaitsIdleAndStreamsAgainWhenPluggedInAgain)
{
    const StreamingCase& c = GetParam();
    auto camera = plugCamera(c.type);
    writeProfileFile(c.type, quickProfile(c.type));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{c.name});
    ASSERT_TRUE(host.open(c.name));
    const QImage lit = host.nextFrame(2);
    ASSERT_FALSE(lit.isNull());
    const double litGrey = greyPatchLevel(lit);
    const std::uint32_t bound = frameBoundMs(host.handle());
    ASSERT_GT(bound, 0u);

    camera->unplug();
    const double cores = coresUsedOver(host, kPulledWindowMs);
    std::printf("%s pulled out: %.3f of a core over %d ms\n", c.label, cores, kPulledWindowMs);
    EXPECT_LT(cores, kMostCoresWhilePulled) << "the process kept " << cores << " of a core busy while the camera was "
                                            << "pulled out";
    EXPECT_TRUE(host.device()->isOpen(c.name));

    outside::cooled::Scene darker;
    darker.brightness = 0.5;
    camera->setScene(darker);
    camera->plug();
    const bool darkerShown = host.waitFor(
        [&] {
            const QImage shown = host.window().cameraSession()->document()->imageData();
            return !shown.isNull() && greyPatchLevel(shown) < 0.6 * litGrey;
        },
        static_cast<int>(10 * bound));
    EXPECT_TRUE(darkerShown) << "no frame the camera made after it was plugged in again was shown within ten times "
                             << "the library's bound of " << bound << " ms for a frame";
    host.close();
    EXPECT_FALSE(host.device()->isOpen(c.name));
}

INSTANTIATE_TEST_SUITE_P(Cameras, PulledWhileStreaming, ::testing::ValuesIn(kStreamingCameras),
                         [](const ::testing::TestParamInfo<StreamingCase>& info) { return std::string(info.param.label); });

class PulledWhileClosed : public ::testing::TestWithParam<StreamingCase> {};

// Listed, then pulled out before it was opened: the first open says that the camera cannot be
// reached; plugged in again where it was, it opens and streams.
TEST_P(PulledWhileClosed, FirstOpenSaysItCannotBeReached)
{
    const StreamingCase& c = GetParam();
    auto camera = plugCamera(c.type);
    writeProfileFile(c.type, quickProfile(c.type));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{c.name});
    camera->unplug();
    expectRefusedAsNotBack(host, c.name, 1);
    camera->plug();
    ASSERT_TRUE(host.open(c.name));
    expectFramesCome(host, c.name);
}

// The Cypress-USB cameras of both roads. qWinUsb tells that its camera is gone only by a read
// that fails, which no open makes before it returns.
INSTANTIATE_TEST_SUITE_P(Cameras, PulledWhileClosed, ::testing::Values(kStreamingCameras[0], kStreamingCameras[2]),
                         [](const ::testing::TestParamInfo<StreamingCase>& info) { return std::string(info.param.label); });

}  // namespace

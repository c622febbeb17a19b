#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#include <Base/CameraDeviceInterface.h>

#include "CooledTestHost.h"
#include "LogCapture.h"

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

struct PulledCase {
    const char* label;
    std::uint32_t type;
    const char* name;
    bool midSnapshot;  // pulled while the snapshot's frame is read out, else before the snapshot
};

void PrintTo(const PulledCase& c, std::ostream* out)
{
    *out << c.label;
}

class PulledOut : public ::testing::TestWithParam<PulledCase> {};

// A camera pulled out before or during a snapshot: the snapshot gives up once the camera has
// sent nothing for a few seconds beside its exposure, not at the longest its frame may take
// while data keeps coming, says so in the log, and the camera can still be closed.
TEST_P(PulledOut, SnapshotGivesUpSoon)
{
    const PulledCase& c = GetParam();
    auto camera = plugCamera(c.type);
    writeProfileFile(c.type, quickProfile(c.type));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{c.name});
    ASSERT_TRUE(host.open(c.name));
    ASSERT_FALSE(host.nextFrame(1).isNull());
    using Clock = std::chrono::steady_clock;
    bool pulledMidFrame = false;
    std::thread puller;
    if (c.midSnapshot) {
        // The snapshot's single frame is the camera's only one at 16 bits; it is read out
        // slowly enough to be pulled out in the middle.
        camera->setSlowestReadout(3 * kFrameTimeoutMs);
        puller = std::thread([&] {
            const auto deadline = Clock::now() + std::chrono::milliseconds(kFrameTimeoutMs);
            while (!pulledMidFrame && Clock::now() < deadline) {
                pulledMidFrame = camera->geometry().bytesPerSample == 2 && camera->readsOutFrame();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            camera->unplug();
        });
    } else {
        camera->unplug();
    }
    QTemporaryDir folder;
    const ovik::testing::LogCapture log;
    EXPECT_FALSE(host.device()->snapPhoto(folder.filePath("gone.bmp")));
    if (puller.joinable()) {
        puller.join();
        ASSERT_TRUE(pulledMidFrame) << "the snapshot's frame was not read out";
    }
    const QString gaveUpOnSilence = QStringLiteral("Snap image failed: the camera gave no frame: it sent nothing for ");
    EXPECT_EQ(log.captured().filter(gaveUpOnSilence).size(), 1) << log.captured().join('\n').toStdString();
    host.close();
    EXPECT_FALSE(host.device()->isOpen(c.name));
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, PulledOut,
    ::testing::Values(PulledCase{"BeforeTheSnapshot", 0x10110, "Kelo-A1-0", false},
                      // Its frames come in pieces, the pieces before the cable was pulled too.
                      PulledCase{"MidSnapshot", 0x31200, "Sarn-2C-0", true}),
    [](const ::testing::TestParamInfo<PulledCase>& info) { return std::string(info.param.label); });

}  // namespace

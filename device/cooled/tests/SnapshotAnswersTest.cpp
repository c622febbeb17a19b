// Snapshots when the library answers otherwise than its simulated USB cameras make it: single
// frames that lacked packets (a first-road GigE camera's), a single frame whose start is
// refused as the capture before it ends, and a frame that comes at 8 bits where 16 were asked.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include <Base/CameraDeviceInterface.h>

#include "CooledTestHost.h"
#include "LibraryInterposer.h"
#include "LogCapture.h"

using namespace CooledTest;

namespace {

constexpr std::uint32_t kType = 0x10110;
const QString kName = QStringLiteral("Kelo-A1-0");

// The host with the camera open and live, and the library answering for itself again when the
// test ends.
class AnsweredSnapshot {
public:
    // The profile holds these values over the quick profile.
    explicit AnsweredSnapshot(const QVariantMap& values) : camera(plugWithProfile(values))
    {
        opened = host.scan() == QStringList{kName} && host.open(kName) && !host.nextFrame(1).isNull();
    }
    ~AnsweredSnapshot() { Interposer::reset(); }
    AnsweredSnapshot(const AnsweredSnapshot&) = delete;
    AnsweredSnapshot& operator=(const AnsweredSnapshot&) = delete;

    std::unique_ptr<outside::cooled::SimulatedUsbCamera> camera;
    Host host;
    bool opened = false;

private:
    static std::unique_ptr<outside::cooled::SimulatedUsbCamera> plugWithProfile(const QVariantMap& values)
    {
        QVariantMap profile = quickProfile(kType);
        for (auto value = values.cbegin(); value != values.cend(); ++value) profile.insert(value.key(), value.value());
        writeProfileFile(kType, profile);
        return plugCamera(kType);
    }
};

// The one line the snapshot logged, which the window shows too.
void expectRefusal(AnsweredSnapshot& snap, const QString& path, const QString& line)
{
    const ovik::testing::LogCapture log;
    EXPECT_FALSE(snap.host.device()->snapPhoto(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(log.captured().filter(QStringLiteral("Snap image")).join('\n').toStdString(), line.toStdString());
    EXPECT_EQ(snap.host.messagesShown().join('\n').toStdString(), line.toStdString()) << "the window shows why";
    EXPECT_FALSE(snap.host.settledFrame().isNull()) << "live capture runs again";
}

int singleFrameStarts(const Interposer::Calls& calls)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), "BeginCapture 0"));
}

struct RetakeCase {
    const char* label;
    int refused;         // single-frame starts refused after the first one (-1: all)
    bool captureEnding;  // the library says meanwhile that a capture runs
    int starts;          // single-frame starts the plug-in asks for
    const char* reason;
};

void PrintTo(const RetakeCase& c, std::ostream* out)
{
    *out << c.label;
}

class Retake : public ::testing::TestWithParam<RetakeCase> {};

// A single frame that lacked packets is taken again once. A start refused while the capture
// before it ends, or as it ends, is asked for again; the user is told how many packets each
// frame lacked, and that it lacked them when it could not be taken again.
TEST_P(Retake, TellsOfThePacketsTheFrameLacked)
{
    const RetakeCase& c = GetParam();
    AnsweredSnapshot snap({});
    ASSERT_TRUE(snap.opened);
    Interposer::refuseSingleFrames(1, c.refused, c.captureEnding);
    Interposer::answerPacketsMissing({3, 2});
    Interposer::takeCalls();
    QTemporaryDir folder;
    expectRefusal(snap, folder.filePath("snap.bmp"), QStringLiteral("Snap image failed: %1.").arg(c.reason));
    EXPECT_EQ(singleFrameStarts(Interposer::takeCalls()), c.starts);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, Retake,
    ::testing::Values(RetakeCase{"RefusedWhileTheCaptureEnds", 3, true, 5,
                                 "the camera's frame lacked 3 packets, and 2 when taken again"},
                      RetakeCase{"RefusedAsTheCaptureEnds", 1, false, 3,
                                 "the camera's frame lacked 3 packets, and 2 when taken again"},
                      RetakeCase{"RefusedForGood", -1, false, 3,
                                 "the camera's frame lacked 3 packets, and it could not be taken again"}),
    [](const ::testing::TestParamInfo<RetakeCase>& info) { return std::string(info.param.label); });

// A first single frame whose start the library refuses for good says so.
TEST(SingleFrame, AStartRefusedForGoodIsNamed)
{
    AnsweredSnapshot snap({});
    ASSERT_TRUE(snap.opened);
    Interposer::refuseSingleFrames(0, -1, false);
    QTemporaryDir folder;
    expectRefusal(snap, folder.filePath("snap.bmp"),
                  QStringLiteral("Snap image failed: the camera gave no frame: its capture could not begin."));
}

// A type that gives 16-bit frames and hands one on at 8 bits all the same writes no 16-bit
// file and says why.
TEST(SixteenBitSnapshot, AnEightBitFrameIsRefused)
{
    AnsweredSnapshot snap({{"ImageBits", 20}, {"16BitsImageType", "tif"}});
    ASSERT_TRUE(snap.opened);
    Interposer::keepDepthAtEightBits(true);
    QTemporaryDir folder;
    expectRefusal(snap, folder.filePath("snap.tif"),
                  QStringLiteral("Snap image failed: Kelo-A1 gives 8-bit colour frames, not 16-bit ones."));
}

}  // namespace

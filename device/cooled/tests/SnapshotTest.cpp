// Snapshots of a live cooled camera: the file another program reads back, the frame loop
// held and live capture restored, and the cases that write nothing.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <Base/CameraDeviceInterface.h>
#include <qCam/CooledProtocol.h>

#include "BoundedWait.h"
#include "CooledTestHost.h"
#include "LogCapture.h"

using namespace CooledTest;

namespace {

constexpr std::uint32_t kType = 0x10110;  // takes 8-bit and 16-bit snapshots
const QString kName = QStringLiteral("Kelo-A1-0");

struct SnapCase {
    const char* label;
    QVariantMap values;  // over the quick profile
    const char* file;
    const char* imageType;  // what the device names for the host's file name
    const char* identified;  // width, height and depth as ImageMagick reads the file
    bool wholeFrame;
};

void PrintTo(const SnapCase& c, std::ostream* out)
{
    *out << c.label;
}

class Snapshot : public ::testing::TestWithParam<SnapCase> {};

// The file holds the frame at the capture size and depth, clipped where the profile clips;
// the scene's colours in their places; live frames come again afterwards.
TEST_P(Snapshot, WritesTheFrameAndRestoresLiveCapture)
{
    const SnapCase& c = GetParam();
    auto camera = plugCamera(kType);
    QVariantMap profile = quickProfile(kType);
    for (auto value = c.values.cbegin(); value != c.values.cend(); ++value) profile.insert(value.key(), value.value());
    writeProfileFile(kType, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{kName});
    ASSERT_TRUE(host.open(kName));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    EXPECT_EQ(host.device()->imageType(), c.imageType);

    QTemporaryDir folder;
    const QString path = folder.filePath(c.file);
    const ovik::testing::LogCapture log;
    ASSERT_TRUE(host.device()->snapPhoto(path));
    EXPECT_EQ(log.captured().filter(QStringLiteral("Snap image successfully! [%1]").arg(path)).size(), 1)
        << "the written file is logged";
    EXPECT_EQ(run("identify -format '%w %h %z' " + path.toStdString()), c.identified);
    if (path.endsWith(".tif")) {
        const std::string tags = run("tiffinfo " + path.toStdString() + " 2>/dev/null");
        EXPECT_NE(tags.find("Image Width: 1360 Image Length: 1024"), std::string::npos) << tags;
        EXPECT_NE(tags.find("Bits/Sample: 16"), std::string::npos) << tags;
        EXPECT_NE(tags.find("Samples/Pixel: 3"), std::string::npos) << tags;
    }
    if (c.wholeFrame) {
        const cv::Mat file = cv::imread(path.toStdString(), cv::IMREAD_ANYDEPTH | cv::IMREAD_COLOR);
        ASSERT_FALSE(file.empty());
        cv::Mat eight;
        file.convertTo(eight, CV_8U, file.depth() == CV_16U ? 1.0 / 257 : 1.0);
        cv::cvtColor(eight, eight, cv::COLOR_BGR2RGB);
        expectPatches(QImage(eight.data, eight.cols, eight.rows, static_cast<int>(eight.step), QImage::Format_RGB888).copy());
    }
    // Live frames at the preview size again, clipped as the profile clips them.
    QRect shown(QPoint(0, 0), quickSize(kType));
    if (c.values.value("Clip").toBool()) shown &= c.values.value("ROI").toRect();
    EXPECT_EQ(host.settledFrame().size(), shown.size());
}

const QRect kClip(100, 100, 300, 200);

INSTANTIATE_TEST_SUITE_P(
    Files, Snapshot,
    ::testing::Values(SnapCase{"bmp8", {{"ImageType", "bmp"}}, "snap.bmp", "bmp", "1360 1024 8", true},
                      SnapCase{"tif16", {{"ImageBits", 20}}, "snap.tif", "tif", "1360 1024 16", true},
                      // Reaching past the frame, the clip keeps to it.
                      SnapCase{"png16ClippedAtTheEdge",
                               {{"ImageBits", 20}, {"16BitsImageType", "png"}, {"Clip", true}, {"ROI", QRect(1200, 900, 300, 200)}},
                               "snap.png", "png", "160 124 16", false},
                      SnapCase{"jpgClipped", {{"ImageType", "jpg"}, {"Clip", true}, {"ROI", kClip}, {"Vertical", true}},
                               "snap.jpg", "jpg", "300 200 8", false}),
    [](const ::testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.label); });

struct RefusedCase {
    const char* label;
    QVariantMap values;  // over the quick profile
    bool closed;
    std::vector<const char*> types;  // asked of the snapshot, one after another
    const char* reason;              // what the log line says
    bool namesType;                  // the log line names the type
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.label;
}

class RefusedSnapshot : public ::testing::TestWithParam<RefusedCase> {};

// A fast snapshot, a closed camera and a type that cannot be written at the profile's depth
// write nothing and log why, and the window shows the same line; an open camera's live
// capture runs on, a closed camera is not started by the snapshot.
TEST_P(RefusedSnapshot, WritesNothingAndLogsWhy)
{
    const RefusedCase& c = GetParam();
    auto camera = plugCamera(kType);
    QVariantMap profile = quickProfile(kType);
    for (auto value = c.values.cbegin(); value != c.values.cend(); ++value) profile.insert(value.key(), value.value());
    writeProfileFile(kType, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{kName});
    ASSERT_TRUE(host.open(kName));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    if (c.closed) host.close();
    QTemporaryDir folder;
    const bool eightBits = c.values.value("ImageBits", 10).toInt() == 10;
    int shown = 0;
    for (const char* type : c.types) {
        SCOPED_TRACE(type);
        // A writer another machine has installed can write the type.
        if (c.namesType && eightBits && QImageWriter::supportedImageFormats().contains(type)) continue;
        const QString path = folder.filePath(QStringLiteral("snap.") + type);
        const ovik::testing::LogCapture log;
        EXPECT_FALSE(host.device()->snapPhoto(path));
        EXPECT_FALSE(QFile::exists(path));
        const QStringList lines = log.captured().filter(QStringLiteral("Snap image failed"));
        ASSERT_EQ(lines.size(), 1) << log.captured().join('\n').toStdString();
        EXPECT_TRUE(lines.front().contains(QString::fromLatin1(c.reason))) << lines.front().toStdString();
        EXPECT_EQ(host.messagesShown().value(shown++).toStdString(), lines.front().toStdString())
            << "the window shows why";
        if (c.namesType) {
            EXPECT_TRUE(lines.front().contains(QStringLiteral("\"%1\"").arg(type))) << lines.front().toStdString();
        }
    }
    if (c.closed) {
        EXPECT_TRUE(qCamBeginCapture(host.handle(), 1)) << "the snapshot left the closed camera capturing";
        qCamStopCapture(host.handle());
    } else {
        // Frames come again: the camera sends new ones, and the device makes and shows frames
        // after the snapshot (those shown at once may have been on their way before it).
        const std::uint32_t sent = camera->framesSent();
        EXPECT_TRUE(host.waitFor([&] { return camera->framesSent() > sent; })) << "the camera sends no more frames";
        EXPECT_FALSE(host.settledFrame().isNull()) << "live capture runs on";
    }
}

INSTANTIATE_TEST_SUITE_P(
    SnapshotRefused, RefusedSnapshot,
    ::testing::Values(
        RefusedCase{"FastSnapOnAnOpenCamera", {{"IsFastSnap", true}}, false, {"bmp"}, "fast snapshots", false},
        RefusedCase{"ClosedCamera", {}, true, {"bmp"}, "no camera is open", false},
        RefusedCase{"UnwritableTypes", {}, false, {"gif", "mng", "svg", "svgz", "tga"}, "no image writer", true},
        RefusedCase{"SixteenBitsInTypesWithoutThem", {{"ImageBits", 20}}, false, {"gif", "bmp", "jpg"},
                    "cannot hold 16-bit samples", true}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

// The column in the row where the level rises most from one sample to the next, between
// `from` and `to`.
int steepestRise(const cv::Mat& image, int row, int from, int to)
{
    int best = from, rise = 0;
    for (int x = from; x + 1 < to; ++x) {
        const int step = int(image.at<std::uint16_t>(row, x + 1)) - int(image.at<std::uint16_t>(row, x));
        if (step > rise) {
            rise = step;
            best = x + 1;
        }
    }
    return best;
}

class DeepSnapshot : public ::testing::TestWithParam<const char*> {};

// A 16-bit snapshot of an odd width: the library's rows are padded to 4 bytes, and the file
// keeps every row in place. The scene's grey patch begins at the same column in every row
// of the upper half; a row read from the wrong place would move it one sample per row.
TEST_P(DeepSnapshot, RowsOfAnOddWidthStayInPlace)
{
    constexpr std::uint32_t kDeepType = 0x20611;  // monochrome, 16 bits, 1375 x 1100 at key 1
    auto camera = plugCamera(kDeepType);
    QVariantMap profile = quickProfile(kDeepType);
    profile.insert("CaptureResolution", 1);
    profile.insert("ImageBits", 20);
    profile.insert("16BitsImageType", GetParam());
    writeProfileFile(kDeepType, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-B3-0"});
    ASSERT_TRUE(host.open("Kelo-B3-0"));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    QTemporaryDir folder;
    const QString path = folder.filePath(QString("snap.") + GetParam());
    ASSERT_TRUE(host.device()->snapPhoto(path));
    const cv::Mat file = cv::imread(path.toStdString(), cv::IMREAD_ANYDEPTH | cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(file.cols, 1375);
    ASSERT_EQ(file.rows, 1100);
    ASSERT_EQ(file.depth(), CV_16U);
    const int edge = steepestRise(file, 20, file.cols / 2, file.cols);
    for (int row = 20; row < 500; row += 60) EXPECT_EQ(steepestRise(file, row, file.cols / 2, file.cols), edge) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Files, DeepSnapshot, ::testing::Values("png", "tif"));

struct DepthCase {
    const char* label;
    std::uint32_t type;
    const char* name;
    int previewKey, captureKey;
    const char* file;
    const char* identified;  // width, height and depth as ImageMagick reads the file; empty: none written
    const char* refusal;     // the log line and message of a snapshot not written
};

void PrintTo(const DepthCase& c, std::ostream* out)
{
    *out << c.label;
}

class SixteenBitSnapshot : public ::testing::TestWithParam<DepthCase> {};

// A 16-bit snapshot is written only from 16-bit samples: a type that hands out 8-bit colour or
// grey frames, whether it takes 16 bits or not, writes nothing and says so in the log and the
// window, before it takes a frame (the camera is asked for nothing, its live view runs on); one
// that hands out 16-bit frames writes a 16-bit file. The stored 16-bit choice stays.
TEST_P(SixteenBitSnapshot, IsWrittenOnlyFromSixteenBitFrames)
{
    const DepthCase& c = GetParam();
    auto camera = plugCamera(c.type);
    QVariantMap profile = quickProfile(c.type);
    profile.insert("Resolution", c.previewKey);
    profile.insert("CaptureResolution", c.captureKey);
    profile.insert("ImageBits", 20);
    profile.insert("16BitsImageType", QFileInfo(c.file).suffix());
    writeProfileFile(c.type, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{c.name});
    ASSERT_TRUE(host.open(c.name));
    // The profile has reached the camera.
    ASSERT_FALSE(host.settledFrame().isNull());
    QTemporaryDir folder;
    const QString path = folder.filePath(c.file);
    const ovik::testing::LogCapture log;
    camera->clearRequests();
    const bool written = host.device()->snapPhoto(path);
    const std::string identified = c.identified;
    if (identified.empty()) {
        EXPECT_TRUE(camera->requests().empty()) << "the camera was asked for a frame";
        EXPECT_FALSE(written);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(log.captured().filter(QStringLiteral("Snap image successfully!")).size(), 0);
        EXPECT_EQ(log.captured().filter(QString::fromLatin1(c.refusal)).size(), 1)
            << log.captured().join('\n').toStdString();
        EXPECT_EQ(host.messagesShown().join('\n').toStdString(), c.refusal) << "the window shows why";
    } else {
        EXPECT_TRUE(written);
        EXPECT_EQ(log.captured().filter(QStringLiteral("Snap image successfully! [%1]").arg(path)).size(), 1);
        EXPECT_EQ(run("identify -format '%w %h %z' " + path.toStdString()), identified);
    }
    EXPECT_FALSE(host.settledFrame().isNull()) << "live capture runs again";
    EXPECT_EQ(host.control<QComboBox>("imageBitsComboBox")->currentData().toInt(), 20);
    host.restart();
    EXPECT_EQ(QSettings(profileFilePath(c.type), QSettings::IniFormat).value("Test/ImageBits").toInt(), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Types, SixteenBitSnapshot,
    ::testing::Values(DepthCase{"Sarn1CTif", 0x30600, "Sarn-1C-0", 20, 10, "snap.tif", "",
                                "Snap image failed: Sarn-1C gives 8-bit colour frames, not 16-bit ones."},
                      DepthCase{"Sarn2CTif", 0x31200, "Sarn-2C-0", 21, 21, "snap.tif", "",
                                "Snap image failed: Sarn-2C gives 8-bit colour frames, not 16-bit ones."},
                      DepthCase{"Sarn2CPng", 0x31200, "Sarn-2C-0", 21, 21, "snap.png", "",
                                "Snap image failed: Sarn-2C gives 8-bit colour frames, not 16-bit ones."},
                      DepthCase{"Sarn3CTif", 0x32000, "Sarn-3C-0", 20, 10, "snap.tif", "",
                                "Snap image failed: Sarn-3C gives 8-bit colour frames, not 16-bit ones."},
                      DepthCase{"Type656640Tif", 0xA0500, "Cryocam-656640-0", 2, 2, "snap.tif", "",
                                "Snap image failed: the camera type 656640 gives 8-bit colour frames, not 16-bit ones."},
                      // Types without 16-bit snapshots.
                      DepthCase{"KeloC1Tif", 0x30100, "Kelo-C1-0", 2, 2, "snap.tif", "",
                                "Snap image failed: Kelo-C1 gives 8-bit colour frames, not 16-bit ones."},
                      DepthCase{"KeloC2Tif", 0x40500, "Kelo-C2-0", 2, 2, "snap.tif", "",
                                "Snap image failed: Kelo-C2 gives 8-bit colour frames, not 16-bit ones."},
                      DepthCase{"KeloC2mPng", 0x40501, "Kelo-C2m-0", 2, 2, "snap.png", "",
                                "Snap image failed: Kelo-C2m gives 8-bit grey frames, not 16-bit ones."},
                      DepthCase{"Type262416Tif", 0x40110, "Cryocam-262416-0", 2, 2, "snap.tif", "",
                                "Snap image failed: the camera type 262416 gives 8-bit grey frames, not 16-bit ones."},
                      // The second road's monochrome frames keep their 16 bits.
                      DepthCase{"Sarn1MTif", 0x30601, "Sarn-1M-0", 20, 10, "snap.tif", "3072 2048 16", ""}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.label); });

// A camera that sends a large single frame slowly but steadily: the snapshot waits for all
// of it, however long it takes. Sarn-3C averages four sensor frames of 5472 x 3648 at this
// exposure, each of which the camera spreads over six seconds. The snapshot stops the camera
// in the middle of a slow live frame, which it gives up for the snapshot's.
TEST(SlowCamera, LargeSingleFrameIsWaitedFor)
{
    constexpr std::uint32_t kSarn3C = 0x32000;
    constexpr int kSlowestReadoutMs = 6000;
    auto camera = plugCamera(kSarn3C);
    QVariantMap profile = quickProfile(kSarn3C);
    profile.insert("Resolution", 20);
    profile.insert("CaptureResolution", 10);
    writeProfileFile(kSarn3C, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Sarn-3C-0"});
    ASSERT_TRUE(host.open("Sarn-3C-0"));
    ASSERT_FALSE(host.nextFrame(1).isNull());
    camera->setSlowestReadout(kSlowestReadoutMs);
    const std::uint32_t sentFast = camera->framesSent();
    ASSERT_TRUE(host.waitFor([&] { return camera->framesSent() > sentFast && camera->readsOutFrame(); }));
    QTemporaryDir folder;
    const QString path = folder.filePath("slow.bmp");
    const ovik::testing::LogCapture log;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(host.device()->snapPhoto(path)) << log.captured().join('\n').toStdString();
    EXPECT_GT(clock.elapsed(), 3 * kSlowestReadoutMs) << "the camera sent its frames faster than asked";
    EXPECT_EQ(log.captured().filter(QStringLiteral("Snap image successfully! [%1]").arg(path)).size(), 1);
    EXPECT_EQ(run("identify -format '%w %h %z' " + path.toStdString()), "5472 3648 8");
}

// A camera whose data keep coming but never make its single frame whole (each frame loses
// a few kilobytes on the way): the snapshot gives up after the longest the frame may take
// (about 10 s for Kelo-C2 at 640 x 480), not on the camera's silence, says why in the log and
// the window, and live frames come again once the link is sound. Were the wait unbounded, the
// link would be mended after a minute and the frame then taken.
TEST(SlowCamera, AFrameThatNeverCompletesIsGivenUp)
{
    constexpr std::uint32_t kKeloC2 = 0x40500;
    auto camera = plugCamera(kKeloC2);
    writeProfileFile(kKeloC2, quickProfile(kKeloC2));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-C2-0"});
    ASSERT_TRUE(host.open("Kelo-C2-0"));
    ASSERT_FALSE(host.nextFrame(1).isNull());
    camera->loseDataOfEveryFrame(4096);
    std::mutex mutex;
    std::condition_variable snapped;
    bool done = false;
    std::thread mender([&] {
        std::unique_lock<std::mutex> lock(mutex);
        snapped.wait_for(lock, std::chrono::milliseconds(kFrameTimeoutMs), [&] { return done; });
        camera->loseDataOfEveryFrame(0);
    });
    QTemporaryDir folder;
    const QString path = folder.filePath("never.bmp");
    const ovik::testing::LogCapture log;
    const std::uint32_t sent = camera->framesSent();
    const bool written = host.device()->snapPhoto(path);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    snapped.notify_all();
    mender.join();
    EXPECT_FALSE(written);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_GT(camera->framesSent(), sent + 2) << "the camera's data did not keep coming";
    const QStringList failed = log.captured().filter(QStringLiteral("Snap image failed"));
    ASSERT_EQ(failed.size(), 1) << log.captured().join('\n').toStdString();
    EXPECT_TRUE(failed.front().startsWith(QStringLiteral("Snap image failed: the camera gave no frame within ")))
        << failed.front().toStdString();
    EXPECT_TRUE(failed.front().endsWith(QStringLiteral(" s, the longest its frame takes here, though data kept coming.")))
        << failed.front().toStdString();
    EXPECT_EQ(host.messagesShown().join('\n').toStdString(), failed.front().toStdString())
        << "the window shows why";
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "live capture runs again";
}

// A raw frame of Kelo-C2 at 1280 x 960 (binned 2), and the bytes one read of qCyUsb takes.
constexpr std::size_t kKeloC2BinnedFrameBytes = 1280 * 960 + 5;
constexpr std::size_t kQCyUsbReadBytes = 256 * 1024;

// Holds the camera's first binning-2 programming until its frames have filled the reads its
// host queued, so that those left cannot take a frame of 1280 x 960 whole; on a thread of its
// own while the snapshot runs on the test's.
class HeldUntilReadsFilled {
public:
    explicit HeldUntilReadsFilled(outside::cooled::SimulatedUsbCamera& streaming) : camera(streaming)
    {
        // The sensor's binning register (0x22) set to binning 2.
        camera.holdNextVendorRequest(qcam::protocol::vendor::kRegister16Write, {0x00, 0x11});
        thread = std::thread([this] {
            held = waitFor([this] { return camera.holdsRequest(); });
            filled = held && waitFor([this] {
                return camera.pendingHostReads() * kQCyUsbReadBytes < kKeloC2BinnedFrameBytes;
            });
            camera.releaseHeldRequest();
        });
    }
    ~HeldUntilReadsFilled() { join(); }
    void snapshotEnded() { snapshotOver = true; }
    void join()
    {
        if (thread.joinable()) thread.join();
    }
    // The camera held the programming, and filled the reads meanwhile.
    bool wasHeld() const { return held; }
    bool filledTheReads() const { return filled; }

private:
    // False when the snapshot ends first, or the bound passes.
    template <class Condition>
    bool waitFor(Condition condition)
    {
        const auto ended = [&] { return condition() || snapshotOver; };
        return ovik::testing::waitUntil(ended, "the condition", std::chrono::milliseconds(kFrameTimeoutMs)) &&
               condition();
    }

    outside::cooled::SimulatedUsbCamera& camera;
    std::atomic<bool> snapshotOver{false};
    std::atomic<bool> held{false};
    std::atomic<bool> filled{false};
    std::thread thread;
};

// Kelo-C2 streams on between captures: while a snapshot programs it, its live frames of
// 640 x 480 fill the reads that its host queued for the snapshot, which the host then reads
// and keeps for frames of that size. Held at its binning until they have filled the reads,
// the camera then sends the snapshot's frames of 1280 x 960 (binned 2), four times as long:
// every snapshot of a series is written.
TEST(StreamingCamera, SnapshotsLargerThanTheLiveFramesThatFilledTheirReadsAreWritten)
{
    constexpr std::uint32_t kKeloC2 = 0x40500;
    constexpr int kSnapshots = 3;
    auto camera = plugCamera(kKeloC2);
    QVariantMap profile = quickProfile(kKeloC2);
    profile.insert("CaptureResolution", 1);
    writeProfileFile(kKeloC2, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-C2-0"});
    ASSERT_TRUE(host.open("Kelo-C2-0"));
    QTemporaryDir folder;
    const ovik::testing::LogCapture log;
    int written = 0;
    for (int snap = 0; snap < kSnapshots; ++snap) {
        SCOPED_TRACE(::testing::Message() << "snapshot " << snap + 1);
        // Live frames again: the camera is back at 640 x 480.
        ASSERT_FALSE(host.settledFrame().isNull());
        const QString path = folder.filePath(QStringLiteral("snap%1.bmp").arg(snap));
        HeldUntilReadsFilled hold(*camera);
        const bool snapped = host.device()->snapPhoto(path);
        hold.snapshotEnded();
        hold.join();
        ASSERT_TRUE(hold.wasHeld()) << "the camera never got the binning of the snapshot";
        ASSERT_TRUE(hold.filledTheReads()) << camera->pendingHostReads() << " reads still wait for data";
        if (snapped && run("identify -format '%w %h' " + path.toStdString()) == "1280 960") ++written;
    }
    EXPECT_EQ(written, kSnapshots) << log.captured().filter(QStringLiteral("Snap image")).join('\n').toStdString();
}

}  // namespace

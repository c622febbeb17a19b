// Snapshots taken one after another with the host's Snap command, as a user takes them,
// from each kind of cooled camera under its default automatic exposure: every one shows
// the scene the camera shows live, at the capture size and depth.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <Base/StateRoot.h>
#include <Gui/ImageDocument.h>

#include "CooledTestHost.h"

using namespace CooledTest;

namespace {

constexpr int kSnapshots = 20;
// Mean levels (of full scale) within which a snapshot matches the live picture, and the
// snapshots match each other.
constexpr double kLiveTolerance = 0.05;
constexpr double kSeriesTolerance = 0.02;
// The picture counts as settled once automatic exposure left the exposure and gain alone,
// and the mean level moved less than this, for this many shown frames and this long (its
// quiet time between steps is a second).
constexpr int kSettledFrames = 8;
constexpr qint64 kSettledMs = 1500;
constexpr double kSettledLevelMove = 0.01;
// Blocks of the grey ramp compared along a row and down a column of the lower half.
constexpr int kRampBlocks = 8;

struct SeriesCase {
    const char* label;
    std::uint32_t type;
    int imageBits;  // the profile's ImageBits: 10 for 8 bits a sample, 20 for 16
    QSize captured;
};

void PrintTo(const SeriesCase& c, std::ostream* out)
{
    *out << c.label;
}

// Levels 0..1 of a picture, the mean of its channels.
cv::Mat levelsOf(const cv::Mat& picture)
{
    cv::Mat scaled;
    picture.convertTo(scaled, CV_32F, picture.depth() == CV_16U ? 1.0 / 65535 : 1.0 / 255);
    if (scaled.channels() == 1) return scaled;
    cv::Mat level;
    cv::transform(scaled, level, cv::Matx13f(1.0f / 3, 1.0f / 3, 1.0f / 3));
    return level;
}

cv::Mat levelsOf(const QImage& frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    return levelsOf(cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.bits()),
                            static_cast<std::size_t>(rgb.bytesPerLine())));
}

double meanOf(const cv::Mat& levels)
{
    return cv::mean(levels)[0];
}

// Means of equal blocks along a row (across) or down a column of the ramp, the lower half
// of the scene, leaving out the frame's edges.
std::vector<double> rampBlocks(const cv::Mat& levels, bool across)
{
    const int w = levels.cols, h = levels.rows;
    const int side = std::max(2, std::min(w, h) / 64);
    std::vector<double> means;
    for (int i = 0; i < kRampBlocks; ++i) {
        const double along = (i + 0.5) / kRampBlocks;
        const int x = across ? static_cast<int>(w * (0.05 + 0.9 * along)) : w / 2;
        const int y = across ? 3 * h / 4 : static_cast<int>(h * (0.55 + 0.4 * along));
        means.push_back(meanOf(levels(cv::Rect(x - side, y - side, 2 * side, 2 * side))));
    }
    return means;
}

::testing::AssertionResult rises(const std::vector<double>& blocks, const char* direction)
{
    for (std::size_t i = 1; i < blocks.size(); ++i)
        if (!(blocks[i] > blocks[i - 1]))
            return ::testing::AssertionFailure() << "the grey ramp falls " << direction << " at block " << i << ": "
                                                 << blocks[i - 1] << " then " << blocks[i];
    return ::testing::AssertionSuccess();
}

QStringList snapshotFiles()
{
    return QDir(Base::stateRoot() + QStringLiteral("/Snapshots")).entryList(QDir::Files, QDir::Name);
}

// Snaps as the host's Snap command does, into a document the host then closes; the file
// written, or empty.
QString snapWithTheHost(Gui::MainWindow& window)
{
    const QStringList before = snapshotFiles();
    if (Gui::ImageDocument* document = window.snap(true)) window.closeDocument(document);
    const QStringList after = snapshotFiles();
    if (after.size() != before.size() + 1) return {};
    for (const QString& name : after)
        if (!before.contains(name)) return Base::stateRoot() + QStringLiteral("/Snapshots/") + name;
    return {};
}

// Waits until automatic exposure has settled: the same exposure and gain, and the same
// picture, over a stretch of shown frames at least as long as its quiet time. False when
// frames stop or the exposure never settles.
bool exposureSettles(Host& host)
{
    QElapsedTimer total;
    total.start();
    QImage earlier = host.nextFrame(1);
    while (!earlier.isNull() && total.elapsed() < kFrameTimeoutMs) {
        const double exposure = qCamGetExposure(host.handle());
        const int gain = qCamGetGain(host.handle());
        QElapsedTimer stretch;
        stretch.start();
        QImage later = host.nextFrame(kSettledFrames);
        while (!later.isNull() && stretch.elapsed() < kSettledMs) later = host.nextFrame(1);
        if (later.isNull()) return false;
        if (qCamGetExposure(host.handle()) == exposure && qCamGetGain(host.handle()) == gain &&
            std::abs(meanOf(levelsOf(later)) - meanOf(levelsOf(earlier))) < kSettledLevelMove)
            return true;
        earlier = later;
    }
    return false;
}

class SnapshotSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(SnapshotSeries, EverySnapshotShowsTheSceneShownLive)
{
    const SeriesCase& c = GetParam();
    auto camera = plugCamera(c.type);
    // The application's simulated cameras see the scene at its own brightness.
    camera->setScene(outside::cooled::Scene{});
    QVariantMap profile = quickProfile(c.type);
    for (const char* manual : {"AeState", "ExposureTime", "AnalogGain"}) profile.remove(manual);
    profile.insert("ImageBits", c.imageBits);
    writeProfileFile(c.type, profile);
    Host host;
    const QStringList names = host.scan();
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names[0]));
    ASSERT_TRUE(exposureSettles(host)) << "automatic exposure did not settle";

    double first = -1;
    for (int snap = 0; snap < kSnapshots; ++snap) {
        SCOPED_TRACE(::testing::Message() << "snapshot " << snap + 1);
        const QImage live = host.settledFrame();
        ASSERT_FALSE(live.isNull());
        const QString path = snapWithTheHost(host.window());
        ASSERT_FALSE(path.isEmpty()) << "the host wrote no snapshot";
        const cv::Mat file = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(file.empty()) << path.toStdString();
        ASSERT_EQ(file.cols, c.captured.width());
        ASSERT_EQ(file.rows, c.captured.height());
        EXPECT_EQ(file.depth(), c.imageBits == 20 ? CV_16U : CV_8U);

        const cv::Mat levels = levelsOf(file);
        const double mean = meanOf(levels), liveMean = meanOf(levelsOf(live));
        EXPECT_NEAR(mean, liveMean, kLiveTolerance) << "the snapshot's mean level against the live picture's";
        EXPECT_TRUE(rises(rampBlocks(levels, true), "to the right"));
        EXPECT_TRUE(rises(rampBlocks(levels, false), "downward"));
        if (first < 0) first = mean;
        EXPECT_NEAR(mean, first, kSeriesTolerance) << "the snapshot's mean level against the first snapshot's";
        QFile::remove(path);
    }
}

// The application's default cameras, first road: Kelo-A1 (colour, WinUSB, 8 and 16 bits),
// Kelo-B1 (monochrome, WinUSB) and Kelo-C2 (colour, CyUSB, 8 bits only); and Sarn-2C, the
// second road on CyUSB, which snaps at its one capture size.
INSTANTIATE_TEST_SUITE_P(
    Types, SnapshotSeries,
    ::testing::Values(SeriesCase{"KeloA1Bmp", 0x10110, 10, QSize(1360, 1024)},
                      SeriesCase{"KeloA1Tif16", 0x10110, 20, QSize(1360, 1024)},
                      SeriesCase{"KeloB1Tif16", 0x20100, 20, QSize(340, 256)},
                      SeriesCase{"KeloC2Bmp", 0x40500, 10, QSize(640, 480)},
                      SeriesCase{"Sarn2CBmp", 0x31200, 10, QSize(4000, 3000)}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.label); });

}  // namespace

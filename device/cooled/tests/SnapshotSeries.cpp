#include "SnapshotSeries.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <Base/StateRoot.h>
#include <Gui/ImageDocument.h>
#include <Gui/MainWindow.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

namespace CooledTest {

namespace {

// Mean levels (of full scale) within which a snapshot matches the live picture, and the
// snapshots match each other.
constexpr double kLiveTolerance = 0.05;
constexpr double kSeriesTolerance = 0.02;
// The picture counts as settled once automatic exposure left the exposure and gain alone,
// and the mean level moved less than this, for this many shown frames and this long (its
// quiet time between steps is a second; the second road's steps come two of its one-second
// statistics apart at least, more on a loaded machine, so a series may find it moving later).
constexpr int kSettledFrames = 8;
constexpr qint64 kSettledMs = 1500;
constexpr double kSettledLevelMove = 0.01;
// Snapshots a series takes again after this machine lost packets of their frames.
constexpr int kRetakes = 2;
// Wrong snapshots a series takes again, once automatic exposure settled anew, after it moved
// the exposure or gain since the first snapshot or between the live picture and the
// snapshot: its steps can come further apart on a loaded machine than any quiet stretch the
// series waits for.
constexpr int kExposureRetakes = 2;
// Blocks of the grey ramp compared along a row and down a column of the lower half.
constexpr int kRampBlocks = 8;
// The scene changes slowly from row to row: a row darker than this part of the rows around
// it is a band the frame lacks.
constexpr int kRowsAround = 8;
constexpr double kDarkRow = 0.75;

// A picture's levels 0..1, the mean of its channels, read straight from its samples: a
// large sensor's frame is never copied or widened whole.
class Levels {
public:
    explicit Levels(cv::Mat picture)
        : picture(std::move(picture)), fullScale(this->picture.depth() == CV_16U ? 65535.0 : 255.0)
    {
    }
    int width() const { return picture.cols; }
    int height() const { return picture.rows; }
    double mean() const { return levelOf(cv::mean(picture)); }
    double mean(const cv::Rect& area) const { return levelOf(cv::mean(picture(area))); }
    // The mean level of each row.
    std::vector<double> rows() const
    {
        cv::Mat sums;
        cv::reduce(picture, sums, 1, cv::REDUCE_AVG, CV_64F);
        std::vector<double> levels;
        for (int y = 0; y < sums.rows; ++y) {
            double sum = 0;
            for (int channel = 0; channel < sums.channels(); ++channel) sum += sums.ptr<double>(y)[channel];
            levels.push_back(sum / sums.channels() / fullScale);
        }
        return levels;
    }

private:
    double levelOf(const cv::Scalar& channelMeans) const
    {
        double sum = 0;
        for (int channel = 0; channel < picture.channels(); ++channel) sum += channelMeans[channel];
        return sum / picture.channels() / fullScale;
    }

    cv::Mat picture;
    double fullScale;
};

// The mean level of a shown frame.
double meanLevelOf(const QImage& frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    return Levels(cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.bits()),
                          static_cast<std::size_t>(rgb.bytesPerLine())))
        .mean();
}

// Means of equal blocks along a row (across) or down a column of the ramp, the lower half
// of the scene, leaving out the frame's edges.
std::vector<double> rampBlocks(const Levels& levels, bool across)
{
    const int w = levels.width(), h = levels.height();
    const int side = std::max(2, std::min(w, h) / 64);
    std::vector<double> means;
    for (int i = 0; i < kRampBlocks; ++i) {
        const double along = (i + 0.5) / kRampBlocks;
        const int x = across ? static_cast<int>(w * (0.05 + 0.9 * along)) : w / 2;
        const int y = across ? 3 * h / 4 : static_cast<int>(h * (0.55 + 0.4 * along));
        means.push_back(levels.mean(cv::Rect(x - side, y - side, 2 * side, 2 * side)));
    }
    return means;
}

// Where the grey ramp falls in the direction ("" where it rises throughout).
std::string rampFall(const std::vector<double>& blocks, const char* direction)
{
    for (std::size_t i = 1; i < blocks.size(); ++i)
        if (!(blocks[i] > blocks[i - 1])) {
            std::ostringstream text;
            text << "the grey ramp falls " << direction << " at block " << i << ": " << blocks[i - 1] << " then "
                 << blocks[i] << "; ";
            return text.str();
        }
    return {};
}

// The first row much darker than the rows around it ("" where there is none).
std::string darkRow(const Levels& levels)
{
    const std::vector<double> rows = levels.rows();
    const int count = static_cast<int>(rows.size());
    for (int y = 0; y < count; ++y) {
        double around = 0;
        int others = 0;
        for (int other = std::max(0, y - kRowsAround); other <= std::min(count - 1, y + kRowsAround); ++other) {
            if (other == y) continue;
            around += rows[other];
            ++others;
        }
        if (others > 0 && rows[y] < kDarkRow * around / others) {
            std::ostringstream text;
            text << "row " << y << " is dark: " << rows[y] << " where the rows around it have " << around / others
                 << "; ";
            return text.str();
        }
    }
    return {};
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
// picture, over a stretch of shown frames at least as long as its quiet time. Returns what
// kept it from settling: frames that stopped, or the exposure, gain and level still moving.
std::string exposureSettles(Host& host)
{
    QElapsedTimer total;
    total.start();
    QImage earlier = host.nextFrame(1);
    std::string moves;
    while (!earlier.isNull() && total.elapsed() < kFrameTimeoutMs) {
        const double exposure = qCamGetExposure(host.handle());
        const int gain = qCamGetGain(host.handle());
        QElapsedTimer stretch;
        stretch.start();
        QImage later = host.nextFrame(kSettledFrames);
        while (!later.isNull() && stretch.elapsed() < kSettledMs) later = host.nextFrame(1);
        earlier.swap(later);
        if (earlier.isNull()) break;
        const double level = meanLevelOf(earlier), earlierLevel = meanLevelOf(later);
        if (qCamGetExposure(host.handle()) == exposure && qCamGetGain(host.handle()) == gain &&
            std::abs(level - earlierLevel) < kSettledLevelMove)
            return {};
        moves += " " + std::to_string(qCamGetExposure(host.handle())) + " ms gain " +
                 std::to_string(qCamGetGain(host.handle())) + " level " + std::to_string(level) + ";";
    }
    return "automatic exposure did not settle in " + std::to_string(total.elapsed()) + " ms" +
           (earlier.isNull() ? ": the frames stopped" : "") + (moves.empty() ? "" : "; moving:" + moves);
}

struct ExposureAndGain {
    double exposureMs = 0;
    int gain = 0;
    bool operator==(const ExposureAndGain& other) const
    {
        return exposureMs == other.exposureMs && gain == other.gain;
    }
};

ExposureAndGain exposureAndGain(Host& host)
{
    return {qCamGetExposure(host.handle()), qCamGetGain(host.handle())};
}

struct Snapshot {
    std::string problem;  // what is wrong with it; "" for none
    double mean = 0;
    LossWitness::Account loss;  // of the packets its frame lacks
    // The library's settings as the live picture was taken and after the snapshot.
    ExposureAndGain shown, snapped;
};

// How the exposure and gain moved from those of the first snapshot (null: none yet) or the
// live picture to the snapshot's ("" where they did not).
std::string exposureMove(const Snapshot& snapshot, const ExposureAndGain* first)
{
    const ExposureAndGain& from = first != nullptr ? *first : snapshot.shown;
    if (snapshot.snapped == from && snapshot.snapped == snapshot.shown) return {};
    std::ostringstream move;
    move << "the exposure moved from " << from.exposureMs << " ms at gain " << from.gain << " ("
         << (first != nullptr ? "the first snapshot's" : "the live picture's") << ") to "
         << snapshot.snapped.exposureMs << " ms at gain " << snapshot.snapped.gain;
    return move.str();
}

// Snaps once and compares the file with its size, the live picture, the scene's ramp and
// rows, and the first right snapshot of its size (none yet: a negative mean).
Snapshot snapAndCompare(Host& host, const SeriesCase& c, const QSize& size, double first, LossWitness* witness)
{
    const ExposureAndGain shown = exposureAndGain(host);
    const QImage live = host.settledFrame();
    if (live.isNull()) return {"no live picture", 0, {}, shown, shown};
    if (witness != nullptr) witness->snapshotBegins();
    const QString path = snapWithTheHost(host.window());
    const LossWitness::Account loss = witness != nullptr ? witness->lossSeen() : LossWitness::Account{};
    const ExposureAndGain snapped = exposureAndGain(host);
    if (path.isEmpty()) return {"the host wrote no snapshot", 0, loss, shown, snapped};
    const cv::Mat file = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
    QFile::remove(path);
    std::ostringstream problem;
    if (file.empty()) return {"the snapshot cannot be read", 0, loss, shown, snapped};
    if (file.cols != size.width() || file.rows != size.height())
        return {"a snapshot of " + std::to_string(file.cols) + " x " + std::to_string(file.rows), 0, loss, shown, snapped};
    if (file.depth() != (c.imageBits == 20 ? CV_16U : CV_8U)) problem << "a snapshot of the wrong depth; ";
    const Levels levels(file);
    const double mean = levels.mean(), liveMean = meanLevelOf(live);
    if (std::abs(mean - liveMean) > kLiveTolerance)
        problem << "the mean level " << mean << " against the live picture's " << liveMean << "; ";
    problem << rampFall(rampBlocks(levels, true), "to the right") << rampFall(rampBlocks(levels, false), "downward")
            << darkRow(levels);
    if (first >= 0 && std::abs(mean - first) > kSeriesTolerance)
        problem << "the mean level " << mean << " against the first snapshot's " << first << "; ";
    return {problem.str(), mean, loss, shown, snapped};
}

// Picks the quick profile's capture size in the panel's list, as a user picks it.
bool pickQuickCaptureSize(Host& host, std::uint32_t type)
{
    auto* sizes = host.control<QComboBox>("captureModeComboBox");
    const int index = sizes != nullptr ? sizes->findData(quickProfile(type).value("CaptureResolution")) : -1;
    if (index < 0) return false;
    sizes->setCurrentIndex(index);
    return true;
}

}  // namespace

std::string darkBand(const cv::Mat& snapshot)
{
    return darkRow(Levels(snapshot));
}

void writeSeriesProfile(const SeriesCase& c)
{
    QVariantMap profile = quickProfile(c.type);
    if (c.exposureMs > 0)
        profile.insert("ExposureTime", c.exposureMs);
    else
        for (const char* manual : {"AeState", "ExposureTime", "AnalogGain"}) profile.remove(manual);
    // The first snapshot at the type's default capture size.
    if (c.later != c.captured) profile.remove("CaptureResolution");
    profile.insert("ImageBits", c.imageBits);
    writeProfileFile(c.type, profile);
}

void expectSnapshotSeries(Host& host, const SeriesCase& c, LossWitness* witness)
{
    if (c.exposureMs <= 0) {
        ASSERT_EQ(exposureSettles(host), "");
    }
    double first = -1;
    ExposureAndGain firstSettings;
    int retakes = 0, exposureRetakes = 0;
    for (int snap = 0; snap < c.snapshots; ++snap) {
        SCOPED_TRACE(::testing::Message() << "snapshot " << snap + 1);
        if (snap == 1 && c.later != c.captured) {
            ASSERT_TRUE(pickQuickCaptureSize(host, c.type)) << "the panel lists no smaller capture size";
            first = -1;
        }
        const QSize size = snap == 0 ? c.captured : c.later;
        Snapshot snapshot = snapAndCompare(host, c, size, first, witness);
        for (;;) {
            if (snapshot.problem.empty()) break;
            const std::string move = exposureMove(snapshot, first >= 0 ? &firstSettings : nullptr);
            if (c.exposureMs <= 0 && !move.empty() && exposureRetakes < kExposureRetakes) {
                ++exposureRetakes;
                std::cout << "snapshot " << snap + 1 << " of " << c.label << " taken again: " << snapshot.problem
                          << "while " << move << '\n';
                ASSERT_EQ(exposureSettles(host), "");
                // The first snapshot was taken before automatic exposure settled.
                first = -1;
            } else if (retakes < kRetakes && snapshot.loss.shown) {
                ++retakes;
                std::cout << "snapshot " << snap + 1 << " of " << c.label << " taken again: " << snapshot.problem
                          << "while " << snapshot.loss.text << '\n';
            } else {
                break;
            }
            snapshot = snapAndCompare(host, c, size, first, witness);
        }
        EXPECT_EQ(snapshot.problem, "") << snapshot.loss.text
                                        << exposureMove(snapshot, first >= 0 ? &firstSettings : nullptr) << " ("
                                        << retakes << " of "
                                        << kRetakes << " and " << exposureRetakes << " of " << kExposureRetakes
                                        << " retakes used)";
        if (first < 0 && snapshot.problem.empty()) {
            first = snapshot.mean;
            firstSettings = snapshot.snapped;
        }
    }
}

}  // namespace CooledTest

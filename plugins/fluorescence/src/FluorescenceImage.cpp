/*
 * Holds one channel image and derives the picture to show from it. Loading or setting an image
 * replaces the source and clears the adjustments; each setter stores its value and calls update,
 * which runs stretch, tint and shift from the source again and points display at the result. Pixel
 * reads, save and fuse work on display, not on the source. Matrices share their pixels when
 * assigned, so display may be the source itself or one of the reused buffers. Colour pixels are
 * kept in the order blue, green, red.
 */
#include "FluorescenceImage.h"

#include <Image/Adjust.h>
#include <Image/Convert.h>

#include <QFile>
#include <QFileInfo>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace Fluorescence {

namespace {

constexpr int kBandRows = 32;

// Runs work(rows) over bands of rows on every core.
template <typename Work>
void forRowBands(int rows, Work work)
{
    // Rounds up and clips the last band: 100 rows give (100 + 31) / 32 = 4 bands, the last being
    // rows 96 to 99. Bands do not overlap, so the work needs no lock as long as it writes only to
    // its own rows.
    cv::parallel_for_(cv::Range(0, (rows + kBandRows - 1) / kBandRows), [&](const cv::Range& bands) {
        work(cv::Range(bands.start * kBandRows, std::min(bands.end * kBandRows, rows)));
    });
}

bool hasElements(const cv::Mat& matrix)
{
    return matrix.data && matrix.total() > 0;
}

// v x component / 255 rounded to nearest, in integers: v x component is never an odd
// multiple of 127.5, so there are no ties, and no result depends on floating point.
template <typename Element>
__attribute__((always_inline)) inline void tintElements(const Element* input, Element* output, int columns,
                                                        int channels, const std::array<quint32, 3>& colour)
{
    if (channels == 3) {
        for (int i = 0; i < columns * 3; i += 3) {
            // The largest product, 65535 x 255 = 16711425, fits in 32 bits. Example: 200 with
            // component 128 gives (25600 + 127) / 255 = 100.
            for (int c = 0; c < 3; ++c)
                output[i + c] = static_cast<Element>((input[i + c] * colour[c] + 127u) / 255u);
        }
        return;
    }
    for (int x = 0; x < columns; ++x) {
        const quint32 v = input[x];
        for (int c = 0; c < 3; ++c)
            output[3 * x + c] = static_cast<Element>((v * colour[c] + 127u) / 255u);
    }
}

// One function per depth: a function template cannot be multiversioned by every compiler.
__attribute__((target_clones("arch=skylake-avx512", "avx2", "default"))) void tintRow(
    const uchar* input, uchar* output, int columns, int channels, const std::array<quint32, 3>& colour)
{
    // Forced inlining puts the loops into this body, so each target clone compiles them for its
    // own instruction set; an ordinary call would run code built once for the base target.
    tintElements(input, output, columns, channels, colour);
}

__attribute__((target_clones("arch=skylake-avx512", "avx2", "default"))) void tintRow(
    const ushort* input, ushort* output, int columns, int channels, const std::array<quint32, 3>& colour)
{
    tintElements(input, output, columns, channels, colour);
}

// Scales each channel by colour component / 255 into a three-channel matrix of the same
// depth (blue, green, red; a grey input feeds all three).
bool tint(const cv::Mat& input, cv::Mat& output, const QColor& colour)
{
    if (input.channels() != 1 && input.channels() != 3)
        return false;
    const std::array<quint32, 3> components{quint32(colour.blue()), quint32(colour.green()), quint32(colour.red())};
    // Allocates only when size or type changed; otherwise the old buffer is written over.
    output.create(input.size(), CV_MAKETYPE(input.depth(), 3));
    forRowBands(input.rows, [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            // Whatever is not 8-bit is read as 16-bit, so no other depth may get here.
            if (input.depth() == CV_8U)
                tintRow(input.ptr<uchar>(y), output.ptr<uchar>(y), input.cols, input.channels(), components);
            else
                tintRow(input.ptr<ushort>(y), output.ptr<ushort>(y), input.cols, input.channels(), components);
        }
    });
    return true;
}

}  // namespace

struct FluorescenceImagePrivate {
    cv::Mat source;
    cv::Mat display;
    // Reused between updates, so that a slider step allocates nothing.
    cv::Mat stretched;
    cv::Mat tinted;
    cv::Mat shifted;
    bool usable = true;
    bool stretchable = true;
    int fullScale = 0;
    int inputMin = 0;
    int inputMax = 0;
    int xShift = 0;
    int yShift = 0;
    // An invalid colour means no tint.
    QColor colour;
    QString filePath;
    QString name;

    void initialiseRange()
    {
        const int depth = source.depth();
        if (hasElements(source) && (source.channels() == 1 || source.channels() == 3)
            && (depth == CV_8U || depth == CV_16U)) {
            stretchable = true;
            fullScale = depth == CV_8U ? 255 : 65535;
            inputMax = fullScale;
            return;
        }
        usable = false;
    }

    // Without adjustments the display is the source itself: no step writes into either.
    void sourceReplaced()
    {
        // Cleared first, because initialiseRange then raises inputMax to full scale for a
        // supported source; if inputMax stayed 0, update would see a stretch to apply.
        inputMin = inputMax = xShift = yShift = 0;
        colour = QColor();
        display = source;
        initialiseRange();
    }
};

FluorescenceImage::FluorescenceImage()
    : d(std::make_unique<FluorescenceImagePrivate>())
{
}

FluorescenceImage::FluorescenceImage(const QString& path)
    : FluorescenceImage()
{
    load(path);
}

FluorescenceImage::FluorescenceImage(const QImage& image)
    : FluorescenceImage()
{
    setImage(image);
}

FluorescenceImage::FluorescenceImage(const QImage& image, const QString& name)
    : FluorescenceImage()
{
    d->name = name;
    setImage(image);
}

FluorescenceImage::~FluorescenceImage() = default;

void FluorescenceImage::load(const QString& path)
{
    // A missing file leaves the object as it was; an unreadable one gives an empty source.
    if (!QFileInfo::exists(path))
        return;
    try {
        // These flags keep 16-bit depth and grey images as they are; the default would give 8-bit
        // colour.
        d->source = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
    } catch (const cv::Exception&) {
        d->source = cv::Mat();
    }
    d->filePath = path;
    d->name = QFileInfo(path).fileName();
    d->sourceReplaced();
}

void FluorescenceImage::setImage(const QImage& image)
{
    // Three- and four-channel pictures become blue, green, red, with alpha dropped; others are
    // cloned so that the source has its own pixels.
    const cv::Mat matrix = Image::Qimage2CvMat(image);
    cv::Mat converted;
    if (matrix.channels() == 3)
        cv::cvtColor(matrix, converted, cv::COLOR_RGB2BGR);
    else if (matrix.channels() == 4)
        cv::cvtColor(matrix, converted, cv::COLOR_BGRA2BGR);
    else
        converted = matrix.clone();
    d->source = converted;
    d->sourceReplaced();
}

void FluorescenceImage::setImage(const cv::Mat& matrix)
{
    d->source = matrix.clone();
    d->sourceReplaced();
}

void FluorescenceImage::reset()
{
    d->sourceReplaced();
}

bool FluorescenceImage::update()
{
    if (!d->usable)
        return false;
    // Starting from the source keeps slider steps from adding up. Each stage is skipped at its
    // neutral value: an 8-bit image with levels 0 and 255 is not stretched. When stretch or tint
    // reports failure, the later stages are skipped, display gets the last good result and the
    // return value is false.
    cv::Mat result = d->source;
    bool done = true;
    if (d->stretchable && (d->inputMin != 0 || d->inputMax != d->fullScale)) {
        done = Image::SetGrayStretching(d->source, d->stretched, d->inputMin, d->inputMax);
        if (done)
            result = d->stretched;
    }
    if (done && d->colour.isValid()) {
        done = tint(result, d->tinted, d->colour);
        if (done)
            result = d->tinted;
    }
    if (done && (d->xShift != 0 || d->yShift != 0)) {
        // Moves the content right by xShift and down by yShift: with 5 and 0, the pixel at (0, 0)
        // lands at (5, 0). The size stays the same and the uncovered edge becomes black.
        const cv::Matx23f move(1, 0, static_cast<float>(d->xShift), 0, 1, static_cast<float>(d->yShift));
        cv::warpAffine(result, d->shifted, move, result.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
        result = d->shifted;
    }
    d->display = result;
    return done;
}

bool FluorescenceImage::setInputMin(int level)
{
    // Stored without a range check and kept even when update returns false, as in the setters
    // below.
    d->inputMin = level;
    return update();
}

bool FluorescenceImage::setInputMax(int level)
{
    d->inputMax = level;
    return update();
}

bool FluorescenceImage::setXShift(int pixels)
{
    d->xShift = pixels;
    return update();
}

bool FluorescenceImage::setYShift(int pixels)
{
    d->yShift = pixels;
    return update();
}

bool FluorescenceImage::resetXShift()
{
    return setXShift(0);
}

bool FluorescenceImage::resetYShift()
{
    return setYShift(0);
}

bool FluorescenceImage::setColor(const QColor& colour)
{
    d->colour = colour;
    return update();
}

bool FluorescenceImage::clearColor()
{
    // With the tint gone, a grey source can be shown with one channel again.
    return setColor(QColor());
}

QImage FluorescenceImage::image() const
{
    return Image::CvMat2Qimage(d->display, Image::kChannelsBgr);
}

cv::Mat FluorescenceImage::matrix() const
{
    // Shares its pixels with display; a later update may overwrite them in a reused buffer, so
    // clone the matrix to keep its contents.
    return d->display;
}

PixelValues FluorescenceImage::pixel(int x, int y) const
{
    const cv::Mat& m = d->display;
    if (x < 0 || y < 0 || x >= m.cols || y >= m.rows || (m.channels() != 1 && m.channels() != 3))
        return {-1, -1, -1};
    // at reads memory as the type it is given, so each matrix type needs its own branch; its
    // arguments are row, then column.
    if (m.type() == CV_8UC1) {
        const int v = m.at<uchar>(y, x);
        return {v, v, v};
    }
    if (m.type() == CV_16UC1) {
        const int v = m.at<ushort>(y, x);
        return {v, v, v};
    }
    if (m.type() == CV_8UC3) {
        const cv::Vec3b& v = m.at<cv::Vec3b>(y, x);
        return {v[0], v[1], v[2]};
    }
    if (m.type() == CV_16UC3) {
        const cv::Vec3w& v = m.at<cv::Vec3w>(y, x);
        return {v[0], v[1], v[2]};
    }
    return {-1, -1, -1};
}

bool FluorescenceImage::isEmpty() const
{
    return !hasElements(d->display) || !hasElements(d->source);
}

bool FluorescenceImage::isValid() const
{
    return d->usable;
}

bool FluorescenceImage::isStretchable() const
{
    return d->stretchable;
}

int FluorescenceImage::maxLevel() const
{
    return d->fullScale;
}

int FluorescenceImage::inputMin() const
{
    return d->inputMin;
}

int FluorescenceImage::inputMax() const
{
    return d->inputMax;
}

int FluorescenceImage::xShift() const
{
    return d->xShift;
}

int FluorescenceImage::yShift() const
{
    return d->yShift;
}

QColor FluorescenceImage::color() const
{
    return d->colour;
}

QString FluorescenceImage::filePath() const
{
    return d->filePath;
}

QString FluorescenceImage::name() const
{
    return d->name;
}

bool FluorescenceImage::save(const QString& path) const
{
    if (!hasElements(d->display))
        return false;
    const std::string file = QFile::encodeName(path).toStdString();
    try {
        // The format follows from the file extension; one without a writer gives false before
        // anything is written.
        return cv::haveImageWriter(file) && cv::imwrite(file, d->display);
    } catch (const cv::Exception&) {
        return false;
    }
}

// Takes the greatest value of each channel at each pixel over the displays, so tints and shifts
// count: (0, 0, 200) and (0, 150, 40) give (0, 150, 200). All inputs need the size and type of the
// first; otherwise it returns false and leaves result unchanged.
bool FluorescenceImage::fuse(const QList<const FluorescenceImage*>& images, FluorescenceImage& result)
{
    if (images.isEmpty())
        return false;
    const cv::Mat& first = images.first()->d->display;
    if (!hasElements(first) || (first.depth() != CV_8U && first.depth() != CV_16U))
        return false;
    std::vector<cv::Mat> displays;
    for (const FluorescenceImage* image : images) {
        const cv::Mat& display = image->d->display;
        if (display.size() != first.size() || display.type() != first.type())
            return false;
        displays.push_back(display);
    }
    // Into the result's own source when it has the size already (an input that is the
    // result itself is read and written element by element, so that is safe).
    cv::Mat fused = result.d->source;
    fused.create(first.size(), first.type());
    forRowBands(fused.rows, [&](const cv::Range& rows) {
        cv::Mat band = fused.rowRange(rows);
        if (displays.size() == 1)
            displays[0].rowRange(rows).copyTo(band);
        else
            cv::max(displays[0].rowRange(rows), displays[1].rowRange(rows), band);
        for (size_t i = 2; i < displays.size(); ++i)
            cv::max(band, displays[i].rowRange(rows), band);
    });
    // create may have allocated a new matrix, so it is stored back; sourceReplaced then clears the
    // result's earlier adjustments, which do not belong to the new pixels.
    result.d->source = fused;
    result.d->sourceReplaced();
    return true;
}

}  // namespace Fluorescence

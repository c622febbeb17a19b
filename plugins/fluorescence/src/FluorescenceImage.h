#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <opencv2/core.hpp>

namespace Fluorescence {

// The three element values of a pixel: blue, green, red for colour matrices, the grey
// value three times for grey ones; -1 three times outside the matrix.
using PixelValues = std::array<int, 3>;

struct FluorescenceImagePrivate;

// One fluorescence channel: the unchanged source matrix (8-bit or 16-bit elements, one
// grey or three blue, green, red channels) and the display matrix recomputed from it
// after every adjustment, in this order: grey stretch of the input levels onto the full
// scale, tint with the probe colour (into three channels), shift in x and y with black
// uncovered borders.
class FluorescenceImage {
public:
    FluorescenceImage();
    explicit FluorescenceImage(const QString& path);
    explicit FluorescenceImage(const QImage& image);
    FluorescenceImage(const QImage& image, const QString& name);
    ~FluorescenceImage();
    FluorescenceImage(const FluorescenceImage&) = delete;
    FluorescenceImage& operator=(const FluorescenceImage&) = delete;

    // Each replaces the source and clears the adjustments. load reads an existing file
    // with its depth and channel count (a missing file changes nothing; an unreadable one
    // leaves the image empty and unusable).
    void load(const QString& path);
    void setImage(const QImage& image);
    void setImage(const cv::Mat& matrix);
    // Clears the adjustments: the display shows the source again.
    void reset();

    // Recomputes the display; false for an unusable image or a failed step, in which case
    // the display keeps what the steps before it made.
    bool update();
    bool setInputMin(int level);
    bool setInputMax(int level);
    bool setXShift(int pixels);
    bool setYShift(int pixels);
    bool resetXShift();
    bool resetYShift();
    bool setColor(const QColor& colour);
    bool clearColor();

    // The display as an image (8 bits per sample).
    QImage image() const;
    // The display matrix, shared, not copied and only to be read: without adjustments it
    // is the source itself, and the next adjustment may overwrite it.
    cv::Mat matrix() const;
    PixelValues pixel(int x, int y) const;
    bool isEmpty() const;
    bool isValid() const;
    bool isStretchable() const;
    int maxLevel() const;
    int inputMin() const;
    int inputMax() const;
    int xShift() const;
    int yShift() const;
    QColor color() const;
    QString filePath() const;
    QString name() const;

    // Writes the display; the file type follows the extension. False for an empty
    // display, an extension no writer knows, or a failed write.
    bool save(const QString& path) const;

    // Fuses the displays of the images into the result's source by the largest element
    // value at each position, per channel. False (the result untouched) for no images, or
    // displays that differ in size, channel count or depth, or have a depth other than 8 or
    // 16 bits.
    static bool fuse(const QList<const FluorescenceImage*>& images, FluorescenceImage& result);

private:
    std::unique_ptr<FluorescenceImagePrivate> d;
};

}  // namespace Fluorescence

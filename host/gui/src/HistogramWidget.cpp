/*
 * Counts how often each sample value occurs in an image and draws the counts as filled curves, one
 * for a grey image and three for colour. updateData counts once and requests a repaint, while
 * paintEvent works from the stored counts alone and does not need the image again. A null image
 * clears the counts, which leaves just the background.
 */
#include "Gui/HistogramWidget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kValues = 256;
constexpr int kMargin = 3;

QVector<QVector<int>> countChannels(const QImage& image)
{
    if (image.isNull())
        return {};
    // This goes by the colours and not just the format, so an RGB image with only grey pixels also
    // gives a single channel.
    if (image.isGrayscale()) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        QVector<int> counts(kValues, 0);
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* row = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                ++counts[row[x]];
        }
        return {counts};
    }
    // Plain tables in the loop: a live frame can hold tens of millions of samples.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::array<std::array<int, kValues>, 3> tables{};
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        // The end comes from the width, since rows are padded to a multiple of four bytes: 5
        // pixels use 15 bytes of a 16 byte row.
        const uchar* end = row + 3 * rgb.width();
        for (const uchar* pixel = row; pixel != end; pixel += 3) {
            ++tables[0][pixel[0]];
            ++tables[1][pixel[1]];
            ++tables[2][pixel[2]];
        }
    }
    QVector<QVector<int>> counts;
    for (const auto& table : tables)
        counts.append(QVector<int>(table.begin(), table.end()));
    return counts;
}

}  // namespace

namespace Gui {

HistogramWidget::HistogramWidget(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(128, 80);
}

HistogramWidget::~HistogramWidget() = default;

void HistogramWidget::updateData(const QImage& image)
{
    counts = countChannels(image);
    update();
}

QVector<int> HistogramWidget::channelCounts(int channel) const
{
    // Channel 0 is grey or red, 1 is green and 2 is blue. An index without counts gives an empty
    // vector.
    return channel >= 0 && channel < counts.size() ? counts[channel] : QVector<int>();
}

QSize HistogramWidget::sizeHint() const
{
    return {256, 120};
}

void HistogramWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(32, 32, 32));
    // Starting at 1 keeps the division by peak valid when all counts are zero.
    int highest = 1;
    for (const QVector<int>& channel : counts)
        highest = std::max(highest, *std::max_element(channel.begin(), channel.end()));
    static const QColor kColours[] = {QColor(230, 60, 60), QColor(60, 200, 60), QColor(70, 110, 240)};
    // Square-root heights keep small counts visible beside tall peaks.
    const QRectF area = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // With a highest count of 10000, a count of 100 is drawn at 10/100 of the height, where a
    // linear scale would give it 1/100.
    const double peak = std::sqrt(double(highest));
    painter.setRenderHint(QPainter::Antialiasing);
    for (int channel = 0; channel < counts.size(); ++channel) {
        // The path starts and ends on the bottom edge, so the fill covers the area under the
        // curve.
        QPainterPath path(area.bottomLeft());
        for (int value = 0; value < kValues; ++value) {
            // Dividing by 255 puts value 0 on the left edge and value 255 on the right edge.
            const double x = area.left() + value * area.width() / (kValues - 1);
            path.lineTo(x, area.bottom() - std::sqrt(double(counts[channel][value])) * area.height() / peak);
        }
        path.lineTo(area.bottomRight());
        path.closeSubpath();
        QColor colour = counts.size() == 1 ? QColor(Qt::lightGray) : kColours[channel];
        painter.setPen(colour);
        // Set after the pen has taken the colour, so the outline stays solid and overlapping fills
        // show through one another.
        colour.setAlpha(90);
        painter.setBrush(colour);
        painter.drawPath(path);
    }
}

}  // namespace Gui

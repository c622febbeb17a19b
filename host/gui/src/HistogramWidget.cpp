#include "Gui/HistogramWidget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kValues = 256;

QVector<QVector<int>> countChannels(const QImage& image)
{
    if (image.isNull())
        return {};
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
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QVector<QVector<int>> counts(3, QVector<int>(kValues, 0));
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            for (int channel = 0; channel < 3; ++channel)
                ++counts[channel][row[3 * x + channel]];
        }
    }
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
    int highest = 1;
    for (const QVector<int>& channel : counts)
        highest = std::max(highest, *std::max_element(channel.begin(), channel.end()));
    static const QColor kColours[] = {QColor(230, 60, 60), QColor(60, 200, 60), QColor(70, 110, 240)};
    painter.setRenderHint(QPainter::Antialiasing);
    for (int channel = 0; channel < counts.size(); ++channel) {
        QPainterPath path;
        for (int value = 0; value < kValues; ++value) {
            const QPointF point(value * (width() - 1) / double(kValues - 1),
                                height() - 1 - counts[channel][value] * (height() - 2) / double(highest));
            if (value == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        painter.setPen(counts.size() == 1 ? QColor(Qt::lightGray) : kColours[channel]);
        painter.drawPath(path);
    }
}

}  // namespace Gui

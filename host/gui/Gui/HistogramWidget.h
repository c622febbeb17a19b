#pragma once

#include <QImage>
#include <QVector>
#include <QWidget>

#include "GuiExport.h"

namespace Gui {

// Draws the red, green and blue (or grey) histograms of an image.
class GUI_EXPORT HistogramWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistogramWidget(QWidget* parent = nullptr);
    ~HistogramWidget() override;

    void updateData(const QImage& image);
    // Counts per value 0..255 of channel 0 (red or grey), 1 (green) and 2 (blue).
    QVector<int> channelCounts(int channel) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<QVector<int>> counts;  // one table per channel; one table for grey images
};

}  // namespace Gui

#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <vector>

#include <opencv2/core.hpp>

#include "Counting.h"
#include "MaskEditing.h"
#include "Segmentation.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace Tallomir {

class HistogramWidget;

// The "Operation" panel of the counting window: thresholds one channel of the image into a
// mask (automatically, by hand or from a dragged region), lets the user edit the mask with
// a brush and an eraser, shrink and expand it, and counts and measures its objects.
class TallomirAdjust : public QWidget {
    Q_OBJECT
public:
    explicit TallomirAdjust(QWidget* parent = nullptr);
    ~TallomirAdjust() override;

    // A new image: histogram, automatic threshold and the thresholded display follow. A
    // null image changes nothing.
    void setImage(const QImage& image);
    void updateHistogram();
    bool applyThreshold(int a, int b, int rangeType);
    void showMatrix(const cv::Mat& matrix);
    void thresholdFromRegion(const QRectF& rectangle);
    // Paints the brush or eraser with the brush's corner at the image point.
    void paintAt(const QPointF& point);

    const cv::Mat& mask() const { return objectMask; }
    const Histogram& histogram() const { return channelHistogram; }
    QColor maskColour() const { return colour; }
    bool isThresholdShown() const { return thresholdShown; }
    HistogramWidget* histogramWidget() const { return histogramView; }

signals:
    void completeCount();

public slots:
    void onChannelCurrentItemChanged(int index);
    void onThresholdValueChanged();
    void onFillColorChanged();
    void onDarkChecked(bool checked);
    void onShrinkButtonClicked();
    void onExpandButtonClicked();
    void onFastCountButtonClicked();
    void onArrowButtonTriggled(bool on);
    void onEraserButtonTriggled(bool on);
    void onBrushButtonTriggled(bool on);
    void onBrushSizeSpinBoxValueChanged(int size);
    // Measures the objects of the last count again with the filter.
    void onUpdateTallomir(int min, int max, const QString& className);
    void onSaveSettings();
    void onSelectionModeChanged(int index);
    void onManualSelecClicked();
    void onAutoThreshold();
    void onClearDisplay();

private:
    void setupForm();
    void readSettings();
    Channel currentChannel() const;
    int automaticThreshold(int first, int last) const;
    void setFillButtonIcon(const QSize& size);
    // The eraser or the brush (kEraserTool, kBrushTool) in the view at the spin box's size.
    void takeBrushTool(int brushTool);
    void trim(bool expand);
    bool canEditMask() const;

    cv::Mat source;
    cv::Mat display;
    cv::Mat objectMask;
    cv::Mat drawingBase;
    cv::Mat countPicture;
    QColor colour = Qt::red;
    HistogramWidget* histogramView = nullptr;
    int lowerKey = 0;
    int upperKey = 0;
    bool thresholdShown = false;
    int tool = kArrowTool;
    int brushSize = 1;
    std::vector<uchar> footprint;
    Histogram channelHistogram;
    ObjectContours objects;

    QComboBox* channelComboBox = nullptr;
    QCheckBox* darkCheckBox = nullptr;
    QToolButton* fillColorButton = nullptr;
    QComboBox* selectionComboBox = nullptr;
    QToolButton* manualSelecButton = nullptr;
    QSlider* thresholdSlider = nullptr;
    QSlider* thresholdMaxSlider = nullptr;
    QSpinBox* brushSizeSpinBox = nullptr;
    QButtonGroup* tools = nullptr;
};

}  // namespace Tallomir

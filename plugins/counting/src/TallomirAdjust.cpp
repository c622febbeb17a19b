/*
 * Drives the counting panel: builds its widgets, turns their settings into an object mask, lets
 * the user correct the mask and counts what it holds. setImage() derives the source, the drawing
 * base and the histogram from a picture; changes of the controls then go through applyThreshold(),
 * which rebuilds mask and display together. Brush and trimming edit the mask afterwards, so a
 * later threshold change discards their work. Counting takes contours from the mask and hands
 * records and a numbered picture to the counting window. Methods that set both sliders block their
 * signals and then call onThresholdValueChanged() once.
 */
#include "TallomirAdjust.h"

#include <Db/Calibration.h>
#include <Gui/Dialogs.h>
#include <Image/Convert.h>

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <opencv2/imgproc.hpp>

#include "CmdTallomir.h"
#include "HistogramWidget.h"
#include "MaskEditing.h"
#include "TallomirForm.h"
#include "TallomirImageView.h"
#include "TallomirReportData.h"
#include "TallomirSettings.h"

namespace Tallomir {

namespace {

constexpr int kMaxBrushSize = 999;
constexpr int kDefaultBrushSize = 20;

// The button is returned without a parent; the layout it is added to hands it to the panel's
// widgets, which then own it.
QToolButton* toolButton(const char* name, const char* icon, const QString& toolTip, bool checkable)
{
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QStringLiteral(":/res/img/") + QLatin1String(icon)));
    button->setIconSize(QSize(30, 30));
    button->setToolTip(toolTip);
    button->setCheckable(checkable);
    return button;
}

}  // namespace

TallomirAdjust::TallomirAdjust(QWidget* parent)
    : QWidget(parent)
{
    setupForm();
    setStyleSheet(QStringLiteral("color:black"));
    lowerKey = histogramView->addMarker(0);
    upperKey = histogramView->addMarker(0);
    histogramView->setMarkerColor(Qt::gray);
    darkCheckBox->hide();
    // Filling the empty box selects entry 0 and so calls onSelectionModeChanged(0), which hides
    // the upper slider and disables the region button. The entries must stay in the order of
    // RangeType, because their index is used as the range type.
    selectionComboBox->addItems({tr("Dark area"), tr("Bright area"), tr("Intermediate range")});
    readSettings();
    // Called directly because the spin box sends no signal when the stored size equals the 1 it
    // already holds; the footprint would then not be built.
    onBrushSizeSpinBoxValueChanged(brushSizeSpinBox->value());
    setFillButtonIcon(QSize(30, 20));
}

TallomirAdjust::~TallomirAdjust() = default;

void TallomirAdjust::setupForm()
{
    setObjectName(QStringLiteral("TallomirAdjust"));
    setWindowTitle(QStringLiteral("TallomirAdjust"));
    resize(280, 647);

    channelComboBox = new QComboBox;
    channelComboBox->setObjectName(QStringLiteral("channelComboBox"));
    channelComboBox->setMaximumWidth(200);
    darkCheckBox = new QCheckBox(tr("Dark "));
    darkCheckBox->setObjectName(QStringLiteral("darkCheckBox"));
    darkCheckBox->setChecked(true);
    darkCheckBox->setMaximumWidth(60);
    fillColorButton = new QToolButton;
    fillColorButton->setObjectName(QStringLiteral("fillColorButton"));
    fillColorButton->setFixedSize(32, 22);
    fillColorButton->setIconSize(QSize(30, 20));
    fillColorButton->setToolTip(tr("Select  the fill color."));
    selectionComboBox = new QComboBox;
    selectionComboBox->setObjectName(QStringLiteral("selectionComboBox"));
    manualSelecButton = toolButton("manualSelecButton", "SetSelectionMode.png", tr("Select a region."), false);
    auto* autoThresholdButton = new QPushButton(tr("Auto"));
    autoThresholdButton->setObjectName(QStringLiteral("autoThresholdButton"));
    auto* clearDisplayButton = new QPushButton(tr("Clear"));
    clearDisplayButton->setObjectName(QStringLiteral("clearDisplayButton"));
    histogramView = new HistogramWidget;
    thresholdSlider = new QSlider(Qt::Horizontal);
    thresholdSlider->setObjectName(QStringLiteral("thresholdSlider"));
    thresholdMaxSlider = new QSlider(Qt::Horizontal);
    thresholdMaxSlider->setObjectName(QStringLiteral("thresholdMaxSlider"));
    for (QSlider* slider : {thresholdSlider, thresholdMaxSlider}) {
        slider->setRange(0, 255);
        slider->setFixedWidth(200);
    }

    auto* channelRow = new QHBoxLayout;
    channelRow->addWidget(channelComboBox);
    channelRow->addWidget(darkCheckBox);
    channelRow->addWidget(fillColorButton);
    auto* selectionRow = new QHBoxLayout;
    selectionRow->addWidget(selectionComboBox);
    selectionRow->addWidget(manualSelecButton);
    auto* displayRow = new QHBoxLayout;
    displayRow->addWidget(autoThresholdButton);
    displayRow->addWidget(clearDisplayButton);
    auto* grid = new QGridLayout;
    auto* channelLabel = new QLabel(tr("Channel"));
    // 50 pixels, or the text's width in the platform's font.
    channelLabel->setMaximumWidth(std::max(50, channelLabel->sizeHint().width()));
    grid->addWidget(channelLabel, 0, 0);
    grid->addLayout(channelRow, 0, 1);
    grid->addWidget(new QLabel(tr("Selection")), 1, 0);
    grid->addLayout(selectionRow, 1, 1);
    grid->addWidget(new QLabel(tr("Display")), 2, 0);
    grid->addLayout(displayRow, 2, 1);
    grid->addWidget(histogramView, 3, 1);
    grid->addWidget(new QLabel(tr("Threshold")), 4, 0);
    grid->addWidget(thresholdSlider, 4, 1);
    grid->addWidget(thresholdMaxSlider, 5, 1);

    auto* trimming = new QGroupBox(tr("Trimming"));
    auto* trimmingLayout = new QHBoxLayout(trimming);
    QToolButton* shrink = toolButton("ShrinkButton", "Shrink.png", tr("Shrink seletion area."), false);
    QToolButton* expand = toolButton("ExpandButton", "Expand.png", tr("Expand selection area."), false);
    trimmingLayout->addWidget(shrink);
    trimmingLayout->addWidget(expand);

    auto* manual = new QGroupBox(tr("Manual"));
    QToolButton* arrow = toolButton("ArrowButton", "ArrowCursor.png", tr("Arrow cursor."), true);
    QToolButton* eraser = toolButton("EraserButton", "EraserCursor.png", tr("Eraser."), true);
    QToolButton* brush = toolButton("BrushButton", "BrushCursor.png", tr("Brush."), true);
    brushSizeSpinBox = new QSpinBox;
    brushSizeSpinBox->setObjectName(QStringLiteral("BrushSizeSpinBox"));
    brushSizeSpinBox->setRange(1, kMaxBrushSize);
    brushSizeSpinBox->setValue(1);
    auto* manualLayout = new QGridLayout(manual);
    manualLayout->addWidget(arrow, 0, 0);
    manualLayout->addWidget(eraser, 0, 1);
    manualLayout->addWidget(brush, 0, 2);
    manualLayout->addWidget(new QLabel(tr("size")), 1, 0);
    manualLayout->addWidget(brushSizeSpinBox, 1, 1, 1, 2);
    tools = new QButtonGroup(this);
    // Pressing one tool releases the other, so toggled() arrives from both buttons, with false
    // from the old one and true from the new. The tool slots therefore act on true only.
    tools->setExclusive(true);
    for (QToolButton* button : {arrow, eraser, brush})
        tools->addButton(button);
    arrow->setChecked(true);

    auto* counting = new QGroupBox(tr("Tallomir"));
    auto* countingLayout = new QHBoxLayout(counting);
    auto* fast = new QPushButton(tr("Fast"));
    fast->setObjectName(QStringLiteral("FastCountButton"));
    fast->setToolTip(tr("Do fast counting."));
    auto* accurate = new QPushButton(tr("Accurate"));
    accurate->setObjectName(QStringLiteral("AccurateCountButton"));
    accurate->setToolTip(tr("Do Accurate counting."));
    accurate->setEnabled(false);
    for (QPushButton* button : {fast, accurate}) {
        button->setMinimumSize(70, 30);
        countingLayout->addWidget(button);
    }

    auto* groups = new QHBoxLayout;
    groups->addWidget(trimming);
    groups->addWidget(manual);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(groups);
    layout->addWidget(counting);
    layout->addStretch();

    // The connections come after the start values above, so setting those calls no slot.
    connect(channelComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TallomirAdjust::onChannelCurrentItemChanged);
    connect(thresholdSlider, &QSlider::valueChanged, this, &TallomirAdjust::onThresholdValueChanged);
    connect(thresholdMaxSlider, &QSlider::valueChanged, this, &TallomirAdjust::onThresholdValueChanged);
    connect(selectionComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TallomirAdjust::onSelectionModeChanged);
    connect(manualSelecButton, &QToolButton::clicked, this, &TallomirAdjust::onManualSelecClicked);
    connect(autoThresholdButton, &QPushButton::clicked, this, &TallomirAdjust::onAutoThreshold);
    connect(clearDisplayButton, &QPushButton::clicked, this, &TallomirAdjust::onClearDisplay);
    connect(fillColorButton, &QToolButton::clicked, this, &TallomirAdjust::onFillColorChanged);
    connect(darkCheckBox, &QCheckBox::clicked, this, &TallomirAdjust::onDarkChecked);
    connect(shrink, &QToolButton::clicked, this, &TallomirAdjust::onShrinkButtonClicked);
    connect(expand, &QToolButton::clicked, this, &TallomirAdjust::onExpandButtonClicked);
    connect(arrow, &QToolButton::toggled, this, &TallomirAdjust::onArrowButtonTriggled);
    connect(eraser, &QToolButton::toggled, this, &TallomirAdjust::onEraserButtonTriggled);
    connect(brush, &QToolButton::toggled, this, &TallomirAdjust::onBrushButtonTriggled);
    connect(brushSizeSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &TallomirAdjust::onBrushSizeSpinBoxValueChanged);
    connect(fast, &QPushButton::clicked, this, &TallomirAdjust::onFastCountButtonClicked);
}

void TallomirAdjust::readSettings()
{
    QSettings* settings = tallomirSettings();
    if (!settings)
        return;
    colour = settings->value(settingsKey("TallomirMaskColor"), QColor(Qt::red)).value<QColor>();
    // The spin box limits a stored size to 1 to 999, whatever number the settings hold.
    brushSizeSpinBox->setValue(settings->value(settingsKey("TallomirBrushSize"), kDefaultBrushSize).toInt());
    selectionComboBox->setCurrentIndex(settings->value(settingsKey("SelectionMode"), 0).toInt());
    // Each method here that gets the settings object ends its group before leaving; a group left
    // open would prefix the keys of later accesses.
    settings->endGroup();
}

void TallomirAdjust::onSaveSettings()
{
    QSettings* settings = tallomirSettings();
    if (!settings)
        return;
    settings->setValue(settingsKey("TallomirMaskColor"), colour);
    settings->setValue(settingsKey("TallomirBrushSize"), brushSizeSpinBox->value());
    settings->setValue(settingsKey("SelectionMode"), selectionComboBox->currentIndex());
    settings->endGroup();
    settings->sync();
}

void TallomirAdjust::setFillButtonIcon(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    fillColorButton->setIcon(QIcon(pixmap));
}

// The cases follow the order in which setImage() adds the entries. A grey source has only entry 0
// and an empty box has index -1; both give Gray, the one channel that channelPlane() accepts for a
// one-channel source.
Channel TallomirAdjust::currentChannel() const
{
    switch (channelComboBox->currentIndex()) {
    case 1:
        return Channel::Red;
    case 2:
        return Channel::Green;
    case 3:
        return Channel::Blue;
    default:
        return Channel::Gray;
    }
}

// Searches channelHistogram, so updateHistogram() must have run for the current channel.
// otsuThreshold() leaves its result alone when no bin separates two classes, so 0 comes back then;
// a lower slider set to it makes canEditMask() false.
int TallomirAdjust::automaticThreshold(int first, int last) const
{
    int threshold = 0;
    otsuThreshold(channelHistogram, first, last, threshold);
    return threshold;
}

void TallomirAdjust::setImage(const QImage& image)
{
    const cv::Mat incoming = countingSource(image);
    // A null image returns before anything is replaced, so the panel stays on the image it had.
    if (incoming.empty())
        return;
    source = incoming;
    display.create(source.size(), CV_MAKETYPE(source.depth(), 3));
    objectMask = cv::Mat::zeros(source.size(), CV_8UC1);
    // A new image is not thresholded yet: the mask tools wait for its display.
    thresholdShown = false;
    {
        // Without the blocker, clearing and refilling the box would run
        // onChannelCurrentItemChanged() in the middle of the change, before the drawing base
        // belongs to the new image.
        const QSignalBlocker channelBlocker(channelComboBox);
        const QSignalBlocker sliderBlocker(thresholdSlider);
        channelComboBox->clear();
        // Either branch leaves a drawing base of three channels with its own pixels, the form
        // measureObjects() needs.
        if (source.channels() == 1) {
            channelComboBox->addItem(tr("Gray"));
            cv::cvtColor(source, drawingBase, cv::COLOR_GRAY2BGR);
        } else {
            channelComboBox->addItems({tr("Gray"), tr("Red"), tr("Green"), tr("Blue")});
            drawingBase = source.clone();
        }
        thresholdSlider->setRange(0, 255);
        thresholdSlider->setValue(0);
    }
    // The histogram has to be renewed first, since automaticThreshold() below reads it.
    updateHistogram();
    {
        const QSignalBlocker lowerBlocker(thresholdSlider);
        const QSignalBlocker upperBlocker(thresholdMaxSlider);
        thresholdSlider->setValue(automaticThreshold(0, 255));
        thresholdMaxSlider->setValue(0);
    }
    onThresholdValueChanged();
}

void TallomirAdjust::updateHistogram()
{
    const cv::Mat plane = channelPlane(source, currentChannel());
    if (plane.empty())
        return;
    // Indexed by Channel, so the colours must keep the order Gray, Red, Green, Blue.
    static const QColor curveColours[] = {Qt::black, Qt::red, Qt::green, Qt::blue};
    const QColor curveColour = curveColours[static_cast<int>(currentChannel())];
    channelHistogram = histogramOf(plane);
    // The fill colour goes first, because setCurve() already paints with it.
    histogramView->setFillColor(curveColour);
    histogramView->setCurve(channelHistogram.bins.data(), 256, curveColour);
    histogramView->update();
}

bool TallomirAdjust::applyThreshold(int a, int b, int rangeType)
{
    if (source.empty() || source.depth() != CV_8U)
        return false;
    const auto [low, high] = thresholdRange(a, b, rangeType);
    // The qualified name is needed because the member of the same name hides the free function.
    // The call rewrites the whole objectMask, which is where brush strokes and trimming get lost.
    return Tallomir::applyThreshold(source, currentChannel(), low, high, colour, display, objectMask);
}

void TallomirAdjust::showMatrix(const cv::Mat& matrix)
{
    TallomirForm* window = countingWindow();
    if (window && !matrix.empty())
        window->showImage(Image::CvMat2Qimage(matrix, Image::kChannelsBgr));
}

void TallomirAdjust::onThresholdValueChanged()
{
    if (source.empty())
        return;
    const int a = thresholdSlider->value();
    const int b = thresholdMaxSlider->value();
    histogramView->setMarkerValue(lowerKey, a);
    histogramView->setMarkerValue(upperKey, b);
    histogramView->update();
    // The upper slider has no effect on the first two range types: with the sliders at 120 and 30,
    // dark marks [0, 120] and bright [120, 255], while intermediate marks [30, 120].
    if (applyThreshold(a, b, selectionComboBox->currentIndex())) {
        showMatrix(display);
        thresholdShown = true;
    }
}

void TallomirAdjust::onSelectionModeChanged(int index)
{
    // Only the intermediate range has two thresholds, so the upper slider and the region
    // selection, which sets both, are offered for it alone.
    if (index == kDarkArea || index == kBrightArea) {
        thresholdMaxSlider->hide();
        manualSelecButton->setEnabled(false);
    } else if (index == kIntermediateRange) {
        thresholdMaxSlider->show();
        manualSelecButton->setEnabled(true);
    }
    // While no image is set applyThreshold() returns false, so the calls made during construction
    // only adjust the widgets.
    if (applyThreshold(thresholdSlider->value(), thresholdMaxSlider->value(), index)) {
        showMatrix(display);
        thresholdShown = true;
    }
}

// The display always follows the new channel, also when its automatic threshold is the
// value the slider had.
void TallomirAdjust::onChannelCurrentItemChanged(int)
{
    // The histogram must be that of the new channel before automaticThreshold() searches it.
    updateHistogram();
    {
        const QSignalBlocker blocker(thresholdSlider);
        thresholdSlider->setValue(automaticThreshold(0, 255));
    }
    onThresholdValueChanged();
}

void TallomirAdjust::onAutoThreshold()
{
    {
        const QSignalBlocker lowerBlocker(thresholdSlider);
        const QSignalBlocker upperBlocker(thresholdMaxSlider);
        thresholdSlider->setValue(automaticThreshold(0, 255));
        // With the upper slider at 0 an intermediate range becomes [0, t] for the automatic
        // threshold t, the same values a dark area marks.
        thresholdMaxSlider->setValue(0);
    }
    onThresholdValueChanged();
}

void TallomirAdjust::onClearDisplay()
{
    {
        const QSignalBlocker lowerBlocker(thresholdSlider);
        const QSignalBlocker upperBlocker(thresholdMaxSlider);
        // A lower slider at 0 also makes canEditMask() false, so painting, trimming and counting
        // do nothing until it is moved again.
        thresholdSlider->setValue(0);
        thresholdMaxSlider->setValue(0);
    }
    onThresholdValueChanged();
}

void TallomirAdjust::onManualSelecClicked()
{
    if (TallomirForm* window = countingWindow())
        window->graphicsView()->startSelection();
}

void TallomirAdjust::thresholdFromRegion(const QRectF& rectangle)
{
    const cv::Mat plane = channelPlane(source, currentChannel());
    RegionStatistics statistics;
    // A rectangle dragged up or to the left counts as the one it covers.
    const QRectF covered = rectangle.normalized();
    // The conversion drops fractions, so a rectangle less than one pixel wide or high becomes
    // empty and is ignored below.
    const QRect pixels(int(covered.x()), int(covered.y()), int(covered.width()), int(covered.height()));
    if (!regionStatistics(plane, pixels, statistics))
        return;
    // For a region with minimum 100, mean 120 and maximum 150, the upper threshold is searched in
    // bins 120 to 170 and the lower one in 80 to 120. The bins are those of the whole channel; the
    // region only narrows the search.
    const int upper = automaticThreshold(statistics.mean, std::min(statistics.maximum + 20, 255));
    const int lower = automaticThreshold(std::max(statistics.minimum - 20, 0), statistics.mean);
    {
        const QSignalBlocker lowerBlocker(thresholdSlider);
        const QSignalBlocker upperBlocker(thresholdMaxSlider);
        thresholdSlider->setValue(lower);
        thresholdMaxSlider->setValue(upper);
    }
    onThresholdValueChanged();
}

void TallomirAdjust::onDarkChecked(bool)
{
}

// Painting, trimming and counting all ask this first: the present image must have been
// thresholded, and the lower slider must not stand at 0.
bool TallomirAdjust::canEditMask() const
{
    return thresholdShown && thresholdSlider->value() != 0;
}

void TallomirAdjust::onArrowButtonTriggled(bool on)
{
    if (!on)
        return;
    if (TallomirForm* window = countingWindow())
        window->graphicsView()->setBrushMode(false);
    tool = kArrowTool;
}

void TallomirAdjust::takeBrushTool(int brushTool)
{
    if (TallomirForm* window = countingWindow()) {
        window->graphicsView()->setBrushSize(brushSizeSpinBox->value());
        window->graphicsView()->setBrushMode(true);
    }
    // The tool is remembered even without a counting window; paintAt() passes it on to
    // paintFootprint(), which tells brush from eraser by it.
    tool = brushTool;
}

void TallomirAdjust::onEraserButtonTriggled(bool on)
{
    if (on)
        takeBrushTool(kEraserTool);
}

void TallomirAdjust::onBrushButtonTriggled(bool on)
{
    if (on)
        takeBrushTool(kBrushTool);
}

void TallomirAdjust::onBrushSizeSpinBoxValueChanged(int size)
{
    if (TallomirForm* window = countingWindow())
        window->graphicsView()->setBrushSize(size);
    // Size and footprint must change together, because paintFootprint() compares the number of
    // cells with (size + 1) squared: size 20 needs 441 cells.
    brushSize = size;
    footprint = brushFootprint(size);
}

// Paints straight into the picture held by the view and leaves display as it is. The stroke still
// outlasts a trim(), because it is also in objectMask, from which trim() redraws.
void TallomirAdjust::paintAt(const QPointF& point)
{
    TallomirForm* window = countingWindow();
    if (!canEditMask() || !window)
        return;
    QImage& shownImage = window->graphicsView()->editableImage();
    // paintFootprint() writes three bytes per pixel with red first, so no other format will do.
    if (shownImage.format() != QImage::Format_RGB888)
        return;
    shownImage.bits();  // its own pixels, not shared with copies handed out before
    cv::Mat shown = Image::Qimage2CvMat(shownImage);
    // The point is the footprint's top-left corner, and brushSize + 1 is the length of its side.
    if (paintFootprint(footprint, brushSize, point.toPoint(), tool, colour, source, objectMask, shown))
        window->updateViewRect(QRectF(point, QSizeF(brushSize + 1, brushSize + 1)));
}

void TallomirAdjust::trim(bool expand)
{
    if (!canEditMask())
        return;
    trimMask(objectMask, expand);
    // The display is rebuilt from the source because shrinking uncovers pixels that need their own
    // colour back. The clone keeps setTo() below from writing the mask colour into the source.
    if (source.channels() == 1)
        cv::cvtColor(source, display, cv::COLOR_GRAY2BGR);
    else
        display = source.clone();
    display.setTo(cv::Scalar(colour.blue(), colour.green(), colour.red(), 0), objectMask);
    showMatrix(display);
}

void TallomirAdjust::onShrinkButtonClicked()
{
    trim(false);
}

void TallomirAdjust::onExpandButtonClicked()
{
    trim(true);
}

void TallomirAdjust::onFillColorChanged()
{
    const QColor chosen = Gui::getColor(colour, this, tr("Select Fill Color"));
    if (!chosen.isValid())
        return;
    colour = chosen;
    setFillButtonIcon(QSize(32, 22));
    // The new colour is shown by thresholding again, which also sets the mask back to what the
    // sliders select.
    if (applyThreshold(thresholdSlider->value(), thresholdMaxSlider->value(), selectionComboBox->currentIndex())) {
        showMatrix(display);
        thresholdShown = true;
    }
}

void TallomirAdjust::onFastCountButtonClicked()
{
    if (!canEditMask())
        return;
    // The contours are kept in a member, so onUpdateTallomir() can run again with other bounds
    // without searching the mask anew.
    objects = findObjects(objectMask);
    QString quantity;
    if (QSettings* settings = tallomirSettings()) {
        quantity = settings->value(settingsKey("ClassName"), settingsKey("Area")).toString();
        settings->endGroup();
    }
    // A minimum of 1 with a maximum of 0 passes everything from 1 up, since a bound of 0 means
    // none.
    onUpdateTallomir(1, 0, quantity);
}

void TallomirAdjust::onUpdateTallomir(int min, int max, const QString& className)
{
    TallomirForm* window = countingWindow();
    if (!window)
        return;
    TallomirReportData* results = window->reportData();
    // Numbers start at 0 in every call, so records left from the previous count would repeat them.
    results->clearRecords();
    // Without a calibration the ratio 1 leaves the results in pixels. At a ratio of 0.5 an area of
    // 400 pixels becomes 400 * 0.25 = 100.
    const double ratio = YrDbCurrentCalibration() ? YrDbCurrentCalibration()->unitPixelRatio() : 1.0;
    // Into the same buffer every time: a fresh picture of a large image costs more in new
    // pages than the counting itself.
    for (const MeasureRecord& record :
         measureObjects(objects, ratio, {className, min, max}, colour, drawingBase, countPicture))
        results->appendRecord(std::make_unique<MeasureRecord>(record));
    // The records are complete when the signal goes out, but the window gets the new picture only
    // afterwards.
    emit completeCount();
    showMatrix(countPicture);
}

}  // namespace Tallomir

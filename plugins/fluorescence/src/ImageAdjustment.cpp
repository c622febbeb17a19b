/*
 * Edits the tint, shifts and grey levels of the window's current channel. Data runs two ways: a
 * control's signal reaches a slot that changes the image and asks the window to redraw, while
 * onUpdate copies the image's values into the controls with their signals blocked, so that loading
 * a channel does not edit it. The slots fetch the image from the window on each call and keep no
 * pointer, because the window may replace or delete it. The custom colour and hand direction
 * belong to the panel rather than to a channel: the constructor reads them from the settings and
 * the destructor writes them back.
 */
#include "ImageAdjustment.h"

#include <Base/AppConfig.h>
#include <Controls/SpinBoxSlider.h>
#include <Gui/Dialogs.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "FluorescenceWidget.h"
#include "ProbeTable.h"

namespace Fluorescence {

namespace {

// Both keys are read in the constructor and written in the destructor; renaming one loses the
// value a user has saved.
const QString kCustomColourKey = QStringLiteral("CustomPseudoColor");
const QString kHandDirectionKey = QStringLiteral("FluHandMoveDir");

// Hand directions: bit 1 lets a drag change the x shift, bit 2 the y shift.
constexpr int kMoveX = 1;
constexpr int kMoveY = 2;
// Used when the settings hold no direction yet.
constexpr int kDefaultHandDirection = kMoveY;

constexpr int kColourColumnWidth = 50;

// The box is created without a parent; adding it to the panel's layout in setupForm gives it one.
// The style has no selector, so the black text also applies to the widgets inside the box.
QGroupBox* groupBox(const QString& objectName, const QString& title)
{
    auto* box = new QGroupBox(title);
    box->setObjectName(objectName);
    box->setStyleSheet(QStringLiteral("color:black"));
    return box;
}

// The caller hands the new cell to the table, which then owns it.
QTableWidgetItem* colourCell(const QColor& colour)
{
    auto* cell = new QTableWidgetItem;
    cell->setBackground(colour);
    return cell;
}

}  // namespace

ImageAdjustment::ImageAdjustment(FluorescenceWidget* window)
    : QWidget(window)
    , window(window)
    , custom(YrBaseAppConfig()->value(kCustomColourKey, QColor(Qt::white)).value<QColor>())
    , chooseCustomAction(new QAction(tr("Choose custom color"), this))
    , clearCustomAction(new QAction(tr("Clear custom color"), this))
{
    // A stored value that does not convert to a colour gives an invalid QColor. White replaces it
    // so that row 0 has a real colour to paint and to tint with.
    if (!custom.isValid())
        custom = Qt::white;
    // The form must exist before the rest of the constructor runs: the table is filled, the combo
    // box is searched and the reset buttons are looked up by object name.
    setupForm();
    fillDyeTable();
    const int direction = YrBaseAppConfig()->value(kHandDirectionKey, kDefaultHandDirection).toInt();
    // findData returns -1 for a stored number that matches no entry, and the choice then falls
    // back to Vertical. For example, 3 selects Arbitrary (1 | 2), while 0 or 7 selects Vertical.
    const int directionIndex = handDirectComboBox->findData(direction);
    handDirectComboBox->setCurrentIndex(directionIndex >= 0 ? directionIndex : handDirectComboBox->findData(kMoveY));

    connect(inputMinSlider, &Controls::SpinBoxSlider::valueChanged, this, &ImageAdjustment::onInputMinChanged);
    connect(inputMaxSlider, &Controls::SpinBoxSlider::valueChanged, this, &ImageAdjustment::onInputMaxChanged);
    connect(xShiftSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &ImageAdjustment::onXShiftValueChanged);
    connect(yShiftSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &ImageAdjustment::onYShiftValueChanged);
    connect(findChild<QPushButton*>(QStringLiteral("resetXButton")), &QPushButton::clicked, this,
            &ImageAdjustment::onResetXShift);
    connect(findChild<QPushButton*>(QStringLiteral("resetYButton")), &QPushButton::clicked, this,
            &ImageAdjustment::onResetYShift);
    connect(findChild<QPushButton*>(QStringLiteral("resetColorButton")), &QPushButton::clicked, this,
            &ImageAdjustment::onResetColor);
    // Reacts to a changed selection, not to a click, so clicking the row that is already selected
    // does not apply its tint again.
    connect(dyeTableWidget, &QTableWidget::itemSelectionChanged, this, &ImageAdjustment::onDyeItemChanged);
    connect(dyeTableWidget, &QWidget::customContextMenuRequested, this, &ImageAdjustment::onDyeTableContextMenu);
    connect(chooseCustomAction, &QAction::triggered, this, &ImageAdjustment::onSelectCusColor);
    connect(clearCustomAction, &QAction::triggered, this, &ImageAdjustment::onClearCusColor);
    // The button goes straight to the window, which handles the dragging; the resulting offsets
    // come back through setShift.
    connect(handToolButton, &QToolButton::clicked, window, &FluorescenceWidget::onMoveLayer);
}

ImageAdjustment::~ImageAdjustment()
{
    // The child widgets are deleted later, by the QWidget base destructor, so the combo box can
    // still be read here.
    YrBaseAppConfig()->setValue(kCustomColourKey, custom);
    YrBaseAppConfig()->setValue(kHandDirectionKey, handDirectComboBox->currentData());
}

void ImageAdjustment::setupForm()
{
    setObjectName(QStringLiteral("ImageAdjustment"));
    setWindowTitle(tr("Image Adjustment"));
    setMaximumWidth(280);

    QGroupBox* stretch = groupBox(QStringLiteral("groupBox_3"), tr("Gray Stretch"));
    inputMinSlider = new Controls::SpinBoxSlider;
    inputMinSlider->setObjectName(QStringLiteral("inputMinSlider"));
    inputMaxSlider = new Controls::SpinBoxSlider;
    inputMaxSlider->setObjectName(QStringLiteral("inputMaxSlider"));
    auto* stretchLayout = new QGridLayout(stretch);
    stretchLayout->addWidget(new QLabel(tr("Input Min")), 0, 0);
    stretchLayout->addWidget(inputMinSlider, 0, 1);
    stretchLayout->addWidget(new QLabel(tr("Input Max")), 1, 0);
    stretchLayout->addWidget(inputMaxSlider, 1, 1);
    // A provisional limit; onUpdate sets the real one from the channel's highest level.
    for (Controls::SpinBoxSlider* slider : {inputMinSlider, inputMaxSlider})
        slider->setMaximum(255);

    QGroupBox* shift = groupBox(QStringLiteral("groupBox"), tr("Shift"));
    auto* shiftLayout = new QGridLayout(shift);
    // Each row holds the address of the member pointer, so the loop can create the spin box and
    // store it in xShiftSpinBox or yShiftSpinBox. The object names are what the constructor's
    // findChild calls look for.
    const struct {
        QSpinBox** box;
        const char* boxName;
        const char* buttonName;
        QString label;
    } shiftRows[] = {{&xShiftSpinBox, "xShiftSpinBox", "resetXButton", tr("horizontal:")},
                     {&yShiftSpinBox, "yShiftSpinBox", "resetYButton", tr("vertical:")}};
    int row = 0;
    for (const auto& shiftRow : shiftRows) {
        *shiftRow.box = new QSpinBox;
        (*shiftRow.box)->setObjectName(QLatin1String(shiftRow.boxName));
        auto* reset = new QPushButton(tr("Reset"));
        reset->setObjectName(QLatin1String(shiftRow.buttonName));
        reset->setMaximumWidth(50);
        shiftLayout->addWidget(new QLabel(shiftRow.label), row, 0);
        shiftLayout->addWidget(*shiftRow.box, row, 1);
        shiftLayout->addWidget(new QLabel(QStringLiteral("px")), row, 2);
        shiftLayout->addWidget(reset, row, 3);
        ++row;
    }
    handToolButton = new QToolButton;
    handToolButton->setObjectName(QStringLiteral("handToolButton"));
    handToolButton->setIcon(QIcon(QStringLiteral(":/res/img/SetScrollMode.png")));
    handToolButton->setIconSize(QSize(25, 25));
    handToolButton->setCheckable(true);
    // The item data carries the direction bits. setShift and the settings use this data rather
    // than the index or the translated text, so entries can be reordered freely.
    handDirectComboBox = new QComboBox;
    handDirectComboBox->setObjectName(QStringLiteral("handDirectComboBox"));
    handDirectComboBox->addItem(tr("Horizontal"), kMoveX);
    handDirectComboBox->addItem(tr("Vertical"), kMoveY);
    handDirectComboBox->addItem(tr("Arbitrary"), kMoveX | kMoveY);
    // After the loop row is 2, which puts the hand tool below the two shift rows; its combo box
    // spans the columns of the "px" label and the reset button.
    shiftLayout->addWidget(new QLabel(tr("hand tool:")), row, 0);
    shiftLayout->addWidget(handToolButton, row, 1);
    shiftLayout->addWidget(handDirectComboBox, row, 2, 1, 2);

    QGroupBox* colour = groupBox(QStringLiteral("groupBox_2"), tr("Pseudo Color"));
    dyeTableWidget = new QTableWidget(0, 3);
    dyeTableWidget->setObjectName(QStringLiteral("dyeTableWidget"));
    dyeTableWidget->setHorizontalHeaderLabels({tr("Probe"), tr("Ex"), tr("Em")});
    dyeTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dyeTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    dyeTableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    dyeTableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    dyeTableWidget->setColumnWidth(1, kColourColumnWidth);
    dyeTableWidget->setColumnWidth(2, kColourColumnWidth);
    auto* resetColour = new QPushButton(tr("Reset"));
    resetColour->setObjectName(QStringLiteral("resetColorButton"));
    resetColour->setMaximumWidth(90);
    auto* colourLayout = new QVBoxLayout(colour);
    colourLayout->addWidget(dyeTableWidget);
    colourLayout->addWidget(resetColour, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stretch);
    layout->addWidget(shift);
    layout->addWidget(colour, 1);
}

void ImageAdjustment::fillDyeTable()
{
    // One row more than there are probes: row 0 is the custom colour, so the probe at index 62
    // lands in row 63.
    dyeTableWidget->setRowCount(kProbeCount + 1);
    dyeTableWidget->setItem(0, 0, new QTableWidgetItem(tr("Custom color")));
    paintCustomRow();
    int row = 1;
    for (const Probe& probe : probeTable()) {
        dyeTableWidget->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(probe.name)));
        // This QColor constructor ignores the alpha byte, so a 0xRRGGBB value gives an opaque
        // colour although its top byte is zero.
        dyeTableWidget->setItem(row, 1, colourCell(QColor(QRgb(probe.excitation))));
        dyeTableWidget->setItem(row, 2, colourCell(QColor(QRgb(probe.emission))));
        ++row;
    }
}

// Must be called after each change of the custom colour. setItem deletes the cell it replaces, so
// repeated calls do not pile up items.
void ImageAdjustment::paintCustomRow()
{
    dyeTableWidget->setItem(0, 1, colourCell(custom));
    dyeTableWidget->setItem(0, 2, colourCell(custom));
}

void ImageAdjustment::onInputMinChanged(int level)
{
    if (FluorescenceImage* image = window->currentImage()) {
        image->setInputMin(level);
        window->refreshCurrent();
    }
}

void ImageAdjustment::onInputMaxChanged(int level)
{
    if (FluorescenceImage* image = window->currentImage()) {
        image->setInputMax(level);
        window->refreshCurrent();
    }
}

void ImageAdjustment::onXShiftValueChanged(int pixels)
{
    if (FluorescenceImage* image = window->currentImage()) {
        image->setXShift(pixels);
        window->refreshCurrent();
    }
}

void ImageAdjustment::onYShiftValueChanged(int pixels)
{
    if (FluorescenceImage* image = window->currentImage()) {
        image->setYShift(pixels);
        window->refreshCurrent();
    }
}

void ImageAdjustment::onResetXShift()
{
    if (FluorescenceImage* image = window->currentImage()) {
        image->resetXShift();
        window->refreshCurrent();
    }
}

void ImageAdjustment::onResetYShift()
{
    if (FluorescenceImage* image = window->currentImage()) {
        image->resetYShift();
        window->refreshCurrent();
    }
}

// Takes the row from the current cell, not from the selection. Without a current cell the row is
// -1, for which tintOfRow gives an invalid colour, and the channel keeps the tint it has.
void ImageAdjustment::onDyeItemChanged()
{
    FluorescenceImage* image = window->currentImage();
    const QColor colour = tintOfRow(dyeTableWidget->currentRow(), custom);
    if (!image || !colour.isValid())
        return;
    image->setColor(colour);
    window->refreshCurrent();
}

void ImageAdjustment::onResetColor()
{
    FluorescenceImage* image = window->currentImage();
    if (!image)
        return;
    {
        // clearSelection would otherwise emit itemSelectionChanged while the old row is still
        // current, and onDyeItemChanged would tint and redraw the channel once more just before
        // the tint is removed.
        const QSignalBlocker blocker(dyeTableWidget);
        dyeTableWidget->clearSelection();
        // Clearing the selection leaves the current cell in place, so it is unset separately;
        // otherwise currentRow would still name the old probe.
        dyeTableWidget->setCurrentCell(-1, -1);
    }
    image->clearColor();
    window->refreshCurrent();
}

// The menu depends on the current row, not on the row under the pointer: only the custom colour in
// row 0 can be edited.
void ImageAdjustment::onDyeTableContextMenu(const QPoint& position)
{
    if (dyeTableWidget->currentRow() != 0)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("customColourMenu"));
    // popup returns at once, so the menu has to delete itself when it closes. Its two actions are
    // owned by the panel and survive for the next menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(chooseCustomAction);
    menu->addAction(clearCustomAction);
    // The requested position is relative to the table's viewport, not to its outer frame, hence
    // the mapping through the viewport.
    menu->popup(dyeTableWidget->viewport()->mapToGlobal(position));
}

void ImageAdjustment::onSelectCusColor()
{
    // Checked again because the menu does not block: the current row can have changed since it was
    // opened.
    if (dyeTableWidget->currentRow() != 0)
        return;
    const QColor chosen = Gui::getColor(custom, this, tr("Select Pseudo Color"));
    if (!chosen.isValid())
        return;
    custom = chosen;
    paintCustomRow();
    // Row 0 is already selected, so repainting it emits no selection change; the new colour has to
    // be given to the channel here.
    if (FluorescenceImage* image = window->currentImage()) {
        image->setColor(custom);
        window->refreshCurrent();
    }
}

// Resets the stored colour to white but removes the channel's tint instead of tinting it white.
// Row 0 stays current, so its menu can be opened again.
void ImageAdjustment::onClearCusColor()
{
    if (dyeTableWidget->currentRow() != 0)
        return;
    custom = Qt::white;
    paintCustomRow();
    if (FluorescenceImage* image = window->currentImage()) {
        image->clearColor();
        window->refreshCurrent();
    }
}

// Only moves the spin boxes; their valueChanged signals carry the new shift to the image through
// onXShiftValueChanged and onYShiftValueChanged. Each axis is tested by itself, and a value
// outside its range is dropped, not clamped: on a channel 12 pixels wide, a drag to (13, -2) with
// both axes allowed leaves x alone and sets y to -2.
void ImageAdjustment::setShift(int x, int y)
{
    const int direction = handDirectComboBox->currentData().toInt();
    if ((direction & kMoveX) && x >= xShiftSpinBox->minimum() && x <= xShiftSpinBox->maximum())
        xShiftSpinBox->setValue(x);
    if ((direction & kMoveY) && y >= yShiftSpinBox->minimum() && y <= yShiftSpinBox->maximum())
        yShiftSpinBox->setValue(y);
}

void ImageAdjustment::onUpdate()
{
    FluorescenceImage* image = window->currentImage();
    if (!image)
        return;
    // Without the blockers, filling the controls would run the edit slots. Clamping the previous
    // channel's shift to a smaller range, for instance, would write that shift into the channel
    // being shown.
    const QSignalBlocker tableBlocker(dyeTableWidget);
    const QSignalBlocker minBlocker(inputMinSlider);
    const QSignalBlocker maxBlocker(inputMaxSlider);
    const QSignalBlocker xBlocker(xShiftSpinBox);
    const QSignalBlocker yBlocker(yShiftSpinBox);
    const bool usable = image->isValid();
    dyeTableWidget->setEnabled(usable);
    xShiftSpinBox->setEnabled(usable);
    yShiftSpinBox->setEnabled(usable);
    inputMinSlider->setEnabled(usable && image->isStretchable());
    inputMaxSlider->setEnabled(usable && image->isStretchable());
    // An invalid image leaves its controls disabled and their old values in place.
    if (!usable)
        return;
    // The channel's tint is not looked up in the table; it stays in the image even though no row
    // is marked.
    dyeTableWidget->clearSelection();
    dyeTableWidget->setCurrentCell(-1, -1);
    const cv::Mat display = image->matrix();
    // The range is set before the value, because a spin box clamps to the range it has at that
    // moment. Going from a 12-pixel-wide channel to a wide one, a shift of 40 would otherwise be
    // cut to 12.
    xShiftSpinBox->setRange(-display.cols, display.cols);
    xShiftSpinBox->setValue(image->xShift());
    yShiftSpinBox->setRange(-display.rows, display.rows);
    yShiftSpinBox->setValue(image->yShift());
    if (image->isStretchable()) {
        // The maxima come first for the same reason: after an 8-bit channel the sliders still end
        // at 255, too low for a 16-bit channel's levels of up to 65535.
        inputMinSlider->setMaximum(image->maxLevel());
        inputMaxSlider->setMaximum(image->maxLevel());
        inputMinSlider->setValue(image->inputMin());
        inputMaxSlider->setValue(image->inputMax());
    }
}

}  // namespace Fluorescence

#include "DShowSettingWidget.h"

#include <QGridLayout>
#include <QIcon>
#include <QSignalBlocker>
#include <algorithm>

#include <Gui/Action.h>
#include <Gui/HistogramWidget.h>

#include "CameraSettings.h"
#include "EnhancementControls.h"
#include "ProfileCommands.h"
#include "StreamCameraDevice.h"
#include "ui_DShowSettingWidget.h"

namespace CameraDevice {

class DShowSettingWidgetPrivate {
public:
    Ui::DShowSettingWidget ui;
    Gui::HistogramWidget* histogramWidget = nullptr;
    StreamCameraDevice* device = nullptr;
};

DShowSettingWidget::DShowSettingWidget(StreamCameraDevice* device, QWidget* parent)
    : Controls::TaskPanel(parent)
    , d(std::make_unique<DShowSettingWidgetPrivate>())
{
    d->device = device;
    Ui::DShowSettingWidget& ui = d->ui;
    ui.setupUi(this);
    for (QWidget* page : {ui.histogramPage, ui.settingsPage, ui.enhancementPage})
        addTask(page, QString());

    d->histogramWidget = new Gui::HistogramWidget(this);
    d->histogramWidget->setContentsMargins(5, 5, 5, 5);
    auto* histogramLayout = new QGridLayout(ui.histogramPage);
    histogramLayout->addWidget(d->histogramWidget);

    removeTask(indexOf(ui.histogramPage));
    ui.histogramPage->setParent(this);
    ui.histogramPage->hide();
    setTaskTitle(indexOf(ui.settingsPage), tr("Settings"));
    setTaskTitle(indexOf(ui.enhancementPage), tr("Enhancement"));
    setTaskState(indexOf(ui.settingsPage), true);
    setTaskState(indexOf(ui.enhancementPage), true);

    connectControls();
    setDefaultActions();
    {
        const QSignalBlocker blocker(ui.denoiseMethodComboBox);
        ui.denoiseMethodComboBox->addItem(QIcon(), tr("Median blur"), 0);
        ui.denoiseMethodComboBox->addItem(QIcon(), tr("Gaussian blur"), 1);
        ui.denoiseMethodComboBox->addItem(QIcon(), tr("Bilateral blur"), 2);
    }
    loadSettings(d->device->currentSettings());
}

DShowSettingWidget::~DShowSettingWidget() = default;

void DShowSettingWidget::connectControls()
{
    Ui::DShowSettingWidget& ui = d->ui;
    using Self = DShowSettingWidget;
    const auto doubleChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(ui.actionStopCamera, &QAction::triggered, this, &Self::onStopCamera);
    connect(ui.imageTypeComboBox, indexChanged, this, &Self::onImageTypeChanged);
    connect(ui.denoiseGroupBox, &QGroupBox::clicked, this, &Self::onDenoiseChecked);
    connect(ui.denoiseMethodComboBox, indexChanged, this, &Self::onDenoiseMethodChanged);
    connect(ui.usmSharpenGroupBox, &QGroupBox::clicked, this, &Self::onUsmSharpenCheckBoxChanged);
    connect(ui.usmRadiusDoubleSpinBox, doubleChanged, this, &Self::onUsmRadiusDoubleSpinBoxChanged);
    connect(ui.usmAmountDoubleSpinBox, doubleChanged, this, &Self::onUsmAmountDoubleSpinBoxChanged);
    connect(ui.usmRadiusHorizontalSlider, &QSlider::valueChanged, this, &Self::onUsmRadiusSliderChanged);
    connect(ui.usmAmountHorizontalSlider, &QSlider::valueChanged, this, &Self::onUsmAmountSliderChanged);
    connect(ui.usmThresholdHorizontalSlider, &QSlider::valueChanged, this, &Self::onUsmThresholdSliderChanged);
    connect(ui.lensDistortGroupBox, &QGroupBox::clicked, this, &Self::onLensDistortCheckBoxChanged);
    connect(ui.lensBrightenDoubleSpinBox, doubleChanged, this, &Self::onLensBrightenDoubleSpinBoxChanged);
    connect(ui.lensBrightenHorizontalSlider, &QSlider::valueChanged, this, &Self::onLensBrightenSliderChanged);
    connect(ui.lensParam1DoubleSpinBox, doubleChanged, this, &Self::onLensParam1DoubleSpinBoxChanged);
    connect(ui.lensParam1HorizontalSlider, &QSlider::valueChanged, this, &Self::onLensParam1SliderChanged);
    connect(ui.lensParam2DoubleSpinBox, doubleChanged, this, &Self::onLensParam2DoubleSpinBoxChanged);
    connect(ui.lensParam2HorizontalSlider, &QSlider::valueChanged, this, &Self::onLensParam2SliderChanged);
}

void DShowSettingWidget::setDefaultActions()
{
    Ui::DShowSettingWidget& ui = d->ui;
    const struct {
        QToolButton* button;
        const char* command;
    } buttons[] = {{ui.cameraSettingToolButton, "CameraSetting"},
                   {ui.cameraResolutionToolButton, "CameraResolutionSetting"},
                   {ui.recordCameraToolButton, "RecordVideo"},
                   {ui.snapToolButton, "Snap"}};
    for (const auto& entry : buttons) {
        if (QAction* action = YrGuiGetAction(QString::fromLatin1(entry.command)))
            entry.button->setDefaultAction(action);
    }
    ui.stopCameraToolButton->setDefaultAction(ui.actionStopCamera);
}

void DShowSettingWidget::onStopCamera(bool checked)
{
    stopOrRestartCapture(*d->device, d->device->cameraName(), *d->ui.actionStopCamera,
                         QStringLiteral(":/directshow/res/img"), checked);
}

void DShowSettingWidget::onRestartCamera(bool) {}

void DShowSettingWidget::updateHistogramWidget(const QImage& image)
{
    if (d->histogramWidget)
        d->histogramWidget->updateData(image);
}

void DShowSettingWidget::saveCurrentSettings()
{
    CameraSettings profile = d->device->currentSettings();
    collectSettings(profile);
    d->device->setSettings(profile);
}

void DShowSettingWidget::onImageTypeChanged(int)
{
    saveCurrentSettings();
}

void DShowSettingWidget::onDenoiseChecked(bool)
{
    saveCurrentSettings();
}

void DShowSettingWidget::onDenoiseMethodChanged(int)
{
    saveCurrentSettings();
}

void DShowSettingWidget::onUsmSharpenCheckBoxChanged(bool)
{
    saveCurrentSettings();
}

void DShowSettingWidget::onUsmRadiusDoubleSpinBoxChanged(double value)
{
    followSpinBox(d->ui.usmRadiusHorizontalSlider, value);
    saveCurrentSettings();
}

void DShowSettingWidget::onUsmAmountDoubleSpinBoxChanged(double value)
{
    followSpinBox(d->ui.usmAmountHorizontalSlider, value);
    saveCurrentSettings();
}

void DShowSettingWidget::onUsmRadiusSliderChanged(int value)
{
    followSlider(d->ui.usmRadiusDoubleSpinBox, value);
    saveCurrentSettings();
}

void DShowSettingWidget::onUsmAmountSliderChanged(int value)
{
    followSlider(d->ui.usmAmountDoubleSpinBox, value);
    saveCurrentSettings();
}

void DShowSettingWidget::onUsmThresholdSliderChanged(int)
{
    saveCurrentSettings();
}

void DShowSettingWidget::onLensDistortCheckBoxChanged(bool)
{
    saveCurrentSettings();
}

void DShowSettingWidget::onLensBrightenDoubleSpinBoxChanged(double value)
{
    followSpinBox(d->ui.lensBrightenHorizontalSlider, value);
    saveCurrentSettings();
}

void DShowSettingWidget::onLensBrightenSliderChanged(int value)
{
    followSlider(d->ui.lensBrightenDoubleSpinBox, value);
    saveCurrentSettings();
}

void DShowSettingWidget::onLensParam1DoubleSpinBoxChanged(double value)
{
    followSpinBox(d->ui.lensParam1HorizontalSlider, value);
    saveCurrentSettings();
}

void DShowSettingWidget::onLensParam1SliderChanged(int value)
{
    followSlider(d->ui.lensParam1DoubleSpinBox, value);
    saveCurrentSettings();
}

void DShowSettingWidget::onLensParam2DoubleSpinBoxChanged(double value)
{
    followSpinBox(d->ui.lensParam2HorizontalSlider, value);
    saveCurrentSettings();
}

void DShowSettingWidget::onLensParam2SliderChanged(int value)
{
    followSlider(d->ui.lensParam2DoubleSpinBox, value);
    saveCurrentSettings();
}

void DShowSettingWidget::collectSettings(CameraSettings& profile) const
{
    const Ui::DShowSettingWidget& ui = d->ui;
    profile.ImageType = ui.imageTypeComboBox->currentText();
    EnhancementControls::of(ui).collect(profile);
}

void DShowSettingWidget::loadSettings(const CameraSettings& profile)
{
    Ui::DShowSettingWidget& ui = d->ui;
    {
        const QSignalBlocker blocker(ui.imageTypeComboBox);
        // A type the combo does not offer shows (and is saved as) its first type, never as none.
        ui.imageTypeComboBox->setCurrentIndex(std::max(0, ui.imageTypeComboBox->findText(profile.ImageType)));
    }
    EnhancementControls::of(ui).show(profile);
}

}  // namespace CameraDevice

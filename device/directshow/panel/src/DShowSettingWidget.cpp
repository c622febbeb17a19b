/*
 * Binds the generated form of the stream camera's panel to the device's current profile. The
 * constructor builds the pages, connects the controls, fills the denoise list and then loads the
 * profile, in that order. A save runs the other way: it takes a copy of the profile, overwrites
 * the fields the panel shows and hands the copy back to the device. Enhancement controls go
 * through EnhancementControls in both directions, and the image type is handled here.
 */
#include "DShowSettingWidget.h"

#include <QGridLayout>
#include <QIcon>
#include <QSignalBlocker>
#include <algorithm>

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
    // Not owned, and must not be null: the constructor already reads the current profile through
    // it.
    StreamCameraDevice* device = nullptr;
};

DShowSettingWidget::DShowSettingWidget(StreamCameraDevice* device, QWidget* parent)
    : SettingsPanel(parent)
    , d(std::make_unique<DShowSettingWidgetPrivate>())
{
    d->device = device;
    Ui::DShowSettingWidget& ui = d->ui;
    ui.setupUi(this);
    d->histogramWidget = new Gui::HistogramWidget(this);
    d->histogramWidget->setContentsMargins(5, 5, 5, 5);
    // A layout built with the page as its parent installs itself there, and addWidget moves the
    // histogram from the panel to that page.
    auto* histogramLayout = new QGridLayout(ui.histogramPage);
    histogramLayout->addWidget(d->histogramWidget);
    arrangePages({ui.histogramPage, ui.settingsPage, ui.enhancementPage}, {ui.histogramPage},
                 {{ui.settingsPage, tr("Settings")}, {ui.enhancementPage, tr("Enhancement")}});

    connectControls();
    useHostCommands({{ui.cameraSettingToolButton, "CameraSetting"},
                     {ui.cameraResolutionToolButton, "CameraResolutionSetting"},
                     {ui.recordCameraToolButton, "RecordVideo"},
                     {ui.snapToolButton, "Snap"}});
    ui.stopCameraToolButton->setDefaultAction(ui.actionStopCamera);
    {
        // The first item added to an empty combo box moves its index from -1 to 0 and signals it.
        // The controls are already connected here, so unblocked that could pass for a user's
        // choice before the profile is loaded.
        const QSignalBlocker blocker(ui.denoiseMethodComboBox);
        ui.denoiseMethodComboBox->addItem(QIcon(), tr("Median blur"), 0);
        ui.denoiseMethodComboBox->addItem(QIcon(), tr("Gaussian blur"), 1);
        ui.denoiseMethodComboBox->addItem(QIcon(), tr("Bilateral blur"), 2);
    }
    // Comes last, as the lists must be filled before a stored choice can be selected in them.
    loadSettings(d->device->currentSettings());
}

// Defined here because unique_ptr needs the complete private class to delete it.
DShowSettingWidget::~DShowSettingWidget() = default;

void DShowSettingWidget::connectControls()
{
    Ui::DShowSettingWidget& ui = d->ui;
    connect(ui.actionStopCamera, &QAction::triggered, this, &DShowSettingWidget::onStopCamera);
    connect(ui.imageTypeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DShowSettingWidget::onImageTypeChanged);
    connectEnhancement(EnhancementControls::of(ui));
}

void DShowSettingWidget::onStopCamera(bool checked)
{
    stopOrRestartCapture(*d->device, d->device->cameraName(), *d->ui.actionStopCamera,
                         QStringLiteral(":/directshow/res/img"), checked);
}

void DShowSettingWidget::updateHistogramWidget(const QImage& image)
{
    if (d->histogramWidget)
        d->histogramWidget->updateData(image);
}

void DShowSettingWidget::saveCurrentSettings()
{
    // Starting from the current profile keeps the values of fields that have no control on this
    // panel.
    CameraSettings profile = d->device->currentSettings();
    collectSettings(profile);
    d->device->setSettings(profile);
}

void DShowSettingWidget::storeControls()
{
    saveCurrentSettings();
}

void DShowSettingWidget::collectSettings(CameraSettings& profile) const
{
    const Ui::DShowSettingWidget& ui = d->ui;
    // The type is stored as the text shown, which loadSettings looks up again with findText.
    profile.ImageType = ui.imageTypeComboBox->currentText();
    EnhancementControls::of(ui).collect(profile);
}

void DShowSettingWidget::loadSettings(const CameraSettings& profile)
{
    Ui::DShowSettingWidget& ui = d->ui;
    {
        // Without the blocker, showing a profile would run onImageTypeChanged as if the user had
        // picked a type.
        const QSignalBlocker blocker(ui.imageTypeComboBox);
        // A type the combo does not offer shows (and is saved as) its first type, never as none.
        ui.imageTypeComboBox->setCurrentIndex(std::max(0, ui.imageTypeComboBox->findText(profile.ImageType)));
    }
    EnhancementControls::of(ui).show(profile);
}

}  // namespace CameraDevice

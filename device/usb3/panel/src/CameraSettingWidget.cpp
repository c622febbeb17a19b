/*
 * Builds the settings panel and supplies the small helpers that the panel's other methods share.
 * The constructor stores the device pointer and fills in the form, then titles the task pages and
 * ties the tool buttons to actions. From then on the slots reach the camera through cameraId() and
 * the profile store through d->settings, which stays null until setSettingsName() creates the
 * store.
 */
#include "CameraSettingWidget.h"

#include <Gui/Action.h>

#include "CameraSettingWidgetPrivate.h"
#include "FastlinkDevice.h"
#include "LibraryValues.h"
#include "ProfileCommands.h"

namespace CameraDevice {

CameraSettingWidget::CameraSettingWidget(FastlinkDevice* device, QWidget* parent)
    : Controls::TaskPanel(parent), d(std::make_unique<CameraSettingWidgetPrivate>())
{
    d->device = device;
    Ui::CameraSettingWidget& ui = d->ui;
    ui.setupUi(this);
    // The exposure slider counts units of 100 ns over a range of seconds: Page Up and Page
    // Down move it by a millisecond, so that the keys change the picture visibly.
    ui.etScrollBar->setPageStep(static_cast<int>(LibraryValues::kExposureUnitsPerMs));

    // Pages are found with indexOf(), so the titles stay right if the form's page order changes.
    const std::pair<QWidget*, QString> pages[] = {
        {ui.cameraControlPage, tr("Camera Control")}, {ui.resolutionPage, tr("Resolution")},
        {ui.exposurePage, tr("Exposure")},            {ui.colorPage, tr("Color")},
        {ui.enhancementPage, tr("Enhancement")},      {ui.otherPage, tr("Other")}};
    for (const auto& [page, title] : pages) {
        setTaskTitle(indexOf(page), title);
        setTaskState(indexOf(page), true);
    }

    connect(ui.actionStopCamera, &QAction::triggered, this, &CameraSettingWidget::onStopCamera);
    const std::pair<QToolButton*, const char*> hostActions[] = {
        {ui.recordCameraToolButton, "RecordVideo"}, {ui.snapToolButton, "Snap"}, {ui.multiSnapToolButton, "MultiSnap"}};
    for (const auto& [button, command] : hostActions) {
        // A command the host does not know yields null, and its button then keeps no default
        // action.
        if (QAction* action = YrGuiGetAction(QString::fromLatin1(command)))
            button->setDefaultAction(action);
    }
    ui.stopCameraToolButton->setDefaultAction(ui.actionStopCamera);
}

// Defined here because the unique_ptr needs the complete private class to delete it.
CameraSettingWidget::~CameraSettingWidget() = default;

CameraSettingsManager* CameraSettingWidget::settingsManager() const
{
    return d->settings;
}

// Asked from the device at each call, so no stale id is kept.
int CameraSettingWidget::cameraId() const
{
    return d->device->currentCameraId();
}

// Manual gain and exposure time exclude the automatic target: one group is enabled exactly when
// the other is disabled.
void CameraSettingWidget::enableExposureControls(bool automatic)
{
    Ui::CameraSettingWidget& ui = d->ui;
    for (QWidget* manual : {static_cast<QWidget*>(ui.agDoubleSpinBox), static_cast<QWidget*>(ui.agScrollBar),
                            static_cast<QWidget*>(ui.etScrollBar), static_cast<QWidget*>(ui.etDoubleSpinBox)})
        manual->setEnabled(!automatic);
    ui.aeTargetScrollBar->setEnabled(automatic);
    ui.aeTargetSpinBox->setEnabled(automatic);
}

void CameraSettingWidget::enableWhiteBalanceButtons(bool automatic)
{
    for (QPushButton* button : {d->ui.oneShotWBBtn, d->ui.mwbBtn, d->ui.colorDefaultBtn})
        button->setEnabled(!automatic);
}

void CameraSettingWidget::onStopCamera(bool stop)
{
    stopOrRestartCapture(*d->device, d->device->cameraName(), *d->ui.actionStopCamera, QStringLiteral(":/usb3/res/img"),
                         stop);
}

}  // namespace CameraDevice

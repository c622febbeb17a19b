// The panel's pages, its profile store, and moving profiles between the store, the controls
// and the camera.

#include "IndCameraDeviceWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include <yrgige/YRGigE_WP.h>

#include "CameraSettingsManager.h"
#include "EnhancementControls.h"
#include "GigeSettings.h"
#include "IndCameraDevice.h"
#include "Quietly.h"
#include "ui_IndCameraDeviceWidget.h"

namespace CameraDevice {

namespace {

// Folds the two flips into the one number YR_SetImageMirror takes: 0 for none, 1 for horizontal, 2
// for vertical, 3 for both. Both is tested first, since either single test would also match it.
int mirrorMode(bool horizontal, bool vertical)
{
    return horizontal && vertical ? 3 : vertical ? 2 : horizontal ? 1 : 0;
}

// The list opens wide enough for its longest entry, however little of the row its field gets.
void fitListToItems(QComboBox& list)
{
    QAbstractItemView* view = list.view();
    // The column hint measures the entries alone, so the frame on both sides and the scroll bar's
    // width are added; without them the longest entry could be cut off.
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                          view->verticalScrollBar()->sizeHint().width());
}

}  // namespace

IndCameraDeviceWidget::IndCameraDeviceWidget(IndCameraDevice* owner, QWidget* parent)
    : SettingsPanel(parent), form(std::make_unique<Ui::IndCameraDeviceWidget>()), device(owner)
{
    Ui::IndCameraDeviceWidget& ui = *form;
    ui.setupUi(this);
    // The histogram, black-level and enhancement pages stay out of sight.
    arrangePages({ui.histogramPage, ui.settingsPage, ui.basicPage, ui.exposurePage, ui.colorPage, ui.blackLevelPage,
                  ui.enhancementPage},
                 {ui.histogramPage, ui.blackLevelPage, ui.enhancementPage},
                 {{ui.settingsPage, tr("Settings")},
                  {ui.basicPage, tr("Basic")},
                  {ui.exposurePage, tr("Exposure")},
                  {ui.colorPage, tr("Color")}});
    connectControls();
    useHostCommands({{ui.recordCameraToolButton, "RecordVideo"}, {ui.snapToolButton, "Snap"}});
    // The button takes its look from the action and triggers it when clicked, which is why
    // connectControls connects the action and not the button.
    ui.stopCameraToolButton->setDefaultAction(ui.actionStopCamera);
    ui.MWBButton->setEnabled(false);
    // Read before limitGainControls narrows the sliders, so that a camera with a wider range can
    // get the form's full range back later.
    formGainRange = {ui.GlobalSpinBoxSlider->minimum(), ui.GlobalSpinBoxSlider->maximum()};
}

IndCameraDeviceWidget::~IndCameraDeviceWidget() = default;

// Check boxes and buttons are connected through clicked, which setChecked does not emit. Combo
// boxes, sliders and spin boxes report value changes whoever made them, so code that fills them
// must silence them, or its own values would come back as the user's.
void IndCameraDeviceWidget::connectControls()
{
    Ui::IndCameraDeviceWidget& ui = *form;
    using Self = IndCameraDeviceWidget;
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    const auto doubleChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(ui.actionStopCamera, &QAction::triggered, this, &Self::onStopCamera);
    connect(ui.imageTypeComboBox, indexChanged, this, &Self::onImageTypeChanged);
    connect(ui.configCombo, indexChanged, this, &Self::onCameraSettingsChanged);
    connect(ui.addBtn, &QPushButton::clicked, this, &Self::onAddSettings);
    connect(ui.removeBtn, &QPushButton::clicked, this, &Self::onRemoveSettings);
    connect(ui.defaultBtn, &QPushButton::clicked, this, &Self::onDefaultSettings);
    connect(ui.previewModeComboBox, indexChanged, this, &Self::onPreviewMode);
    connect(ui.captureModeComboBox, indexChanged, this, &Self::onCaptureMode);
    connect(ui.aeCheckBox, &QCheckBox::clicked, this, &Self::onAutoExposure);
    connect(ui.etDoubleSpinBox, doubleChanged, this, &Self::onEtDoubleSpinChanged);
    connect(ui.etSlider, &QSlider::valueChanged, this, &Self::onEtSliderChanged);
    connect(ui.AWBButton, &QPushButton::clicked, this, &Self::onAWB);
    connect(ui.GlobalSpinBoxSlider, &Controls::SpinBoxSlider::valueChanged, this, &Self::onGlobalSliderChanged);
    connect(ui.RedSpinBoxSlider, &Controls::SpinBoxSlider::valueChanged, this, &Self::onRedSliderChanged);
    connect(ui.GreenSpinBoxSlider, &Controls::SpinBoxSlider::valueChanged, this, &Self::onGreenSliderChanged);
    connect(ui.BlueSpinBoxSlider, &Controls::SpinBoxSlider::valueChanged, this, &Self::onBlueSliderChanged);
    connect(ui.BrightnessSpinBoxSlider, &Controls::SpinBoxSlider::valueChanged, this, &Self::onBrightnessSliderChanged);
    connect(ui.ContrastSpinBoxSlider, &Controls::SpinBoxSlider::valueChanged, this, &Self::onContastSliderChanged);
    connect(ui.gammaCheckBox, &QCheckBox::clicked, this, &Self::onGammaCheckBoxClicked);
    connect(ui.colorCheckBox, &QCheckBox::clicked, this, &Self::onColorCheckBoxClicked);
    connect(ui.vFlipCheckBox, &QCheckBox::clicked, this, &Self::onImgaeMirror);
    connect(ui.hFlipCheckBox, &QCheckBox::clicked, this, &Self::onImgaeMirror);
    connectEnhancement(EnhancementControls::of(ui));
}

void IndCameraDeviceWidget::setDeviceType(const QString& deviceType)
{
    if (!store)
        store = makeGigeSettingsStore();
    store->load(deviceType);
}

// Null until setDeviceType has run; the panel keeps ownership.
CameraSettingsManager* IndCameraDeviceWidget::settingsManager() const
{
    return store.get();
}

int IndCameraDeviceWidget::deviceIndex() const
{
    return device->currentDeviceIndex();
}

// Lists the current camera's sizes with each size's map key as item data. A profile stores the
// key, not the row: with keys 0, 2 and 5, a stored 2 selects the second row. A key the camera
// lacks leaves nothing selected, and collectSettings then writes 0.
void IndCameraDeviceWidget::fillResolutionList(QComboBox* list, int selected)
{
    // Clearing and refilling would otherwise emit currentIndexChanged and run onPreviewMode or
    // onCaptureMode as if the user had picked a size.
    const QSignalBlocker blocker(list);
    list->clear();
    QMap<int, QSize> sizes;
    device->previewResolutionList(device->currentCameraName(), sizes);
    for (auto size = sizes.cbegin(); size != sizes.cend(); ++size)
        list->addItem(QIcon(), QStringLiteral("%1 * %2").arg(size->width()).arg(size->height()), size.key());
    list->setCurrentIndex(list->findData(selected));
}

void IndCameraDeviceWidget::loadSettings(const CameraSettings& record)
{
    Ui::IndCameraDeviceWidget& ui = *form;
    {
        const QSignalBlocker blocker(ui.configCombo);
        ui.configCombo->clear();
        QList<CameraSettings> profiles;
        if (store)
            store->settingsValues(profiles);
        for (const CameraSettings& profile : profiles)
            ui.configCombo->addItem(QIcon(), profile.name);
        ui.configCombo->setCurrentIndex(ui.configCombo->findText(record.name, Qt::MatchExactly | Qt::MatchCaseSensitive));
        ui.configCombo->setToolTip(ui.configCombo->currentText());
        fitListToItems(*ui.configCombo);
    }
    quietly(ui.imageTypeComboBox, &QComboBox::setCurrentIndex, ui.imageTypeComboBox->findText(record.ImageType));
    // The camera is asked only while the flag set by applySettings holds; if it does not answer,
    // the record's gains are shown after all. A record should therefore be applied before it is
    // loaded, or the flag still speaks of an earlier one.
    if (!cameraKeepsItsGains || !showCameraGains())
        setGains(gigeInt(record, GigeKey::GlobalGain), record.RedGain, record.GreenGain, record.BlueGain);
    quietly(ui.BrightnessSpinBoxSlider, &Controls::SpinBoxSlider::setValue, record.Brightness);
    quietly(ui.ContrastSpinBoxSlider, &Controls::SpinBoxSlider::setValue, record.Contrast);
    quietly(ui.aeCheckBox, &QCheckBox::setChecked, record.AeState);
    ui.etSlider->setEnabled(!record.AeState);
    ui.etDoubleSpinBox->setEnabled(!record.AeState);
    {
        // Both controls stay silent for the whole block, because setting a range can already shift
        // the old value. The new value comes after the range, or it would be clamped to the old
        // limits.
        const QSignalBlocker sliderBlocker(ui.etSlider);
        const QSignalBlocker spinBlocker(ui.etDoubleSpinBox);
        const double minimum = gigeDouble(record, GigeKey::ExposureMin);
        const double maximum = gigeDouble(record, GigeKey::ExposureMax);
        // The slider holds whole milliseconds and drops the fraction, while the spin box takes the
        // double: 12.5 becomes 12 on the slider.
        ui.etSlider->setRange(int(minimum), int(maximum));
        ui.etDoubleSpinBox->setRange(minimum, maximum);
        ui.etSlider->setValue(int(record.ExposureTime));
        ui.etDoubleSpinBox->setValue(record.ExposureTime);
    }
    quietly(ui.vFlipCheckBox, &QCheckBox::setChecked, record.Vertical);
    quietly(ui.hFlipCheckBox, &QCheckBox::setChecked, record.Horizontal);
    quietly(ui.colorCheckBox, &QCheckBox::setChecked, gigeBool(record, GigeKey::IsColor));
    quietly(ui.gammaCheckBox, &QCheckBox::setChecked, gigeBool(record, GigeKey::IsGamma));
    fillResolutionList(ui.previewModeComboBox, record.Resolution);
    fillResolutionList(ui.captureModeComboBox, record.CaptureResolution);

    EnhancementControls::of(ui).show(record);
}

void IndCameraDeviceWidget::collectSettings(CameraSettings& record)
{
    Ui::IndCameraDeviceWidget& ui = *form;
    const int index = deviceIndex();
    record.Resolution = ui.previewModeComboBox->currentIndex() >= 0 ? ui.previewModeComboBox->currentData().toInt() : 0;
    record.CaptureResolution =
        ui.captureModeComboBox->currentIndex() >= 0 ? ui.captureModeComboBox->currentData().toInt() : 0;
    record.ImageType = ui.imageTypeComboBox->currentText();
    // While the camera runs with its own gains, the controls may show those instead of the
    // profile's, so the record's gains are left untouched.
    if (!cameraKeepsItsGains) {
        setGigeValue(record, GigeKey::GlobalGain, ui.GlobalSpinBoxSlider->value());
        record.RedGain = ui.RedSpinBoxSlider->value();
        record.GreenGain = ui.GreenSpinBoxSlider->value();
        record.BlueGain = ui.BlueSpinBoxSlider->value();
    }
    record.Brightness = ui.BrightnessSpinBoxSlider->value();
    record.Contrast = ui.ContrastSpinBoxSlider->value();
    record.AeState = ui.aeCheckBox->isChecked();
    // The exposure is read from the camera, not from the controls, and arrives in microseconds:
    // 12500 is stored as 12.5 ms. If the call fails, the record keeps its former value; the limits
    // below follow the same rule.
    int microseconds = 0;
    if (YR_GetSnapExpTime(&microseconds, index) == YR_SUCCESS)
        record.ExposureTime = microseconds / 1000.0;
    YR_Range range{};
    if (YR_GetSnapExpTimeRange(&range, index) == YR_SUCCESS) {
        setGigeValue(record, GigeKey::ExposureMin, range.minimum / 1000.0);
        setGigeValue(record, GigeKey::ExposureMax, range.maximum / 1000.0);
    }
    record.Horizontal = ui.hFlipCheckBox->isChecked();
    record.Vertical = ui.vFlipCheckBox->isChecked();
    setGigeValue(record, GigeKey::IsColor, ui.colorCheckBox->isChecked());
    setGigeValue(record, GigeKey::IsGamma, ui.gammaCheckBox->isChecked());
    if (const IndCameraDevice::CameraData* camera = device->currentCameraData())
        record.ROI = QRect(camera->windowX, camera->windowY, camera->windowWidth, camera->windowHeight);
    EnhancementControls::of(ui).collect(record);
}

void IndCameraDeviceWidget::storeControls()
{
    settingsChanged();
}

// Starts from a copy of the current profile, so that values collectSettings does not write, such
// as the name, survive the overwrite. Without a store the call does nothing.
void IndCameraDeviceWidget::settingsChanged()
{
    if (!store)
        return;
    CameraSettings record = store->currentSettings();
    collectSettings(record);
    store->setSettings(record);
}

// Capture stops only for the window change; the image settings, exposure and gains are sent once
// it has been started again. The gain limits and the refusal flag set here are what loadSettings
// and collectSettings later go by.
void IndCameraDeviceWidget::applySettings(const CameraSettings& record)
{
    const int index = deviceIndex();
    const QString name = device->currentCameraName();
    int width = 0;
    int height = 0;
    device->getResolution(name, record.Resolution, width, height);
    YR_StopCapture(index);
    // A stored window that the camera refuses (its own alignment rules) falls back to the
    // window of the preview size.
    const bool placed = record.ROI.width() == width && record.ROI.height() == height &&
                        YR_SetROI(record.ROI.x(), record.ROI.y(), width, height, index) == YR_SUCCESS;
    // Also reached when the stored window's size differs from the preview size: a 640 x 480 window
    // with a 1280 x 960 preview skips YR_SetROI, and the preview size is placed at 0, 0.
    if (!placed)
        YR_SetResolution(0, 0, width, height, index);
    YR_StartCapture(index);
    YR_Resolution window{};
    if (YR_GetResolution(&window, index) == YR_SUCCESS)
        if (const IndCameraDevice::CameraData* camera = device->currentCameraData())
            device->setCurrentWindow(camera->windowX, camera->windowY, window.width, window.height);
    YR_SetImageMirror(mirrorMode(record.Horizontal, record.Vertical), index);
    YR_SetImageColorStat(1, index);
    YR_SetImageGammaStat(gigeBool(record, GigeKey::IsGamma) ? 1 : 0, index);
    if (record.AeState)
        YR_SetExposureAuto(1, index);
    else
        YR_SetSnapExpTime(exposureMicroseconds(record.ExposureTime), index);
    limitGainControls();
    // A profile has one green gain, so it is passed twice.
    const YR_GainValue gains{gigeInt(record, GigeKey::GlobalGain), record.GreenGain, record.GreenGain, record.RedGain,
                             record.BlueGain};
    cameraKeepsItsGains = YR_SetGainValue(&gains, index) != YR_SUCCESS;
    // Profiles hold percentages and the library takes a factor: 150 becomes 1.5.
    YR_SetBrightnessFactor(float(record.Brightness / 100.0), index);
    YR_SetContrastFactor(float(record.Contrast / 100.0), index);
}

void IndCameraDeviceWidget::limitGainControls()
{
    Ui::IndCameraDeviceWidget& ui = *form;
    auto [lowest, highest] = formGainRange;
    YR_Range camera{};
    // Ranges that do not overlap leave the form's own in place, since narrowing would put the
    // minimum above the maximum. A form range of 1 to 100 and a camera range of 10 to 200 would
    // give 10 to 100.
    if (YR_GetGainRange(&camera, deviceIndex()) == YR_SUCCESS && camera.minimum <= highest && camera.maximum >= lowest) {
        lowest = std::max(lowest, camera.minimum);
        highest = std::min(highest, camera.maximum);
    }
    for (Controls::SpinBoxSlider* gain :
         {ui.GlobalSpinBoxSlider, ui.RedSpinBoxSlider, ui.GreenSpinBoxSlider, ui.BlueSpinBoxSlider}) {
        // A narrower range can move the slider's value, and that change must not reach the gain
        // slots as a user's choice.
        const QSignalBlocker blocker(gain);
        gain->setRange(lowest, highest);
    }
}

// A failed read leaves the controls untouched, so loadSettings can fall back to the record. The
// one green slider shows g1.
bool IndCameraDeviceWidget::showCameraGains()
{
    YR_GainValue held{};
    if (YR_GetGainValue(&held, deviceIndex()) != YR_SUCCESS)
        return false;
    setGains(held.global, held.r, held.g1, held.b);
    return true;
}

void IndCameraDeviceWidget::storeChosenGains()
{
    // Cleared first, because collectSettings skips the gains while the flag is set and the user's
    // choice would not reach the profile.
    cameraKeepsItsGains = false;
    settingsChanged();
}

void IndCameraDeviceWidget::setGains(int global, int red, int green, int blue)
{
    Ui::IndCameraDeviceWidget& ui = *form;
    quietly(ui.GlobalSpinBoxSlider, &Controls::SpinBoxSlider::setValue, global);
    quietly(ui.RedSpinBoxSlider, &Controls::SpinBoxSlider::setValue, red);
    quietly(ui.GreenSpinBoxSlider, &Controls::SpinBoxSlider::setValue, green);
    quietly(ui.BlueSpinBoxSlider, &Controls::SpinBoxSlider::setValue, blue);
}

void IndCameraDeviceWidget::setLevelControlsEnabled(bool enabled)
{
    form->blSlider->setEnabled(enabled);
    form->blDoubleSpinBox->setEnabled(enabled);
}

}  // namespace CameraDevice

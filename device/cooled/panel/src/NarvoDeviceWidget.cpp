/*
 * Builds the camera panel: names its pages, gives the tool buttons their actions, fills the
 * denoise list, hides unused controls and only then connects signals. The profile store does not
 * exist until setDeviceType first runs, so a slot that needs it has to test for null. A user's
 * edit goes from a control through connectForm's connections to a slot, while loadSettings and
 * collectSettings move whole profiles into and out of the same controls. Integer spin box and
 * slider pairs with a common scale are tied by link; pairs with different scales have a slot for
 * each side.
 */
#include "NarvoDeviceWidget.h"

#include <QSignalBlocker>

#include <Gui/Action.h>

#include "CameraSettingsManager.h"
#include "CooledSettings.h"
#include "NarvoDevice.h"
#include "NarvoDeviceForm.h"

// The panel's construction, its store and the connections of its controls.

namespace CameraDevice {

// The order matters: setupUi creates the controls that everything after it dereferences, and
// connectForm comes last so that filling a list here reaches none of the panel's slots.
NarvoDeviceWidget::NarvoDeviceWidget(NarvoDevice* device, QWidget* parent)
    : Controls::TaskPanel(parent), device(device), form(std::make_unique<NarvoDeviceForm>())
{
    NarvoDeviceForm& ui = *form;
    ui.setupUi(this);

    QWidget* const pages[] = {ui.settingsPage, ui.previewPage,   ui.exposurePage, ui.colorPage,
                              ui.enhancementPage, ui.clipPage, ui.otherPage};
    // Titles pair with pages by position, so both arrays and the loop bound of 7 have to change
    // together. The order need not follow the form's, since indexOf looks up each page's place.
    const QString titles[] = {tr("Settings"),    tr("Preview"), tr("Exposure"), tr("Color"),
                              tr("Enhancement"), tr("Clip"),    tr("Other")};
    for (int i = 0; i < 7; ++i) {
        setTaskTitle(indexOf(pages[i]), titles[i]);
        setTaskState(indexOf(pages[i]), true);
    }

    connect(ui.actionStopCamera, &QAction::triggered, this, &NarvoDeviceWidget::onStopCamera);
    const std::pair<QToolButton*, const char*> hostActions[] = {
        {ui.cameraSettingToolButton, "CameraSetting"},
        {ui.cameraResolutionToolButton, "CameraResolutionSetting"},
        {ui.recordCameraToolButton, "RecordVideo"},
        {ui.multiSnapToolButton, "MultiSnap"},
        {ui.snapToolButton, "Snap"}};
    for (const auto& [button, command] : hostActions) {
        // A command the host does not know gives null, and its button is then left without a
        // default action.
        if (QAction* action = YrGuiGetAction(QString::fromLatin1(command)))
            button->setDefaultAction(action);
    }
    // The button mirrors its default action, so an icon that onStopCamera sets on the action shows
    // on the button too.
    ui.stopCameraToolButton->setDefaultAction(ui.actionStopCamera);

    {
        const QSignalBlocker blocker(ui.demosaicMethodComboBox);
        ui.demosaicMethodGroupBox->hide();
    }
    {
        const QSignalBlocker blocker(ui.denoiseMethodComboBox);
        const QString methods[] = {tr("Median blur"), tr("Gaussian blur"), tr("Bilateral blur")};
        // The position doubles as the item data, which loadSettings searches for DenoiseMethod: a
        // stored 1 selects the Gaussian blur. Reordering the names would change the meaning of
        // stored profiles.
        for (int i = 0; i < 3; ++i) ui.denoiseMethodComboBox->addItem(methods[i], i);
    }
    // Hidden controls still carry profile values: loadSettings fills the gamma, depth and digital
    // zoom controls and collectSettings reads them back, so they cannot simply be dropped from the
    // form.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             ui.cameraResolutionToolButton, ui.depthComboBox, ui.depthLabel, ui.cameraSettingToolButton,
             ui.pseudoColorGroupBox, ui.frameSpeedGroupBox_2, ui.gammaLabel, ui.gammaSpinBox, ui.gammaSlider,
             ui.digitalZoomLabel, ui.digitalZoomDoubleSpinBox, ui.digitalZoomSlider})
        hidden->hide();

    connectForm();
}

// The store goes first, while the form still exists, because members are destroyed only after this
// body. Deleting a null store, when setDeviceType never ran, does nothing.
NarvoDeviceWidget::~NarvoDeviceWidget()
{
    // The store writes the profile file as it goes.
    delete store;
    store = nullptr;
}

// The first call creates the store; later calls load another type into the same object, so a
// pointer obtained from settingsManager stays valid across a change of type.
void NarvoDeviceWidget::setDeviceType(const QString& settingsType)
{
    if (store != nullptr) {
        store->load(settingsType);
        return;
    }
    store = new CameraSettingsManager(cooledDefaultSettings(), this);
    // The new store is given its ranges before its first load, so no profile is read without them.
    acceptCooledRanges(*store);
    store->load(settingsType);
}

// Null until setDeviceType has run. The panel keeps ownership and deletes the store in its
// destructor, so callers must not delete it or hold it longer than the panel.
CameraSettingsManager* NarvoDeviceWidget::settingsManager() const
{
    return store;
}

namespace {

// Each one's change sets the other's value.
template <typename A, typename B>
void link(A* first, B* second)
{
    // The mutual connection ends by itself because setValue signals only a real change: a spin box
    // set to 40 sets the slider to 40, whose signal sets the spin box to the 40 it already has.
    // Both controls need equal ranges, or one would clamp the value and send the clamped one back.
    QObject::connect(first, qOverload<int>(&A::valueChanged), second, &B::setValue);
    QObject::connect(second, qOverload<int>(&B::valueChanged), first, &A::setValue);
}

}  // namespace

// Qt calls slots in the order they were connected, so the links made first bring a pair into step
// before a panel slot on the slider runs.
void NarvoDeviceWidget::connectForm()
{
    NarvoDeviceForm& ui = *form;
    using W = NarvoDeviceWidget;
    // The signal is picked by its int argument, because Qt 5 also declares currentIndexChanged
    // with a string.
    const auto comboIndex = qOverload<int>(&QComboBox::currentIndexChanged);
    const auto doubleValue = qOverload<double>(&QDoubleSpinBox::valueChanged);

    link(ui.aeTargetSpinBox, ui.aeTargetSlider);
    link(ui.agSpinBox, ui.agSlider);
    link(ui.pseudoRedSpinBox, ui.pseudoRedSlider);
    link(ui.pseudoGreenSpinBox, ui.pseudoGreenSlider);
    link(ui.pseudoBlueSpinBox, ui.pseudoBlueSlider);
    link(ui.usmThresholdSpinBox, ui.usmThresholdHorizontalSlider);
    link(ui.clipLeftSpinBox, ui.clipLeftHorizontalSlider);
    link(ui.clipTopSpinBox, ui.clipTopHorizontalSlider);
    link(ui.clipWidthSpinBox, ui.clipWidthHorizontalSlider);
    link(ui.clipHeightSpinBox, ui.clipHeightHorizontalSlider);

    // This signal also follows changes made in code: onAddSettings and onRemoveSettings rely on it
    // to make the newly selected profile current.
    connect(ui.configCombo, comboIndex, this, &W::onCameraSettingsChanged);
    connect(ui.addBtn, &QPushButton::clicked, this, &W::onAddSettings);
    connect(ui.removeBtn, &QPushButton::clicked, this, &W::onRemoveSettings);
    connect(ui.defaultBtn, &QPushButton::clicked, this, &W::onDefaultSettings);
    connect(ui.imageBitsComboBox, comboIndex, this, &W::onImageBitsChanged);
    connect(ui.imageTypeComboBox, comboIndex, this, &W::onImageTypeChanged);
    connect(ui.previewModeComboBox, comboIndex, this, &W::onPreviewMode);
    connect(ui.captureModeComboBox, comboIndex, this, &W::onCaptureMode);
    connect(ui.sceneComboBox, comboIndex, this, &W::onSceneChanged);
    connect(ui.depthComboBox, comboIndex, this, &W::onColorDepthChanged);
    connect(ui.demosaicMethodComboBox, comboIndex, this, &W::onDemosaicMethodChanged);

    // The exposure pair is not linked because its scales differ: 12.5 in the spin box is 125 on
    // the slider.
    connect(ui.etDoubleSpinBox, doubleValue, this, &W::onEtDoubleSpinChanged);
    connect(ui.etSlider, &QSlider::valueChanged, this, &W::onEtSliderChanged);
    // The slider alone is enough for a linked pair: an edit in the spin box moves the slider,
    // whose signal then arrives here once.
    connect(ui.agSlider, &QSlider::valueChanged, this, &W::onGainChanged);
    connect(ui.aeCheckBox, &QCheckBox::toggled, this, &W::onAutoExposure);
    connect(ui.aeGroupBox, &QGroupBox::toggled, this, &W::onAutoExposure);
    // Unlike toggled, clicked comes only from the user and not from setChecked in code.
    connect(ui.longExposureCheckBox, &QCheckBox::clicked, this, &W::onLongExposure);
    connect(ui.awbBtn, &QPushButton::clicked, this, &W::onAutoWhiteBalance);
    connect(ui.aeTargetSlider, &QSlider::valueChanged, this, &W::onCompensationChanged);

    // These sliders count whole hundredths, so 1.25 in a spin box is 125 on its slider, and each
    // side needs its own slot.
    connect(ui.redSpinBox, doubleValue, this, &W::onRedDoubleSpinBoxChanged);
    connect(ui.blueSpinBox, doubleValue, this, &W::onBlueDoubleSpinBoxChanged);
    connect(ui.gammaSpinBox, doubleValue, this, &W::onGammaDoubleSpinBoxChanged);
    connect(ui.saturationSpinBox, doubleValue, this, &W::onSaturationSpinBoxChanged);
    connect(ui.contrastSpinBox, doubleValue, this, &W::onContrastSpinBoxChanged);
    connect(ui.redSlider, &QSlider::valueChanged, this, &W::onRedSliderChanged);
    connect(ui.blueSlider, &QSlider::valueChanged, this, &W::onBlueSliderChanged);
    connect(ui.gammaSlider, &QSlider::valueChanged, this, &W::onGammaSliderChanged);
    connect(ui.saturationSlider, &QSlider::valueChanged, this, &W::onSaturationSliderChanged);
    connect(ui.contrastSlider, &QSlider::valueChanged, this, &W::onContrastSliderChanged);
    connect(ui.pseudoColorGroupBox, &QGroupBox::toggled, this, &W::onPseudoColor);
    connect(ui.pseudoRedSlider, &QSlider::valueChanged, this, &W::onPseudoRedChanged);
    connect(ui.pseudoGreenSlider, &QSlider::valueChanged, this, &W::onPseudoGreenChanged);
    connect(ui.pseudoBlueSlider, &QSlider::valueChanged, this, &W::onPseudoBlueChanged);

    connect(ui.cameraDenoiseGroupBox, &QGroupBox::clicked, this, &W::onSnapDenoiseChecked);
    connect(ui.cameraSharpenGroupBox, &QGroupBox::clicked, this, &W::onSnapSharpnessChecked);
    connect(ui.sharpnessSlider, &QSlider::valueChanged, this, &W::onSharpnessSliderChanged);
    connect(ui.sharpnessDoubleSpinBox, doubleValue, this, &W::onSharpnessDoubleSpinBoxChanged);
    connect(ui.denoiseGroupBox, &QGroupBox::clicked, this, &W::onDenoiseChecked);
    connect(ui.denoiseMethodComboBox, comboIndex, this, &W::onDenoiseMethodChanged);
    connect(ui.usmSharpenGroupBox, &QGroupBox::clicked, this, &W::onUsmSharpenCheckBoxChanged);
    connect(ui.usmRadiusDoubleSpinBox, doubleValue, this, &W::onUsmRadiusDoubleSpinBoxChanged);
    connect(ui.usmAmountDoubleSpinBox, doubleValue, this, &W::onUsmAmountDoubleSpinBoxChanged);
    connect(ui.usmRadiusHorizontalSlider, &QSlider::valueChanged, this, &W::onUsmRadiusSliderChanged);
    connect(ui.usmAmountHorizontalSlider, &QSlider::valueChanged, this, &W::onUsmAmountSliderChanged);
    connect(ui.usmThresholdHorizontalSlider, &QSlider::valueChanged, this, &W::onUsmThresholdSliderChanged);
    connect(ui.grayStrechGroupBox, &QGroupBox::clicked, this, &W::onGrayStrechGroupBoxChanged);
    connect(ui.grayStrechingMinSlider, &Controls::SpinBoxSlider::valueChanged, this, &W::onGrayStrechMinChanged);
    connect(ui.grayStrechingMaxSlider, &Controls::SpinBoxSlider::valueChanged, this, &W::onGrayStrechMaxChanged);

    connect(ui.coolingGroupBox, &QGroupBox::toggled, this, &W::onSetCooling);
    connect(ui.temperatureDoubleSpinBox, doubleValue, this, &W::onTemperatureDoubleSpinBoxChanged);
    connect(ui.clipGroupBox, &QGroupBox::toggled, this, &W::onSetClip);
    connect(ui.clipLeftHorizontalSlider, &QSlider::valueChanged, this, &W::onLeftClipChanged);
    connect(ui.clipTopHorizontalSlider, &QSlider::valueChanged, this, &W::onTopClipChanged);
    // The last two clip slots follow the width and height sliders; the region is held as left,
    // top, width and height, without right or bottom edges.
    connect(ui.clipWidthHorizontalSlider, &QSlider::valueChanged, this, &W::onRightClipChanged);
    connect(ui.clipHeightHorizontalSlider, &QSlider::valueChanged, this, &W::onBottomClipChanged);
    connect(ui.resetClipBtn, &QPushButton::clicked, this, &W::onResetClip);
    connect(ui.selectClipRectBtn, &QPushButton::clicked, this, &W::onSelectClipRect);
    connect(ui.verticalFlipCheckBox, &QCheckBox::clicked, this, &W::onFlip);
    connect(ui.horizontalFlipCheckBox, &QCheckBox::clicked, this, &W::onFlip);
    connect(ui.digitalZoomDoubleSpinBox, doubleValue, this, &W::onDigitalZoomDoubleSpinBoxChanged);
    connect(ui.digitalZoomSlider, &QSlider::valueChanged, this, &W::onDigitalZoomSliderChanged);
    connect(ui.mwbBtn, &QPushButton::clicked, this, &W::onManualWhiteBalance);
    // A toggled signal comes from the button being released as well as from the one pressed, so
    // going from normal to high calls onNormalSpeed with false and onHighSpeed with true.
    connect(ui.normalFSRadioButton, &QRadioButton::toggled, this, &W::onNormalSpeed);
    connect(ui.highFSRadioButton, &QRadioButton::toggled, this, &W::onHighSpeed);
    connect(ui.superFSRadioButton, &QRadioButton::toggled, this, &W::onSupperSpeed);
    connect(ui.normalSnapSpeedRadioButton, &QRadioButton::clicked, this, &W::onNormalSnapSpeed);
    connect(ui.highSnapSpeedRadioButton, &QRadioButton::clicked, this, &W::onHighSnapSpeed);
}

}  // namespace CameraDevice

/*
 * Creates the widgets of a seven-page settings panel, gives them their starting ranges, values and
 * places, and keeps pointers to them in the form. The small helpers make one named widget or one
 * grid row each; setupUi combines them page by page and hands the finished pages to the panel at
 * the end. No signal is connected here: a spin box and its slider agree only because their ranges
 * and starting values are chosen to match, with the slider holding whole units, tenths or
 * hundredths. The two list functions read the pointers that setupUi stores, so they may be called
 * only after it.
 */
#include "NarvoDeviceForm.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace CameraDevice {

namespace {

// Returns the same pointer with its own type, so a widget can be created, named and stored in one
// expression. It takes no ownership.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// The page has no parent yet. It is filled through a layout of its own and goes to the panel only
// in the last loop of setupUi.
QWidget* page(const char* name)
{
    auto* widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}

// The range must be set before the value, because a slider starts with the range 0 to 99 and
// clamps what it is given: the exposure slider's 2000 would become 99. Sliders hold integers only,
// so fractional settings need a scaled range here.
QSlider* slider(const char* name, int minimum, int maximum, int value)
{
    auto* s = named(new QSlider(Qt::Horizontal), name);
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

// The order of the calls matters. QDoubleSpinBox rounds its range and value to the current number
// of decimals, so that number comes first. The range comes before the value because the default
// maximum is 99.99: the exposure time's 200.0 would otherwise be cut to 99.99.
QDoubleSpinBox* doubleSpin(const char* name, int decimals, double minimum, double maximum, double step, double value)
{
    auto* s = named(new QDoubleSpinBox, name);
    s->setDecimals(decimals);
    s->setRange(minimum, maximum);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

// As with the sliders, the range precedes the value, since a new QSpinBox accepts only 0 to 99.
QSpinBox* spin(const char* name, int minimum, int maximum, int value)
{
    auto* s = named(new QSpinBox, name);
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

// Qt checks a group box when it becomes checkable, so a checkable one is switched off again here.
// While it is unchecked, Qt keeps the widgets inside it disabled, so these sections start greyed
// out until they are switched on.
QGroupBox* group(const char* name, const QString& title, bool checkable)
{
    auto* g = named(new QGroupBox(title), name);
    g->setCheckable(checkable);
    if (checkable) g->setChecked(false);
    return g;
}

// A labelled row of a spin box and its slider.
void addPair(QGridLayout* grid, int row, const QString& label, QWidget* spinBox, QSlider* partner)
{
    // This only places the three widgets in columns 0, 1 and 2. Keeping the spin box and the
    // slider in step is left to whoever connects their signals. The label's pointer is not
    // returned, so a row whose label is needed later has to be built by hand.
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(spinBox, row, 1);
    grid->addWidget(partner, row, 2);
}

// The widget spans columns 1 and 2, so it lines up with the spin box and slider rows that addPair
// puts in the same grid. The label is returned for callers that keep it to reach it later; the
// others ignore it.
QLabel* labelled(QGridLayout* grid, int row, const QString& text, QWidget* widget)
{
    auto* label = new QLabel(text);
    grid->addWidget(label, row, 0);
    grid->addWidget(widget, row, 1, 1, 2);
    return label;
}

}  // namespace

// Meant to run once per form: a second call would build another set of widgets and overwrite every
// stored pointer. Most widgets are created without a parent and get one when their layout is
// installed on a page or group box, so a new widget must be put in a layout to be shown and
// deleted with the panel.
void NarvoDeviceForm::setupUi(Controls::TaskPanel* panel)
{
    panel->setObjectName("NarvoDeviceWidget");
    // Child widgets inherit this locale, so the spin boxes write and read a decimal point, as in
    // 0.5, whatever the system's language is.
    panel->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    panel->resize(337, 800);
    panel->setMinimumSize(0, 100);
    // 16777215 is Qt's largest widget size, so the width is unlimited while the height stops at
    // 800, the height the panel also starts with.
    panel->setMaximumSize(16777215, 800);

    // Settings.
    settingsPage = page("settingsPage");
    // An action is not a widget and no layout will adopt it, so the panel is given as its parent
    // at once.
    actionStopCamera = named(new QAction(QObject::tr("stopCamera"), panel), "actionStopCamera");
    actionStopCamera->setCheckable(true);
    actionStopCamera->setToolTip(QObject::tr("Stop/Start camera."));
    actionStopCamera->setIcon(QIcon(kStopCameraIcon));
    // The tool buttons get only a name and a place here; they have no text, icon or action yet.
    stopCameraToolButton = named(new QToolButton, "stopCameraToolButton");
    recordCameraToolButton = named(new QToolButton, "recordCameraToolButton");
    snapToolButton = named(new QToolButton, "snapToolButton");
    multiSnapToolButton = named(new QToolButton, "multiSnapToolButton");
    cameraResolutionToolButton = named(new QToolButton, "cameraResolutionToolButton");
    cameraSettingToolButton = named(new QToolButton, "cameraSettingToolButton");
    auto* tools = new QHBoxLayout;
    for (QToolButton* button : {stopCameraToolButton, recordCameraToolButton, snapToolButton, multiSnapToolButton,
                                cameraResolutionToolButton, cameraSettingToolButton})
        tools->addWidget(button);
    // The stretch takes up the spare width and keeps the buttons together at the left.
    tools->addStretch();
    // This combo box and the others of the form start empty; their entries depend on data that
    // setupUi does not have.
    imageTypeComboBox = named(new QComboBox, "imageTypeComboBox");
    imageBitsComboBox = named(new QComboBox, "imageBitsComboBox");
    configCombo = named(new QComboBox, "configCombo");
    addBtn = named(new QPushButton(QObject::tr("Add")), "addBtn");
    defaultBtn = named(new QPushButton(QObject::tr("Default")), "defaultBtn");
    removeBtn = named(new QPushButton(QObject::tr("Remove")), "removeBtn");
    auto* settingsGrid = new QGridLayout;
    labelled(settingsGrid, 0, QObject::tr("Snap Type:"), imageTypeComboBox);
    imageBitsLabel = labelled(settingsGrid, 1, QObject::tr("Bits/Channel"), imageBitsComboBox);
    // This group box is not kept in the form, so after setupUi it can be reached only by its
    // object name. The same goes for the white balance group.
    auto* profiles = group("cameraSettingsGroupBox", QObject::tr("Camera Settings"), false);
    auto* profileLayout = new QGridLayout(profiles);
    profileLayout->addWidget(configCombo, 0, 0, 1, 3);
    profileLayout->addWidget(addBtn, 1, 0);
    profileLayout->addWidget(defaultBtn, 1, 1);
    profileLayout->addWidget(removeBtn, 1, 2);
    // Being created on the page, this layout gives the page as parent to the widgets of the nested
    // layouts when they are added below.
    auto* settingsLayout = new QVBoxLayout(settingsPage);
    settingsLayout->addLayout(tools);
    settingsLayout->addLayout(settingsGrid);
    settingsLayout->addWidget(profiles);

    // Preview.
    previewPage = page("previewPage");
    previewModeComboBox = named(new QComboBox, "previewModeComboBox");
    captureModeComboBox = named(new QComboBox, "captureModeComboBox");
    auto* previewGrid = new QGridLayout(previewPage);
    labelled(previewGrid, 0, QObject::tr("Preview"), previewModeComboBox);
    captureModeLabel = labelled(previewGrid, 1, QObject::tr("Capture"), captureModeComboBox);

    // Exposure.
    exposurePage = page("exposurePage");
    aeGroupBox = group("aeGroupBox", QObject::tr("Exposure"), false);
    aeCheckBox = named(new QCheckBox(QObject::tr("Automatic Exposure")), "aeCheckBox");
    longExposureCheckBox = named(new QCheckBox(QObject::tr("Long Exposure")), "longExposureCheckBox");
    // The slider counts tenths of a millisecond: 0 to 3000 ms with one decimal becomes 0 to 30000,
    // and the starting 200.0 ms is 2000. A change to either range needs the same change, times
    // ten, in the other.
    etDoubleSpinBox = doubleSpin("etDoubleSpinBox", 1, 0, 3000, 0.1, 200.0);
    etSlider = slider("etSlider", 0, 30000, 2000);
    // Whole-number settings share one range between spin box and slider, so the value passes
    // between them unscaled.
    aeTargetSpinBox = spin("aeTargetSpinBox", -2, 2, 0);
    aeTargetSlider = slider("aeTargetSlider", -2, 2, 0);
    agSpinBox = spin("agSpinBox", 0, 100, 0);
    agSlider = slider("agSlider", 0, 100, 0);
    auto* aeGrid = new QGridLayout(aeGroupBox);
    aeGrid->addWidget(aeCheckBox, 0, 0, 1, 3);
    aeGrid->addWidget(longExposureCheckBox, 1, 0, 1, 3);
    addPair(aeGrid, 2, QObject::tr("Exposure time(ms):"), etDoubleSpinBox, etSlider);
    addPair(aeGrid, 3, QObject::tr("AE Target:"), aeTargetSpinBox, aeTargetSlider);
    addPair(aeGrid, 4, QObject::tr("Analog Gain:"), agSpinBox, agSlider);
    (new QVBoxLayout(exposurePage))->addWidget(aeGroupBox);

    // Colour.
    colorPage = page("colorPage");
    auto* balance = group("whiteBalanceGroupBox", QObject::tr("White Balance"), false);
    sceneComboBox = named(new QComboBox, "sceneComboBox");
    awbBtn = named(new QPushButton(QObject::tr("Auto WB")), "awbBtn");
    mwbBtn = named(new QPushButton(QObject::tr("Manual WB")), "mwbBtn");
    // The colour sliders hold hundredths of the spin box value: 0.1 to 10.0 becomes 10 to 1000,
    // and 1.0 is 100. Contrast follows the same rule with negative values, -1.0 being -100, and so
    // does saturation, where 2.0 is 200.
    redSpinBox = doubleSpin("redSpinBox", 2, 0.1, 10.0, 0.01, 1.0);
    redSlider = slider("redSlider", 10, 1000, 100);
    blueSpinBox = doubleSpin("blueSpinBox", 2, 0.1, 10.0, 0.01, 1.0);
    blueSlider = slider("blueSlider", 10, 1000, 100);
    gammaSpinBox = doubleSpin("gammaSpinBox", 2, 0.1, 10.0, 0.01, 1.0);
    gammaSlider = slider("gammaSlider", 10, 1000, 100);
    contrastSpinBox = doubleSpin("contrastSpinBox", 2, -1.0, 1.0, 0.01, 0.0);
    contrastSlider = slider("contrastSlider", -100, 100, 0);
    saturationSpinBox = doubleSpin("saturationSpinBox", 2, 0.0, 2.0, 0.01, 1.0);
    saturationSlider = slider("saturationSlider", 0, 200, 100);
    auto* colourGrid = new QGridLayout(balance);
    labelled(colourGrid, 0, QObject::tr("Scene"), sceneComboBox);
    colourGrid->addWidget(awbBtn, 1, 1);
    colourGrid->addWidget(mwbBtn, 1, 2);
    addPair(colourGrid, 2, QObject::tr("Red:"), redSpinBox, redSlider);
    addPair(colourGrid, 3, QObject::tr("Blue:"), blueSpinBox, blueSlider);
    // Laid out by hand instead of with addPair because the form keeps the label's pointer.
    gammaLabel = new QLabel(QObject::tr("Gamma:"));
    colourGrid->addWidget(gammaLabel, 4, 0);
    colourGrid->addWidget(gammaSpinBox, 4, 1);
    colourGrid->addWidget(gammaSlider, 4, 2);
    addPair(colourGrid, 5, QObject::tr("Contrast:"), contrastSpinBox, contrastSlider);
    addPair(colourGrid, 6, QObject::tr("Saturation:"), saturationSpinBox, saturationSlider);
    demosaicMethodGroupBox = group("demosaicMethodGroupBox", QObject::tr("Demosaic Method"), false);
    demosaicMethodComboBox = named(new QComboBox, "demosaicMethodComboBox");
    (new QVBoxLayout(demosaicMethodGroupBox))->addWidget(demosaicMethodComboBox);
    // The check mark is itself a setting: it turns the feature on and enables the three colour
    // rows inside.
    pseudoColorGroupBox = group("pseudoColorGroupBox", QObject::tr("Pseudo Color"), true);
    pseudoRedSpinBox = spin("pseudoRedSpinBox", 0, 255, 0);
    pseudoGreenSpinBox = spin("pseudoGreenSpinBox", 0, 255, 0);
    pseudoBlueSpinBox = spin("pseudoBlueSpinBox", 0, 255, 0);
    pseudoRedSlider = slider("pseudoRedSlider", 0, 255, 0);
    pseudoGreenSlider = slider("pseudoGreenSlider", 0, 255, 0);
    pseudoBlueSlider = slider("pseudoBlueSlider", 0, 255, 0);
    auto* pseudoGrid = new QGridLayout(pseudoColorGroupBox);
    addPair(pseudoGrid, 0, QObject::tr("Red:"), pseudoRedSpinBox, pseudoRedSlider);
    addPair(pseudoGrid, 1, QObject::tr("Green:"), pseudoGreenSpinBox, pseudoGreenSlider);
    addPair(pseudoGrid, 2, QObject::tr("Blue:"), pseudoBlueSpinBox, pseudoBlueSlider);
    auto* colourLayout = new QVBoxLayout(colorPage);
    colourLayout->addWidget(balance);
    colourLayout->addWidget(demosaicMethodGroupBox);
    colourLayout->addWidget(pseudoColorGroupBox);

    // Enhancement.
    enhancementPage = page("enhancementPage");
    cameraSharpenGroupBox = group("cameraSharpenGroupBox", QObject::tr("Sharpness(For Snap)"), true);
    // Tenths again: 0.0 to 2.0 in the spin box is 0 to 20 on the slider.
    sharpnessDoubleSpinBox = doubleSpin("sharpnessDoubleSpinBox", 1, 0.0, 2.0, 0.1, 0.0);
    sharpnessSlider = slider("sharpnessSlider", 0, 20, 0);
    auto* sharpenRow = new QHBoxLayout(cameraSharpenGroupBox);
    sharpenRow->addWidget(sharpnessDoubleSpinBox);
    sharpenRow->addWidget(sharpnessSlider);
    // This group box has no content; its check mark is the whole setting.
    cameraDenoiseGroupBox = group("cameraDenoiseGroupBox", QObject::tr("Denoise(For Snap)"), true);
    usmSharpenGroupBox = group("usmSharpenGroupBox", QObject::tr("Sharpness(Post-processing)"), true);
    // The radius uses hundredths, so 0.1 to 500.0 is 10 to 50000 and the starting 5.0 is 500. One
    // click of the spin box adds 0.1 and so equals ten slider units. The amount below is scaled by
    // 100 too, 0.5 being 50.
    usmRadiusDoubleSpinBox = doubleSpin("usmRadiusDoubleSpinBox", 2, 0.1, 500.0, 0.1, 5.0);
    usmRadiusHorizontalSlider = slider("usmRadiusHorizontalSlider", 10, 50000, 500);
    usmAmountDoubleSpinBox = doubleSpin("usmAmountDoubleSpinBox", 2, 0.0, 10.0, 0.01, 0.5);
    usmAmountHorizontalSlider = slider("usmAmountHorizontalSlider", 0, 1000, 50);
    usmThresholdSpinBox = spin("usmThresholdSpinBox", 0, 255, 0);
    usmThresholdHorizontalSlider = slider("usmThresholdHorizontalSlider", 0, 255, 0);
    auto* usmGrid = new QGridLayout(usmSharpenGroupBox);
    addPair(usmGrid, 0, QObject::tr("Value"), usmRadiusDoubleSpinBox, usmRadiusHorizontalSlider);
    addPair(usmGrid, 1, QObject::tr("Amount"), usmAmountDoubleSpinBox, usmAmountHorizontalSlider);
    addPair(usmGrid, 2, QObject::tr("Threshold"), usmThresholdSpinBox, usmThresholdHorizontalSlider);
    denoiseGroupBox = group("denoiseGroupBox", QObject::tr("Denoise(Post-processing)"), true);
    denoiseMethodComboBox = named(new QComboBox, "denoiseMethodComboBox");
    (new QVBoxLayout(denoiseGroupBox))->addWidget(denoiseMethodComboBox);
    grayStrechGroupBox = group("grayStrechGroupBox", QObject::tr("Gray Streching"), true);
    // This control carries its own label text, so it goes into a plain vertical layout without
    // addPair.
    grayStrechingMinSlider = named(new Controls::SpinBoxSlider, "grayStrechingMinSlider");
    grayStrechingMinSlider->setLabelText(QObject::tr("Min:"));
    grayStrechingMinSlider->setMaximum(255);
    grayStrechingMaxSlider = named(new Controls::SpinBoxSlider, "grayStrechingMaxSlider");
    grayStrechingMaxSlider->setLabelText(QObject::tr("Max:"));
    grayStrechingMaxSlider->setMaximum(255);
    // Set after the maximum, so that 255 is within the range. The upper limit thus starts at the
    // top of its scale.
    grayStrechingMaxSlider->setValue(255);
    auto* stretchLayout = new QVBoxLayout(grayStrechGroupBox);
    stretchLayout->addWidget(grayStrechingMinSlider);
    stretchLayout->addWidget(grayStrechingMaxSlider);
    auto* enhancementLayout = new QVBoxLayout(enhancementPage);
    for (QGroupBox* box : {cameraSharpenGroupBox, cameraDenoiseGroupBox, usmSharpenGroupBox, denoiseGroupBox,
                           grayStrechGroupBox})
        enhancementLayout->addWidget(box);

    // Clip.
    clipPage = page("clipPage");
    clipGroupBox = group("clipGroupBox", QObject::tr("Clip"), true);
    // These ranges are only starting values, independent of any camera; the panel has
    // setClipRanges to set them for a frame size. Width and height begin at 1, so the region
    // cannot be empty, while left and top may be 0.
    clipLeftSpinBox = spin("clipLeftSpinBox", 0, 1024, 0);
    clipLeftHorizontalSlider = slider("clipLeftHorizontalSlider", 0, 1024, 0);
    clipTopSpinBox = spin("clipTopSpinBox", 0, 768, 0);
    clipTopHorizontalSlider = slider("clipTopHorizontalSlider", 0, 768, 0);
    clipWidthSpinBox = spin("clipWidthSpinBox", 1, 1024, 1);
    clipWidthHorizontalSlider = slider("clipWidthHorizontalSlider", 1, 1024, 1);
    clipHeightSpinBox = spin("clipHeightSpinBox", 1, 1024, 1);
    clipHeightHorizontalSlider = slider("clipHeightHorizontalSlider", 1, 1024, 1);
    selectClipRectBtn = named(new QPushButton(QObject::tr("Select")), "selectClipRectBtn");
    resetClipBtn = named(new QPushButton(QObject::tr("Reset")), "resetClipBtn");
    auto* clipGrid = new QGridLayout(clipGroupBox);
    addPair(clipGrid, 0, QObject::tr("Left:"), clipLeftSpinBox, clipLeftHorizontalSlider);
    addPair(clipGrid, 1, QObject::tr("Top:"), clipTopSpinBox, clipTopHorizontalSlider);
    addPair(clipGrid, 2, QObject::tr("Width:"), clipWidthSpinBox, clipWidthHorizontalSlider);
    addPair(clipGrid, 3, QObject::tr("Height:"), clipHeightSpinBox, clipHeightHorizontalSlider);
    clipGrid->addWidget(selectClipRectBtn, 4, 1);
    clipGrid->addWidget(resetClipBtn, 4, 2);
    clipGroupBox_2 = group("clipGroupBox_2", QObject::tr("Flip"), false);
    verticalFlipCheckBox = named(new QCheckBox(QObject::tr("Vertical")), "verticalFlipCheckBox");
    horizontalFlipCheckBox = named(new QCheckBox(QObject::tr("Horizontal")), "horizontalFlipCheckBox");
    auto* flipRow = new QHBoxLayout(clipGroupBox_2);
    flipRow->addWidget(verticalFlipCheckBox);
    flipRow->addWidget(horizontalFlipCheckBox);
    // The zoom slider holds tenths: 1.0 to 4.0 is 10 to 40, so a zoom of 2.5 is 25.
    digitalZoomDoubleSpinBox = doubleSpin("digitalZoomDoubleSpinBox", 1, 1.0, 4.0, 0.1, 1.0);
    digitalZoomSlider = slider("digitalZoomSlider", 10, 40, 10);
    // This row is built by hand to keep its label, and its widgets get the clip page as parent
    // only when the grid is added to the page's layout below.
    auto* zoomGrid = new QGridLayout;
    digitalZoomLabel = new QLabel(QObject::tr("Digital Zoom:"));
    zoomGrid->addWidget(digitalZoomLabel, 0, 0);
    zoomGrid->addWidget(digitalZoomDoubleSpinBox, 0, 1);
    zoomGrid->addWidget(digitalZoomSlider, 0, 2);
    auto* clipLayout = new QVBoxLayout(clipPage);
    clipLayout->addWidget(clipGroupBox);
    clipLayout->addWidget(clipGroupBox_2);
    clipLayout->addLayout(zoomGrid);

    // Other.
    otherPage = page("otherPage");
    frameSpeedGroupBox = group("frameSpeedGroupBox", QObject::tr("Frame Speed"), false);
    // Radio buttons with the same parent exclude one another. The frame speed and snap speed
    // buttons sit in separate group boxes, so one choice of each can be active at the same time.
    // None is checked here.
    normalFSRadioButton = named(new QRadioButton(QObject::tr("Normal")), "normalFSRadioButton");
    highFSRadioButton = named(new QRadioButton(QObject::tr("High")), "highFSRadioButton");
    superFSRadioButton = named(new QRadioButton(QObject::tr("Super")), "superFSRadioButton");
    auto* speedRow = new QHBoxLayout(frameSpeedGroupBox);
    for (QRadioButton* button : {normalFSRadioButton, highFSRadioButton, superFSRadioButton}) speedRow->addWidget(button);
    coolingGroupBox = group("coolingGroupBox", QObject::tr("Cooling"), true);
    temperatureDoubleSpinBox = doubleSpin("temperatureDoubleSpinBox", 1, -50.0, 50.0, 0.5, 0.0);
    // Cooler readings are shown as text in read-only fields: the user can select and copy them but
    // not type, while code can still set them.
    currentStateEdit = named(new QLineEdit("0.0"), "currentStateEdit");
    currentStateEdit->setReadOnly(true);
    currentPowerEdit = named(new QLineEdit("0"), "currentPowerEdit");
    currentPowerEdit->setReadOnly(true);
    auto* coolingGrid = new QGridLayout(coolingGroupBox);
    labelled(coolingGrid, 0, QObject::tr("Temperature"), temperatureDoubleSpinBox);
    labelled(coolingGrid, 1, QObject::tr("Current State"), currentStateEdit);
    labelled(coolingGrid, 2, QObject::tr("Current Power"), currentPowerEdit);
    depthComboBox = named(new QComboBox, "depthComboBox");
    auto* depthGrid = new QGridLayout;
    depthLabel = labelled(depthGrid, 0, QObject::tr("Color Depth"), depthComboBox);
    frameSpeedGroupBox_2 = group("frameSpeedGroupBox_2", QObject::tr("Snap Speed"), false);
    normalSnapSpeedRadioButton = named(new QRadioButton(QObject::tr("Normal")), "normalSnapSpeedRadioButton");
    highSnapSpeedRadioButton = named(new QRadioButton(QObject::tr("High")), "highSnapSpeedRadioButton");
    auto* snapRow = new QHBoxLayout(frameSpeedGroupBox_2);
    snapRow->addWidget(normalSnapSpeedRadioButton);
    snapRow->addWidget(highSnapSpeedRadioButton);
    auto* otherLayout = new QVBoxLayout(otherPage);
    otherLayout->addWidget(frameSpeedGroupBox);
    otherLayout->addWidget(coolingGroupBox);
    otherLayout->addLayout(depthGrid);
    otherLayout->addWidget(frameSpeedGroupBox_2);

    // The pages are handed over once they are complete, and the order of this list is the order in
    // which the panel receives them.
    for (QWidget* task : {settingsPage, previewPage, exposurePage, colorPage, enhancementPage, clipPage, otherPage})
        panel->addTask(task);
}

// Builds a new list at each call; the pointers in it stay owned by the widget tree. Push buttons,
// tool buttons, labels and pages are not in it. The list is kept by hand, so a new control that
// holds a value must be added here too, or callers that walk the list will miss it.
QList<QObject*> NarvoDeviceForm::controls() const
{
    const QList<QObject*> others = {actionStopCamera,
            imageTypeComboBox, imageBitsComboBox, configCombo, previewModeComboBox, captureModeComboBox,
            aeGroupBox, aeCheckBox, longExposureCheckBox, etDoubleSpinBox, etSlider, aeTargetSpinBox, aeTargetSlider,
            agSpinBox, agSlider,
            sceneComboBox, redSpinBox, blueSpinBox, gammaSpinBox, contrastSpinBox, saturationSpinBox, redSlider,
            blueSlider, gammaSlider, contrastSlider, saturationSlider, demosaicMethodComboBox, pseudoColorGroupBox,
            pseudoRedSpinBox, pseudoGreenSpinBox, pseudoBlueSpinBox, pseudoRedSlider, pseudoGreenSlider,
            pseudoBlueSlider,
            cameraSharpenGroupBox, cameraDenoiseGroupBox, usmSharpenGroupBox, denoiseGroupBox, grayStrechGroupBox,
            sharpnessDoubleSpinBox, usmRadiusDoubleSpinBox, usmAmountDoubleSpinBox, sharpnessSlider,
            usmRadiusHorizontalSlider, usmAmountHorizontalSlider, usmThresholdHorizontalSlider, usmThresholdSpinBox,
            denoiseMethodComboBox, grayStrechingMinSlider, grayStrechingMaxSlider,
            clipGroupBox, verticalFlipCheckBox, horizontalFlipCheckBox, digitalZoomDoubleSpinBox, digitalZoomSlider,
            frameSpeedGroupBox, coolingGroupBox, normalFSRadioButton, highFSRadioButton, superFSRadioButton,
            temperatureDoubleSpinBox, currentStateEdit, currentPowerEdit, depthComboBox, normalSnapSpeedRadioButton,
            highSnapSpeedRadioButton};
    // The clip region's controls are listed only in clipRegionControls and appended here, so both
    // lists stay in agreement and no control appears twice.
    return others + clipRegionControls();
}

// The four spin boxes come first and their sliders follow in the same order, so a partner is four
// places further on: top is at index 1 and its slider at index 5.
QList<QObject*> NarvoDeviceForm::clipRegionControls() const
{
    return {clipLeftSpinBox, clipTopSpinBox, clipWidthSpinBox, clipHeightSpinBox,
            clipLeftHorizontalSlider, clipTopHorizontalSlider, clipWidthHorizontalSlider, clipHeightHorizontalSlider};
}

}  // namespace CameraDevice

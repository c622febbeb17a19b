#pragma once

// The controls of the cooled-camera panel, built in code, by the object names the panel
// and its tests address them by.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <Controls/SpinBoxSlider.h>
#include <Controls/TaskPanel.h>

namespace CameraDevice {

// The stop button's icon, from the plug-in's own resources.
inline const char* const kStopCameraIcon = ":/cooled/res/img/StopCamera.png";

struct NarvoDeviceForm {
    QWidget *settingsPage, *previewPage, *exposurePage, *colorPage, *enhancementPage, *clipPage, *otherPage;
    QAction* actionStopCamera;
    QToolButton *stopCameraToolButton, *recordCameraToolButton, *snapToolButton, *multiSnapToolButton,
        *cameraResolutionToolButton, *cameraSettingToolButton;
    QLabel *imageBitsLabel, *captureModeLabel;
    QComboBox *imageTypeComboBox, *imageBitsComboBox, *configCombo;
    QPushButton *addBtn, *defaultBtn, *removeBtn;
    QComboBox *previewModeComboBox, *captureModeComboBox;
    QGroupBox* aeGroupBox;
    QCheckBox *aeCheckBox, *longExposureCheckBox;
    QDoubleSpinBox* etDoubleSpinBox;
    QSlider* etSlider;
    QSpinBox *aeTargetSpinBox, *agSpinBox;
    QSlider *aeTargetSlider, *agSlider;
    QComboBox* sceneComboBox;
    QPushButton *awbBtn, *mwbBtn;
    QDoubleSpinBox *redSpinBox, *blueSpinBox, *gammaSpinBox, *contrastSpinBox, *saturationSpinBox;
    QSlider *redSlider, *blueSlider, *gammaSlider, *contrastSlider, *saturationSlider;
    QLabel* gammaLabel;
    QGroupBox* demosaicMethodGroupBox;
    QComboBox* demosaicMethodComboBox;
    QGroupBox* pseudoColorGroupBox;
    QSpinBox *pseudoRedSpinBox, *pseudoGreenSpinBox, *pseudoBlueSpinBox;
    QSlider *pseudoRedSlider, *pseudoGreenSlider, *pseudoBlueSlider;
    QGroupBox *cameraSharpenGroupBox, *cameraDenoiseGroupBox, *usmSharpenGroupBox, *denoiseGroupBox, *grayStrechGroupBox;
    QDoubleSpinBox *sharpnessDoubleSpinBox, *usmRadiusDoubleSpinBox, *usmAmountDoubleSpinBox;
    QSlider *sharpnessSlider, *usmRadiusHorizontalSlider, *usmAmountHorizontalSlider, *usmThresholdHorizontalSlider;
    QSpinBox* usmThresholdSpinBox;
    QComboBox* denoiseMethodComboBox;
    Controls::SpinBoxSlider *grayStrechingMinSlider, *grayStrechingMaxSlider;
    QGroupBox *clipGroupBox, *clipGroupBox_2;
    QSpinBox *clipLeftSpinBox, *clipTopSpinBox, *clipWidthSpinBox, *clipHeightSpinBox;
    QSlider *clipLeftHorizontalSlider, *clipTopHorizontalSlider, *clipWidthHorizontalSlider, *clipHeightHorizontalSlider;
    QPushButton *selectClipRectBtn, *resetClipBtn;
    QCheckBox *verticalFlipCheckBox, *horizontalFlipCheckBox;
    QLabel* digitalZoomLabel;
    QDoubleSpinBox* digitalZoomDoubleSpinBox;
    QSlider* digitalZoomSlider;
    QGroupBox *frameSpeedGroupBox, *coolingGroupBox, *frameSpeedGroupBox_2;
    QRadioButton *normalFSRadioButton, *highFSRadioButton, *superFSRadioButton;
    QDoubleSpinBox* temperatureDoubleSpinBox;
    QLineEdit *currentStateEdit, *currentPowerEdit;
    QLabel* depthLabel;
    QComboBox* depthComboBox;
    QRadioButton *normalSnapSpeedRadioButton, *highSnapSpeedRadioButton;

    // Builds the controls on the panel's seven pages (added to it in order).
    void setupUi(Controls::TaskPanel* panel);
    // Every control that carries a value or drives a slot.
    QList<QObject*> controls() const;
    // The sliders and spin boxes of the clip region.
    QList<QObject*> clipRegionControls() const;
};

}  // namespace CameraDevice

#pragma once

#include <memory>
#include <utility>

#include "CameraSettings.h"
#include "SettingsPanel.h"

class QComboBox;

namespace Gui {
class HistogramWidget;
}

namespace Ui {
class IndCameraDeviceWidget;
}

namespace CameraDevice {

class CameraSettingsManager;
class IndCameraDevice;

// The GigE camera's settings panel: four task pages (Settings, Basic, Exposure, Color).
// Every change of a control goes to the camera at once through the GigE library and into
// the current profile; it owns the profile store and applies profiles to the camera.
class IndCameraDeviceWidget : public SettingsPanel {
    Q_OBJECT
public:
    IndCameraDeviceWidget(IndCameraDevice* device, QWidget* parent = nullptr);
    ~IndCameraDeviceWidget() override;

    // Opens the profile file of the device type (creating the store on the first call).
    void setDeviceType(const QString& deviceType);
    CameraSettingsManager* settingsManager() const;
    // Shows the record in the controls; the gain controls show the camera's own gains while it
    // keeps them (see applySettings).
    void loadSettings(const CameraSettings& record);
    // Sends the record to the camera. Gains that the camera refuses as a whole (one outside
    // its range: one profile serves cameras of different gain ranges) leave the camera its own
    // gains, and the profile its gains, until the user moves a gain control or balances the
    // white.
    void applySettings(const CameraSettings& record);
    // Copies the controls into the record; the gains only when they are the user's.
    void collectSettings(CameraSettings& record);
    // Copies the controls into the current profile.
    void settingsChanged();

protected slots:
    void onStopCamera(bool checked);
    void onCameraSettingsChanged(int index);
    void onAddSettings();
    void onRemoveSettings();
    void onDefaultSettings();
    void onPreviewMode(int index);
    void onCaptureMode(int index);
    void onAutoExposure(bool checked);
    void onEtDoubleSpinChanged(double value);
    void onEtSliderChanged(int value);
    void onAWB();
    void onGlobalSliderChanged(int value);
    void onRedSliderChanged(int value);
    void onGreenSliderChanged(int value);
    void onBlueSliderChanged(int value);
    void onBrightnessSliderChanged(int value);
    void onContastSliderChanged(int value);
    void onAutoBL_RadioButtonClicked(bool checked);
    void onManualBL_RadioButtonClicked(bool checked);
    void onDisableBL_RadioButtonClicked(bool checked);
    void onBlSliderChanged(int value);
    void onBlDoubleSpinBoxChanged(double value);
    void onGammaCheckBoxClicked(bool checked);
    void onColorCheckBoxClicked(bool checked);
    void onImgaeMirror();

private:
    void connectControls();
    void storeControls() override;
    void fillResolutionList(QComboBox* list, int selected);
    int deviceIndex() const;
    void setLevelControlsEnabled(bool enabled);
    void setGains(int global, int red, int green, int blue);
    // Shows the camera's gains in the gain controls; false when the camera does not answer.
    bool showCameraGains();
    // Stores the controls after the user changed the gains the camera runs with.
    void storeChosenGains();
    // The gain controls keep to the camera's gain range within the form's own, so they offer
    // no gain that the camera refuses.
    void limitGainControls();

    std::unique_ptr<Ui::IndCameraDeviceWidget> form;
    Gui::HistogramWidget* histogramWidget = nullptr;  // this panel shows no histogram
    IndCameraDevice* device;
    std::unique_ptr<CameraSettingsManager> store;
    std::pair<int, int> formGainRange;  // the gain controls' range as the form builds them
    // The camera refused the applied profile's gains: the gain controls show the camera's.
    bool cameraKeepsItsGains = false;
};

}  // namespace CameraDevice

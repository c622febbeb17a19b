#pragma once

#include "ui_CameraSettingWidget.h"

namespace CameraDevice {

class CameraSettingsManager;
class FastlinkDevice;

class CameraSettingWidgetPrivate {
public:
    Ui::CameraSettingWidget ui;
    FastlinkDevice* device = nullptr;            // owns the panel
    CameraSettingsManager* settings = nullptr;  // child of the panel; null before the first open
};

}  // namespace CameraDevice

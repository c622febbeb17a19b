/*
 * Holds the state behind the settings panel, so that the panel's public header needs neither the
 * generated form nor the profile store's definition.
 */
#pragma once

#include <QTimer>
#include <memory>

#include "ui_CameraSettingWidget.h"

namespace Gui {
class HistogramWidget;
}

namespace CameraDevice {

class CameraSettingsManager;
class KorrinDevice;

class CameraSettingWidgetPrivate {
public:
    Ui::CameraSettingWidget ui;
    KorrinDevice* device = nullptr;  // owns the panel
    std::shared_ptr<CameraSettingsManager> settingsManager;
    Gui::HistogramWidget* histogramWidget = nullptr;
    QTimer testTimer;
};

}  // namespace CameraDevice

#pragma once

#include "CameraSettings.h"

namespace Ui {
class CameraSettingWidget;
}

namespace CameraDevice {

class KorrinDevice;

// What the panel of a camera on the 2010 form of the library interface does differently:
// that library has no light frequency, no demosaicing of its own (nor, for the Ombr
// camera, flips shown in the panel), and reports its data width.

// After a profile is shown: the light-frequency buttons disabled; in library mode the
// demosaic selector hidden; for the Ombr camera the flip check boxes hidden.
void showLibraryForm2010(Ui::CameraSettingWidget& ui, const KorrinDevice& device, bool kitMode);

// After the controls are read into record: the values the panel does not read keep what
// `before` held, and DataWide takes the library's data width.
void keepUnreadValues2010(const KorrinDevice& device, const CameraSettings& before, CameraSettings& record,
                          bool kitMode);

}  // namespace CameraDevice

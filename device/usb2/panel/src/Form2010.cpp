/*
 * Fits the panel to a 2010-form library: one function disables or hides controls, the other
 * restores the profile values behind them, so a control added to one usually belongs in the other.
 */
#include "Form2010.h"

#include "CameraSettingWidgetPrivate.h"
#include "LibraryCalls.h"

namespace CameraDevice {

void showLibraryForm2010(Ui::CameraSettingWidget& ui, const KorrinDevice& device, bool kitMode)
{
    ui.lf50RadioButton->setEnabled(false);
    ui.lf60RadioButton->setEnabled(false);
    if (!kitMode)
        ui.demosaicMethodGroupBox->hide();
    if (device.model().form == LibraryForm::Ombr2010) {
        ui.hFlipCheckBox->hide();
        ui.vFlipCheckBox->hide();
    }
}

void keepUnreadValues2010(const KorrinDevice& device, const CameraSettings& before, CameraSettings& record,
                          bool kitMode)
{
    record.LightFrquency = before.LightFrquency;
    // In kit mode the demosaic selector stays visible, so the value read from it stands.
    if (!kitMode)
        record.B2RGBMode = before.B2RGBMode;
    if (device.model().form == LibraryForm::Ombr2010) {
        record.Horizontal = before.Horizontal;
        record.Vertical = before.Vertical;
    }
    callLibrary<Usb2::CameraGetIntFn>(device, "CameraGetDataWide", &record.DataWide);
}

}  // namespace CameraDevice

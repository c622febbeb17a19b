/*
 * Lets the user say how long one pixel is, makes that the current calibration and keeps it in the
 * application's settings. The constructor starts from the current calibration, and accept() writes
 * the choice both to the current calibration and to two settings keys. restoreCalibration() reads
 * those keys back at start-up. A null calibration stands for no unit at all.
 */
#include "Gui/CalibrationDialog.h"

#include <Base/AppConfig.h>
#include <Db/Calibration.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace {

const QString kUnitKey = QStringLiteral("Calibration/Unit");
const QString kRatioKey = QStringLiteral("Calibration/UnitPixelRatio");
// Shares the combo box data and the settings key with the unit values, so it must differ from all
// of them.
constexpr int kNone = -1;

}  // namespace

namespace Gui {

CalibrationDialog::CalibrationDialog(QWidget* parent)
    : QDialog(parent)
    , unitBox(new QComboBox)
    , lengthBox(new QDoubleSpinBox)
{
    setObjectName(QStringLiteral("calibrationDialog"));
    setWindowTitle(tr("Calibration"));
    unitBox->setObjectName(QStringLiteral("unitComboBox"));
    lengthBox->setObjectName(QStringLiteral("pixelLengthSpinBox"));
    unitBox->addItem(tr("None (pixels)"), kNone);
    for (Db::Calibration::UnitType unit : {Db::Calibration::Nanometer, Db::Calibration::Micrometer,
                                           Db::Calibration::Millimeter, Db::Calibration::Centimeter,
                                           Db::Calibration::Meter})
        unitBox->addItem(Db::Calibration::unitType2String(unit), unit);
    // Set before the range, because the spin box rounds its limits to its decimals: at the default
    // two, 0.000001 would become 0.
    lengthBox->setDecimals(6);
    lengthBox->setRange(0.000001, 1000000.0);
    lengthBox->setValue(1.0);
    if (const Db::Calibration* current = YrDbCurrentCalibration()) {
        unitBox->setCurrentIndex(unitBox->findData(current->unitType()));
        lengthBox->setValue(current->unitPixelRatio());
    }
    // The connection below is made after the first index is chosen and so misses it; the state is
    // set once by hand here.
    lengthBox->setEnabled(unitBox->currentData().toInt() != kNone);
    connect(unitBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { lengthBox->setEnabled(unitBox->currentData().toInt() != kNone); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CalibrationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CalibrationDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Unit:"), unitBox);
    layout->addRow(tr("Length of one pixel:"), lengthBox);
    layout->addRow(buttons);
}

CalibrationDialog::~CalibrationDialog() = default;

void CalibrationDialog::accept()
{
    const int unit = unitBox->currentData().toInt();
    if (unit == kNone) {
        YrDbSetCurrentCalibration(nullptr);
    } else {
        const Db::Calibration calibration(lengthBox->value(), static_cast<Db::Calibration::UnitType>(unit));
        YrDbSetCurrentCalibration(&calibration);
    }
    // The length is saved for None too. Cancel runs reject() instead, which leaves the settings
    // and the current calibration as they were.
    YrBaseAppConfig()->setValue(kUnitKey, unit);
    YrBaseAppConfig()->setValue(kRatioKey, lengthBox->value());
    QDialog::accept();
}

void restoreCalibration()
{
    const int unit = YrBaseAppConfig()->value(kUnitKey, kNone).toInt();
    const double ratio = YrBaseAppConfig()->value(kRatioKey, 1.0).toDouble();
    // Guards the cast below: a stored number outside the range from Pixel to Meter clears the
    // calibration instead of becoming an invalid unit.
    if (unit < Db::Calibration::Pixel || unit > Db::Calibration::Meter) {
        YrDbSetCurrentCalibration(nullptr);
        return;
    }
    const Db::Calibration calibration(ratio, static_cast<Db::Calibration::UnitType>(unit));
    YrDbSetCurrentCalibration(&calibration);
}

}  // namespace Gui

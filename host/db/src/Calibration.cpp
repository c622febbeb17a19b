/*
 * Keeps one calibration for the whole process and turns units into symbols. The setter stores a
 * copy in a static pointer and the getter lends that copy out, so a pointer got earlier is dead
 * once the setter has run.
 */
#include "Db/Calibration.h"

#include <memory>

namespace {

std::unique_ptr<Db::Calibration>& current()
{
    static std::unique_ptr<Db::Calibration> calibration;
    return calibration;
}

}  // namespace

namespace Db {

Calibration::Calibration(double unitPixelRatio, UnitType unit)
    : ratio(unitPixelRatio)
    , unit(unit)
{
}

QString Calibration::unitType2String(UnitType type)
{
    switch (type) {
    case Pixel:
        return QStringLiteral("px");
    case Nanometer:
        return QStringLiteral("nm");
    case Micrometer:
        return QStringLiteral("\u00b5m");
    case Millimeter:
        return QStringLiteral("mm");
    case Centimeter:
        return QStringLiteral("cm");
    case Meter:
        return QStringLiteral("m");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

}  // namespace Db

Db::Calibration* YrDbCurrentCalibration()
{
    return current().get();
}

void YrDbSetCurrentCalibration(const Db::Calibration* calibration)
{
    // A NaN ratio fails the comparison and clears the calibration too. The copy is made before the
    // old one is deleted, so passing the current calibration back in works.
    if (calibration && calibration->unitPixelRatio() > 0)
        current() = std::make_unique<Db::Calibration>(*calibration);
    else
        current().reset();
}

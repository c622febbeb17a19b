#pragma once

#include <QString>

#include "DbExport.h"

namespace Db {

// A length calibration of the images: the length, in its unit, of one image pixel.
class DB_EXPORT Calibration {
public:
    enum UnitType { Pixel, Nanometer, Micrometer, Millimeter, Centimeter, Meter };

    Calibration(double unitPixelRatio, UnitType unit);

    double unitPixelRatio() const { return ratio; }
    UnitType unitType() const { return unit; }

    // The unit's symbol: "px", "nm", "µm", "mm", "cm", "m".
    static QString unitType2String(UnitType type);

private:
    double ratio;
    UnitType unit;
};

}  // namespace Db

// The calibration in use, or null when the images are not calibrated (lengths in pixels).
// GUI thread.
DB_EXPORT Db::Calibration* YrDbCurrentCalibration();
// Makes a copy of the calibration current; null, or a ratio that is not above 0, clears it.
DB_EXPORT void YrDbSetCurrentCalibration(const Db::Calibration* calibration);

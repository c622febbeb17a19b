#pragma once

#include <QString>
#include <QVariant>
#include <array>

namespace Tallomir {

// A quantity of the results: its name (in lookups, settings and menus) and the source text
// of its caption (translated in the context "Tallomir::TallomirReportData").
struct MeasureField {
    QString name;
    const char* text;
};

// The results' columns in order: "ID", "Area", "Diameter".
const std::array<MeasureField, 3>& measureFields();

// One counted object: its number (from 0, the label drawn on the picture), area and
// diameter in the calibration's unit.
struct MeasureRecord {
    int number = 0;
    double area = 0;
    double diameter = 0;

    // The number as an int for "ID", the area for "Area", the diameter for "Diameter";
    // invalid for any other name.
    QVariant value(const QString& name) const;
};

}  // namespace Tallomir

/*
 * Holds the fixed table of result columns and looks up a record's value by column name. The names
 * compared in value() must match those in measureFields(), or a column would yield an invalid
 * QVariant.
 */
#include "MeasureRecord.h"

namespace Tallomir {

const std::array<MeasureField, 3>& measureFields()
{
    static const std::array<MeasureField, 3> fields = {{
        {QStringLiteral("ID"), QT_TRANSLATE_NOOP("Tallomir::TallomirReportData", "ID")},
        {QStringLiteral("Area"), QT_TRANSLATE_NOOP("Tallomir::TallomirReportData", "Area")},
        {QStringLiteral("Diameter"), QT_TRANSLATE_NOOP("Tallomir::TallomirReportData", "Diameter")},
    }};
    return fields;
}

QVariant MeasureRecord::value(const QString& name) const
{
    if (name == QLatin1String("ID"))
        return number;
    if (name == QLatin1String("Area"))
        return area;
    if (name == QLatin1String("Diameter"))
        return diameter;
    return QVariant();
}

}  // namespace Tallomir

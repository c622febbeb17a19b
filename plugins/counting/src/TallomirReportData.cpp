/*
 * Keeps the measured records and serves them to views through a read-only table model. Adding or
 * clearing records tells the views nothing; resetModel, called once the batch is complete, makes
 * them read everything again. Both classes work on the same vector, which lives in the model.
 */
#include "TallomirReportData.h"

#include <QCoreApplication>

namespace Tallomir {

TallomirReportData::TallomirReportData()
    : d(std::make_unique<TallomirReportDataPrivate>())
{
}

TallomirReportData::~TallomirReportData() = default;

QAbstractTableModel* TallomirReportData::model() const
{
    // The model is still owned here; callers must not delete it or use it after this object is
    // gone.
    return d.get();
}

void TallomirReportData::appendRecord(std::unique_ptr<MeasureRecord> record)
{
    d->records.push_back(std::move(record));
}

void TallomirReportData::clearRecords()
{
    // Destroys the records, so pointers taken from records() are dead afterwards.
    d->records.clear();
}

void TallomirReportData::resetModel()
{
    d->reset();
}

const std::vector<std::unique_ptr<MeasureRecord>>& TallomirReportData::records() const
{
    return d->records;
}

void TallomirReportDataPrivate::reset()
{
    beginResetModel();
    endResetModel();
}

int TallomirReportDataPrivate::rowCount(const QModelIndex&) const
{
    return static_cast<int>(records.size());
}

int TallomirReportDataPrivate::columnCount(const QModelIndex&) const
{
    return static_cast<int>(measureFields().size());
}

QVariant TallomirReportDataPrivate::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // The upper bounds matter between clearRecords and resetModel: a view may still ask for row 5
    // of an empty vector and then gets an empty cell.
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.row() < rowCount()
        && index.column() < columnCount())
        return records[static_cast<size_t>(index.row())]->value(measureFields()[static_cast<size_t>(index.column())].name);
    return QVariant();
}

QVariant TallomirReportDataPrivate::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section;
    if (section < 0 || section >= columnCount())
        return QVariant();
    return QCoreApplication::translate("Tallomir::TallomirReportData", measureFields()[static_cast<size_t>(section)].text);
}

}  // namespace Tallomir

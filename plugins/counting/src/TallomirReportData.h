#pragma once

#include <QAbstractTableModel>
#include <QObject>
#include <memory>
#include <vector>

#include "MeasureRecord.h"

namespace Tallomir {

class TallomirReportDataPrivate;

// The results of the last count: one record per counted object, shown by a table model with
// the columns "ID", "Area" and "Diameter".
class TallomirReportData : public QObject {
    Q_OBJECT
public:
    TallomirReportData();
    ~TallomirReportData() override;

    QAbstractTableModel* model() const;
    // Takes the record; the model learns of it at the next resetModel.
    void appendRecord(std::unique_ptr<MeasureRecord> record);
    void clearRecords();
    // Lets the views show the records as they are now.
    void resetModel();
    const std::vector<std::unique_ptr<MeasureRecord>>& records() const;

private:
    std::unique_ptr<TallomirReportDataPrivate> d;
};

// The table model: records as rows, the measure fields as columns; cells aligned right and
// vertically centred; rows numbered from 0.
class TallomirReportDataPrivate : public QAbstractTableModel {
    Q_OBJECT
public:
    TallomirReportDataPrivate() = default;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    std::vector<std::unique_ptr<MeasureRecord>> records;

    void reset();
};

}  // namespace Tallomir

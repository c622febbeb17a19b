#pragma once

#include <QWidget>

class QTableWidget;

namespace Fluorescence {

class AnalysisSystem;

// The "Analysis" panel of the fluorescence window: the region tools, repeat and delete,
// and the table of the region objects with their name, area and intensity.
class AnalysisWidget : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisWidget(QWidget* parent);
    ~AnalysisWidget() override;

    QTableWidget* table() const { return tableWidget; }

signals:
    void deleteObject(int index);

protected slots:
    // Lists every object of the system anew.
    void onUpdateTable();
    // Selects the object of the current row in the view, and only it.
    void onTableRowChanged();
    // Removes the current row and deletes its object.
    void onDeleteTableRow();

private:
    void setupForm();

    AnalysisSystem* system = nullptr;
    QTableWidget* tableWidget;
};

}  // namespace Fluorescence

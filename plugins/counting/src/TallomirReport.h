#pragma once

#include <QList>
#include <QWidget>
#include <vector>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableView;

namespace Controls {
class SpinBoxSlider;
}

namespace Tallomir {

class HistogramWidget;
class TallomirReportData;

// One class of the report: a percentage of the sorted values and the value there.
class classWidget : public QWidget {
    Q_OBJECT
public:
    classWidget(QWidget* parent, int classIndex, int percentage);

    int classIndex() const { return index; }
    QSpinBox* percentageBox() const { return percentageSpinBox; }
    QLineEdit* boundaryField() const { return boundary; }

private:
    int index;
    QSpinBox* percentageSpinBox;
    QLineEdit* boundary;
};

// The "Report" panel: the quantity that filters and classifies the objects ("Area" or
// "Diameter") and its range, a 100-bin histogram of the quantity over the counted objects,
// the class boundaries at chosen percentages, and the results table.
class TallomirReport : public QWidget {
    Q_OBJECT
public:
    explicit TallomirReport(QWidget* parent = nullptr);
    ~TallomirReport() override;

    void setReportData(TallomirReportData* data);
    // Histogram and class boundaries of the current results.
    void updateReport();

    HistogramWidget* histogramWidget() const { return histogramView; }
    QList<classWidget*> classes() const { return classWidgets; }
    const std::vector<double>& sortedValues() const { return sorted; }
    const std::vector<int>& binCounts() const { return counts; }

signals:
    void updateTallomirData(int min, int max, const QString& name);

public slots:
    void onRangeChanged();
    void onClassNameChanged(int index);
    void onClassValueChanged();
    void onSaveSettings();

private:
    void setupForm();
    QString currentName() const;

    TallomirReportData* results = nullptr;
    HistogramWidget* histogramView = nullptr;
    QList<classWidget*> classWidgets;
    std::vector<double> sorted;
    std::vector<int> counts;
    QComboBox* classNameComboBox = nullptr;
    Controls::SpinBoxSlider* minRangeSlider = nullptr;
    Controls::SpinBoxSlider* maxRangeSlider = nullptr;
    QTableView* tableView = nullptr;
    QLayout* classLayout = nullptr;
};

}  // namespace Tallomir

/*
 * Builds the report panel and turns the current records into a histogram and class boundaries.
 * Moving a range slider or choosing another quantity only emits updateTallomirData; the figures
 * here change when updateReport is called. That method reads the chosen quantity from the records,
 * keeps the values in sorted and the bins in counts, and ends in onClassValueChanged. A changed
 * percentage runs that last step alone, on the values already sorted. The constructor restores the
 * quantity and the percentages that onSaveSettings wrote.
 */
#include "TallomirReport.h"

#include <Controls/SpinBoxSlider.h>
#include <Db/Calibration.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "HistogramWidget.h"
#include "MeasureRecord.h"
#include "ReportStatistics.h"
#include "TallomirReportData.h"
#include "TallomirSettings.h"

namespace Tallomir {

namespace {

constexpr int kRangeMaximum = 9999;
constexpr int kRowHeight = 20;

QGroupBox* groupBox(const char* name, const QString& title)
{
    auto* box = new QGroupBox(title);
    box->setObjectName(QLatin1String(name));
    box->setStyleSheet(QStringLiteral("color:black"));
    return box;
}

}  // namespace

classWidget::classWidget(QWidget* parent, int classIndex, int percentage)
    : QWidget(parent)
    , index(classIndex)
    , percentageSpinBox(new QSpinBox)
    , boundary(new QLineEdit)
{
    // The range goes first because a new QSpinBox ends at 99, which would cut a percentage of 100.
    percentageSpinBox->setRange(0, 100);
    percentageSpinBox->setValue(percentage);
    boundary->setReadOnly(true);
    // Room for a boundary of five digits in the platform's font.
    boundary->setMinimumWidth(boundary->fontMetrics().horizontalAdvance(QStringLiteral("00000.000\u00b5m\u00b2")) + 12);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(tr("class%1(%)").arg(classIndex));
    auto* boundaryLabel = new QLabel(tr("boundary:"));
    for (QWidget* part : {static_cast<QWidget*>(name), static_cast<QWidget*>(percentageSpinBox),
                          static_cast<QWidget*>(boundaryLabel), static_cast<QWidget*>(boundary)}) {
        part->setMaximumHeight(kRowHeight);
        layout->addWidget(part);
    }
}

TallomirReport::TallomirReport(QWidget* parent)
    : QWidget(parent)
{
    // This has to come first: the loops below fill the combo box and the class layout it creates.
    setupForm();
    // The item text is translated, while the item data keeps the field's own name, which the
    // records, the settings and updateTallomirData use.
    for (const MeasureField& field : measureFields()) {
        if (field.name != QLatin1String("ID") && field.name != QLatin1String("Class"))
            classNameComboBox->addItem(QCoreApplication::translate("Tallomir::TallomirReportData", field.text),
                                       field.name);
    }
    if (QSettings* settings = tallomirSettings()) {
        {
            // Restoring the stored choice must not run onClassNameChanged as a user's change
            // would. A stored name that matches no item gives index -1 and leaves nothing
            // selected.
            const QSignalBlocker blocker(classNameComboBox);
            classNameComboBox->setCurrentIndex(
                classNameComboBox->findData(settings->value(settingsKey("ClassName"), settingsKey("Area")).toString()));
        }
        const QVariantList stored = settings->value(settingsKey("ClassValueList"), QVariantList{10, 50, 90}).toList();
        // The group closes as soon as both values are read; left open, it would prefix the keys of
        // whoever uses the same settings object next.
        settings->endGroup();
        for (int i = 0; i < stored.size(); ++i) {
            // One row per stored percentage, so the default list gives rows 0 to 2 for 10, 50 and
            // 90. The 50 passed here is replaced at once, before the connection exists, so loading
            // triggers no recalculation.
            auto* widget = new classWidget(this, i, 50);
            widget->percentageBox()->setValue(stored[i].toInt());
            classLayout->addWidget(widget);
            classWidgets.append(widget);
            connect(widget->percentageBox(), QOverload<int>::of(&QSpinBox::valueChanged), this,
                    &TallomirReport::onClassValueChanged);
        }
    }
}

TallomirReport::~TallomirReport() = default;

void TallomirReport::setupForm()
{
    setObjectName(QStringLiteral("TallomirReportForm"));
    setWindowTitle(QStringLiteral("TallomirReport"));
    resize(312, 691);

    QGroupBox* filter = groupBox("groupBox_3", tr("Filter"));
    classNameComboBox = new QComboBox;
    classNameComboBox->setObjectName(QStringLiteral("classNameComboBox"));
    classNameComboBox->setMinimumHeight(30);
    auto* filterLayout = new QHBoxLayout(filter);
    filterLayout->addWidget(new QLabel(tr("Type:")));
    filterLayout->addWidget(classNameComboBox, 1);

    QGroupBox* histogram = groupBox("groupBox", tr("Result Histogram"));
    histogramView = new HistogramWidget;
    auto* histogramLayout = new QVBoxLayout(histogram);
    histogramLayout->addWidget(histogramView);

    QGroupBox* range = groupBox("groupBox_2", tr("Range"));
    minRangeSlider = new Controls::SpinBoxSlider;
    minRangeSlider->setObjectName(QStringLiteral("minRangeSlider"));
    maxRangeSlider = new Controls::SpinBoxSlider;
    maxRangeSlider->setObjectName(QStringLiteral("maxRangeSlider"));
    auto* rangeLayout = new QGridLayout(range);
    rangeLayout->addWidget(new QLabel(tr("Min:")), 0, 0);
    rangeLayout->addWidget(minRangeSlider, 0, 1);
    rangeLayout->addWidget(new QLabel(tr("Max:")), 1, 0);
    rangeLayout->addWidget(maxRangeSlider, 1, 1);
    for (Controls::SpinBoxSlider* slider : {minRangeSlider, maxRangeSlider})
        slider->setMaximum(kRangeMaximum);

    QGroupBox* classBox = groupBox("groupBox_4", tr("Class"));
    auto* classBoxLayout = new QVBoxLayout(classBox);
    classLayout = classBoxLayout;

    tableView = new QTableView;
    tableView->setObjectName(QStringLiteral("tableView"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(histogram);
    layout->addWidget(range);
    layout->addWidget(classBox);
    layout->addWidget(tableView, 1);

    connect(minRangeSlider, &Controls::SpinBoxSlider::valueChanged, this, &TallomirReport::onRangeChanged);
    connect(maxRangeSlider, &Controls::SpinBoxSlider::valueChanged, this, &TallomirReport::onRangeChanged);
    connect(classNameComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TallomirReport::onClassNameChanged);
}

// The data stays the caller's and has to outlive its use here, since updateReport reads through
// the pointer. With null, updateReport works on no values.
void TallomirReport::setReportData(TallomirReportData* data)
{
    results = data;
    if (!results)
        return;
    tableView->setModel(results->model());
    // Widths can only be set once the model has given the header its columns.
    const int widths[] = {40, 80, 80};
    for (int column = 0; column < 3; ++column)
        tableView->setColumnWidth(column, widths[column]);
}

QString TallomirReport::currentName() const
{
    return classNameComboBox->currentData().toString();
}

void TallomirReport::onRangeChanged()
{
    const int min = minRangeSlider->value();
    const int max = maxRangeSlider->value();
    // When one slider is moved past the other the range is inverted, say 50 to 20, and no request
    // goes out until a change makes it valid again.
    if (max < min)
        return;
    emit updateTallomirData(min, max, currentName());
}

void TallomirReport::onClassNameChanged(int index)
{
    emit updateTallomirData(minRangeSlider->value(), maxRangeSlider->value(),
                            classNameComboBox->itemData(index).toString());
}

void TallomirReport::updateReport()
{
    const QString name = currentName();
    std::vector<double> values;
    if (results) {
        for (const auto& record : results->records())
            values.push_back(record->value(name).toDouble());
    }
    // The namespace is spelled out because the class has members called sortedValues and
    // binCounts, which would hide these functions. The sorting comes first: reportRange and later
    // onClassValueChanged both need its result.
    sorted = Tallomir::sortedValues(values);
    const auto [lo, hi] = reportRange(minRangeSlider->value(), maxRangeSlider->value(), sorted);
    counts = Tallomir::binCounts(values, lo, hi);
    histogramView->setFillColor(Qt::red);
    histogramView->setCurve(counts.data(), kReportBins, Qt::red);
    histogramView->clearMarkers();
    histogramView->update();
    onClassValueChanged();
}

void TallomirReport::onClassValueChanged()
{
    // Without values there is no percentile to look up, so the fields keep the text they had.
    if (sorted.empty())
        return;
    // Pixels are the unit unless a calibration is set. An area adds a superscript two, so without
    // a calibration Area reads px² and Diameter px.
    QString unit = QStringLiteral("px");
    if (const Db::Calibration* calibration = YrDbCurrentCalibration())
        unit = Db::Calibration::unitType2String(calibration->unitType());
    if (currentName() == QLatin1String("Area"))
        unit += QChar(0x00B2);
    for (classWidget* widget : classWidgets)
        widget->boundaryField()->setText(boundaryText(percentileValue(sorted, widget->percentageBox()->value()), unit));
}

void TallomirReport::onSaveSettings()
{
    QSettings* settings = tallomirSettings();
    if (!settings)
        return;
    // The row order becomes the list order, from which the constructor numbers the classes again.
    QVariantList percentages;
    for (const classWidget* widget : classWidgets)
        percentages.append(widget->percentageBox()->value());
    settings->setValue(settingsKey("ClassName"), currentName());
    settings->setValue(settingsKey("ClassValueList"), percentages);
    settings->endGroup();
    settings->sync();
}

}  // namespace Tallomir

/*
 * Builds the side panel of region tools and the result table, and keeps the table in step with the
 * analysis system. The constructor lays out the form first, then looks up buttons by object name
 * and connects them to the system that the main window gives. Data comes in through the system's
 * update signal, on which the table is refilled; selections and deletions go back by row number.
 * That works because table row n stands for entry n of the system's object list, an order the
 * slots here rely on.
 */
#include "AnalysisWidget.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "AnalysisObjects.h"
#include "AnalysisSystem.h"
#include "AnalysisTools.h"
#include "CmdFluorescence.h"
#include "FluorescenceWidget.h"

namespace Fluorescence {

namespace {

// A null icon or toolTip leaves that property of the button unset. Both sizes are side lengths of
// squares.
struct ButtonEntry {
    const char* objectName;
    const char* icon;
    const char* toolTip;
    int minimumSize;
    int iconSize;
};

// The first two have neither icon nor tool tip because the constructor gives them a default
// action, from which QToolButton takes both.
const ButtonEntry kToolButtons[] = {
    {"rectangleTool", nullptr, nullptr, 35, 32},
    {"circleTool", nullptr, nullptr, 35, 32},
    {"repeatTool", "FluorescenceRepeat.png", QT_TRANSLATE_NOOP("AnalysisWidget", "Repeat the last tool."), 35, 32},
    {"deleteTool", "DeleteObject.png", QT_TRANSLATE_NOOP("AnalysisWidget", "Delete the selected object."), 35, 32},
};

const ButtonEntry kTableButtons[] = {
    {"deleteItem", nullptr, QT_TRANSLATE_NOOP("AnalysisWidget", "Delete the selected object."), 23, 16},
    {"saveTableToExcel", "ExportExcel.png", QT_TRANSLATE_NOOP("AnalysisWidget", "Save the tabel to Excel."), 23, 16},
    {"saveTableToPDF", "ExportPdf.png", QT_TRANSLATE_NOOP("AnalysisWidget", "Save the table to PDF."), 23, 16},
};

QHBoxLayout* buttonRow(QWidget* parent, const ButtonEntry* entries, size_t count)
{
    auto* row = new QHBoxLayout;
    for (size_t i = 0; i < count; ++i) {
        auto* button = new QToolButton(parent);
        // The constructor finds buttons again by these names, so a renamed entry must be renamed
        // there too.
        button->setObjectName(QLatin1String(entries[i].objectName));
        if (entries[i].icon)
            button->setIcon(QIcon(QStringLiteral(":/res/img/") + QLatin1String(entries[i].icon)));
        if (entries[i].toolTip)
            button->setToolTip(QCoreApplication::translate("AnalysisWidget", entries[i].toolTip));
        button->setMinimumSize(entries[i].minimumSize, entries[i].minimumSize);
        button->setIconSize(QSize(entries[i].iconSize, entries[i].iconSize));
        row->addWidget(button);
    }
    row->addStretch();
    return row;
}

}  // namespace

AnalysisWidget::AnalysisWidget(QWidget* parent)
    : QWidget(parent)
    , tableWidget(new QTableWidget(0, 3))
{
    // Must come first: the findChild calls below need the buttons to exist as children of this
    // widget.
    setupForm();
    // The system stays null when no main window is registered; the tools are then left
    // unconnected, and the slots that read the object list return at once.
    if (FluorescenceWidget* window = GetMainWindow())
        system = window->analysisSystem();
    if (system) {
        findChild<QToolButton*>(QStringLiteral("rectangleTool"))->setDefaultAction(system->tool(QStringLiteral("RectTool")));
        findChild<QToolButton*>(QStringLiteral("circleTool"))
            ->setDefaultAction(system->tool(QStringLiteral("CircleTool")));
        connect(system, &AnalysisSystem::update, this, &AnalysisWidget::onUpdateTable);
        connect(this, &AnalysisWidget::deleteObject, system,
                QOverload<int>::of(&AnalysisSystem::onDeleteObject));
        connect(findChild<QToolButton*>(QStringLiteral("repeatTool")), &QToolButton::clicked, system,
                &AnalysisSystem::onRepeat);
    }
    connect(tableWidget, &QTableWidget::itemSelectionChanged, this, &AnalysisWidget::onTableRowChanged);
    connect(findChild<QToolButton*>(QStringLiteral("deleteItem")), &QToolButton::clicked, this,
            &AnalysisWidget::onDeleteTableRow);
}

AnalysisWidget::~AnalysisWidget() = default;

void AnalysisWidget::setupForm()
{
    setObjectName(QStringLiteral("AnalysisWidget"));
    resize(212, 584);
    setWindowTitle(tr("Analysis Widget"));
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setMinimumHeight(400);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setHorizontalHeaderLabels({tr("Name"), tr("Area"), tr("Intensity")});
    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttonRow(this, kToolButtons, std::size(kToolButtons)));
    layout->addLayout(buttonRow(this, kTableButtons, std::size(kTableButtons)));
    layout->addWidget(tableWidget, 1);
}

void AnalysisWidget::onUpdateTable()
{
    if (!system)
        return;
    // Rebuilding from nothing deletes the old items and keeps row n equal to object n.
    tableWidget->setRowCount(0);
    for (const AnalysisObjectInterface* object : system->objects()) {
        const int row = tableWidget->rowCount();
        tableWidget->insertRow(row);
        tableWidget->setItem(row, 0, new QTableWidgetItem(object->typeName()));
        // Six significant digits: 1234567 is shown as 1.23457e+06.
        tableWidget->setItem(row, 1, new QTableWidgetItem(QString::number(object->area(), 'g', 6)));
        tableWidget->setItem(row, 2, new QTableWidgetItem(QString::number(object->intensity(), 'g', 6)));
    }
}

void AnalysisWidget::onTableRowChanged()
{
    if (!system)
        return;
    const int row = tableWidget->currentRow();
    const QList<AnalysisObjectInterface*> objects = system->objects();
    // The row is -1 without a current cell; the upper bound guards the list access should table
    // and list differ in length.
    if (row < 0 || row >= objects.size())
        return;
    for (int i = 0; i < objects.size(); ++i)
        objects[i]->setSelected(i == row);
}

void AnalysisWidget::onDeleteTableRow()
{
    // Read before removeRow, which can change the current row; the signal must carry the index of
    // the deleted object.
    const int row = tableWidget->currentRow();
    if (row < 0)
        return;
    tableWidget->removeRow(row);
    emit deleteObject(row);
}

}  // namespace Fluorescence

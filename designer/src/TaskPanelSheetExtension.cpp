/*
 * Shows three properties of a task panel's current page as if they were the panel's own. Each
 * method first asks addedIndex where an index belongs: a negative answer means it is not an added
 * property and goes to the base class or the base sheet, otherwise it is a position in the tables
 * below. For an added property, pageProperty finds the current page's sheet anew on each call, so
 * the values follow the page switches. A write goes to the page first and is then copied to the
 * panel's task.
 */
#include "TaskPanelSheetExtension.h"

#include <Controls/TaskPanel.h>
#include <QVariant>
#include <QtDesigner/QExtensionManager>

namespace {

// In the order of the added properties.
const char* const kAddedProperties[] = {"currentTaskName", "currentTaskIcon", "currentTaskTitle"};
// Matched by position with kAddedProperties and AddedProperty, so the three must change together:
// position 2 is TaskTitle, "currentTaskTitle" and the page's "windowTitle".
const char* const kPageProperties[] = {"objectName", "windowIcon", "windowTitle"};
enum AddedProperty { TaskName, TaskIcon, TaskTitle };

// The base class gets the names in table order, and the positions from addedIndex are used as
// indexes into the same tables.
QStringList addedPropertyNames()
{
    QStringList names;
    for (const char* name : kAddedProperties)
        names << QLatin1String(name);
    return names;
}

}  // namespace

TaskPanelSheetExtension::TaskPanelSheetExtension(QExtensionManager* manager, QObject* object,
                                                 QObject* designerExtension, QObject* parent)
    : SheetExtension(manager, object, designerExtension, addedPropertyNames(), parent)
    , panel(qobject_cast<Controls::TaskPanel*>(object))
{
}

TaskPanelSheetExtension::PageProperty TaskPanelSheetExtension::pageProperty(int addedPosition) const
{
    // The panel is null if the sheet was made for an object of another class; the result is then a
    // null sheet, as it is without a current page.
    QWidget* page = panel ? panel->currentTask() : nullptr;
    auto* sheet = page ? qt_extension<QDesignerPropertySheetExtension*>(manager, page) : nullptr;
    if (!sheet)
        return {};
    return {sheet, sheet->indexOf(QLatin1String(kPageProperties[addedPosition]))};
}

// Needs a panel with a current page. setProperty calls it only after pageProperty returned a
// sheet, which proves both.
void TaskPanelSheetExtension::updateTask(int addedPosition)
{
    QWidget* page = panel->currentTask();
    const int current = panel->currentIndex();
    switch (addedPosition) {
    // Read back from the page rather than taken from the value written, since Designer may pass a
    // type of its own where the panel needs a plain string or icon.
    case TaskName: panel->setTaskName(current, page->objectName()); break;
    case TaskIcon: panel->setTaskIcon(current, page->windowIcon()); break;
    case TaskTitle: panel->setTaskTitle(current, page->windowTitle()); break;
    }
}

void TaskPanelSheetExtension::setPropertyGroup(int index, const QString& group)
{
    // The added properties keep their group whatever Designer asks; setVisible and setAttribute
    // ignore them in the same way.
    if (addedIndex(index) < 0 && baseSheet)
        baseSheet->setPropertyGroup(baseIndex(index), group);
}

void TaskPanelSheetExtension::setVisible(int index, bool visible)
{
    if (addedIndex(index) < 0 && baseSheet)
        baseSheet->setVisible(baseIndex(index), visible);
}

void TaskPanelSheetExtension::setAttribute(int index, bool attribute)
{
    if (addedIndex(index) < 0 && baseSheet)
        baseSheet->setAttribute(baseIndex(index), attribute);
}

QVariant TaskPanelSheetExtension::property(int index) const
{
    const int position = addedIndex(index);
    if (position < 0)
        return SheetExtension::property(index);
    const PageProperty page = pageProperty(position);
    // An invalid value tells the caller that there is no current page to read from.
    return page.sheet ? page.sheet->property(page.index) : QVariant();
}

void TaskPanelSheetExtension::setProperty(int index, const QVariant& value)
{
    const int position = addedIndex(index);
    if (position < 0) {
        SheetExtension::setProperty(index, value);
        return;
    }
    const PageProperty page = pageProperty(position);
    if (!page.sheet)
        return;
    // Must come before updateTask, which reads the new value from the page.
    page.sheet->setProperty(page.index, value);
    updateTask(position);
}

bool TaskPanelSheetExtension::hasReset(int index) const
{
    const int position = addedIndex(index);
    if (position < 0)
        return SheetExtension::hasReset(index);
    const PageProperty page = pageProperty(position);
    // Without a page the answer is false, and the null check keeps the page's sheet from being
    // called.
    return page.sheet && page.sheet->hasReset(page.index);
}

bool TaskPanelSheetExtension::reset(int index)
{
    const int position = addedIndex(index);
    if (position < 0)
        return SheetExtension::reset(index);
    const PageProperty page = pageProperty(position);
    return page.sheet && page.sheet->reset(page.index);
}

bool TaskPanelSheetExtension::isChanged(int index) const
{
    const int position = addedIndex(index);
    if (position < 0)
        return SheetExtension::isChanged(index);
    const PageProperty page = pageProperty(position);
    return page.sheet && page.sheet->isChanged(page.index);
}

void TaskPanelSheetExtension::setChanged(int index, bool changed)
{
    const int position = addedIndex(index);
    if (position < 0) {
        SheetExtension::setChanged(index, changed);
        return;
    }
    const PageProperty page = pageProperty(position);
    if (page.sheet)
        page.sheet->setChanged(page.index, changed);
}

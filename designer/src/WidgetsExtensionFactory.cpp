#include "WidgetsExtensionFactory.h"

#include "TaskPanelContainerExtension.h"
#include "TaskPanelSheetExtension.h"

#include <Controls/TaskPanel.h>
#include <QMutex>
#include <QtDesigner/QDesignerContainerExtension>
#include <QtDesigner/QDesignerDynamicPropertySheetExtension>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QExtensionManager>

namespace {

// Held while a sheet is made: the manager is asked for Designer's own sheet of the same
// object then, which reaches this factory again, and the factory must answer none.
QMutex sheetCreation;

}  // namespace

WidgetsExtensionFactory::WidgetsExtensionFactory(QExtensionManager* manager) : QExtensionFactory(nullptr), manager(manager)
{
    setParent(manager);
}

QObject* WidgetsExtensionFactory::createExtension(QObject* object, const QString& iid, QObject* parent) const
{
    if (iid == Q_TYPEID(QDesignerContainerExtension)) {
        auto* panel = qobject_cast<Controls::TaskPanel*>(object);
        return panel ? new TaskPanelContainerExtension(panel, parent) : nullptr;
    }
    if (iid == Q_TYPEID(QDesignerPropertySheetExtension) || iid == Q_TYPEID(QDesignerDynamicPropertySheetExtension))
        return createSheet(object, iid, parent);
    return nullptr;
}

QObject* WidgetsExtensionFactory::createSheet(QObject* object, const QString& iid, QObject* parent) const
{
    if (!sheetCreation.tryLock())
        return nullptr;
    if (!qobject_cast<Controls::TaskPanel*>(object)) {
        sheetCreation.unlock();
        return nullptr;
    }
    QObject* designerExtension = manager->extension(object, iid);
    sheetCreation.unlock();
    return new TaskPanelSheetExtension(manager, object, designerExtension, parent);
}

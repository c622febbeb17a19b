/*
 * Describes the task panel to Designer and ties the panels it creates to the form they stand on.
 * Designer calls initialize with its core, which registers one factory for the container, property
 * sheet and dynamic property sheet extensions. Each panel from createWidget reports its page
 * switches to the slot here, which finds the form window around the panel and announces a changed
 * selection.
 */
#include "TaskPanelInterface.h"

#include "WidgetsExtensionFactory.h"

#include <Controls/TaskPanel.h>
#include <QtDesigner/QDesignerContainerExtension>
#include <QtDesigner/QDesignerDynamicPropertySheetExtension>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QExtensionManager>

TaskPanelInterface::TaskPanelInterface(QObject* parent) : WidgetInterface(parent)
{
    brandedGroup = QStringLiteral("[Ovik] Containers");
    shortGroup = QStringLiteral("Containers");
}

QString TaskPanelInterface::includeFile() const
{
    return QStringLiteral("Controls/TaskPanel.h");
}

QIcon TaskPanelInterface::icon() const
{
    return widgetStackIcon();
}

bool TaskPanelInterface::isContainer() const
{
    return true;
}

QWidget* TaskPanelInterface::createWidget(QWidget* parent)
{
    auto* panel = new Controls::TaskPanel(parent);
    // One slot serves the panels of every form, so it has to find out through sender() which of
    // them switched.
    connect(panel, &Controls::TaskPanel::currentIndexChanged, this, &TaskPanelInterface::currentIndexChanged);
    if (auto* inner = panel->findChild<QWidget*>(QStringLiteral("ovik_taskpanel_panel")))
        inner->installEventFilter(this);
    return panel;
}

// The factory serves the dynamic-property sheet too: Designer asks for it separately, and
// only this factory's sheet knows where the added properties sit.
void TaskPanelInterface::initialize(QDesignerFormEditorInterface* formEditor)
{
    // A second call must not register a second factory with the same manager.
    if (initialized)
        return;
    // Set here because this override does not call the base initialize, and isInitialized reports
    // this flag.
    initialized = true;
    core = formEditor;
    QExtensionManager* manager = core->extensionManager();
    auto* factory = new WidgetsExtensionFactory(manager);
    manager->registerExtensions(factory, Q_TYPEID(QDesignerContainerExtension));
    manager->registerExtensions(factory, Q_TYPEID(QDesignerPropertySheetExtension));
    manager->registerExtensions(factory, Q_TYPEID(QDesignerDynamicPropertySheetExtension));
}

QString TaskPanelInterface::domXml() const
{
    // The class named here must equal what name() returns, which comes from this class's own name.
    // uic uses the addpagemethod entry to write the calls that add the pages.
    return QStringLiteral(
        "<ui language=\"c++\">\n"
        " <widget class=\"Controls::TaskPanel\" name=\"taskPanel\">\n"
        "  <widget class=\"QWidget\" name=\"task1\">\n"
        "   <property name=\"windowTitle\"><string>Task 1</string></property>\n"
        "  </widget>\n"
        "  <widget class=\"QWidget\" name=\"task2\">\n"
        "   <property name=\"windowTitle\"><string>Task 2</string></property>\n"
        "  </widget>\n"
        " </widget>\n"
        " <customwidgets>\n"
        "  <customwidget>\n"
        "   <class>Controls::TaskPanel</class>\n"
        "   <extends>QWidget</extends>\n"
        "   <addpagemethod>addTask</addpagemethod>\n"
        "  </customwidget>\n"
        " </customwidgets>\n"
        "</ui>\n");
}

bool TaskPanelInterface::eventFilter(QObject*, QEvent*)
{
    return false;
}

void TaskPanelInterface::currentIndexChanged(int)
{
    // Null when the slot is called directly instead of through a panel's signal.
    auto* panel = qobject_cast<Controls::TaskPanel*>(sender());
    if (!panel)
        return;
    // A panel that stands outside a form window has no selection to refresh, so nothing happens
    // for it.
    if (QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(panel))
        form->emitSelectionChanged();
}

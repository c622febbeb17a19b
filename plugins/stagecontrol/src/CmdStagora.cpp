/*
 * Provides a toggle command that shows or hides the stage panel in a dock of the host window.
 * Static initialisers fill in the command's type entry while the library loads, and YrEntryPoint()
 * then registers that entry with the host. The first run makes the panel and its dock; later runs
 * find the dock by its key and only change its visibility.
 */
#include "CmdStagora.h"

#include <QAction>
#include <QPointer>

#include <Gui/Docket.h>
#include <Gui/MainWindow.h>

#include "StagoraWidget.h"

namespace Stagora {

namespace {

const QString kDockKey = QStringLiteral("Stagora");
const QString kIcon = QStringLiteral(":/res/img/Platform.png");

// The one panel, made by the first run; it lives until the plug-in is unloaded (or its
// dock, a child of the host window, goes).
struct PanelHolder {
    // Becomes null by itself when the dock takes the panel with it, so the destructor never
    // deletes it twice.
    QPointer<StagoraWidget> panel;
    ~PanelHolder() { delete panel.data(); }
};
PanelHolder holder;

}  // namespace

// The parent and the factory are still null here; typeFilled sets them further down.
Base::Type CmdStagora::classType{"Stagora::CmdStagora", nullptr, nullptr};

Gui::CmdBase* CmdStagora::create()
{
    return new CmdStagora;
}

QString CmdStagora::commandName() const
{
    return QStringLiteral("ToggleStagoraWindows");
}

QString CmdStagora::menuText() const
{
    return tr("Toggle the  System Control window");
}

QString CmdStagora::iconName() const
{
    return kIcon;
}

QString CmdStagora::toolTip() const
{
    return tr("Toggle the  System Control window.");
}

bool CmdStagora::hasAttribute(int attribute) const
{
    return attribute == Gui::kCommandAttributeToggle;
}

QString CmdStagora::moduleName() const
{
    return QStringLiteral("SYSTEM_CONTROL");
}

void CmdStagora::workbenches(QStringList& names) const
{
    names.append(QStringLiteral("Gui::RootWorkbench"));
    names.append(QStringLiteral("Gui::SimpleWorkbench"));
}

bool CmdStagora::onCommand()
{
    Gui::MainWindow* window = YrGuiGetMainWindow();
    if (!window)
        return false;
    Gui::Docket* dock = window->docketWidget(kDockKey);
    if (!dock) {
        // A panel left over from a run in which no dock could be made is used again.
        if (!holder.panel)
            holder.panel = new StagoraWidget(window);
        dock = window->addDocket(holder.panel, tr("System Control"), commandName(), kDockKey, QIcon(kIcon),
                                 Qt::RightDockWidgetArea);
        if (!dock)
            return false;
    }
    // The action's check mark is the wanted state. Without an action the dock is hidden.
    dock->setVisible(action() && action()->isChecked());
    return true;
}

namespace {

// Initialisers in one source file run in the order of their definitions, so this has to stay below
// classType and above typeInit, which is handed the filled entry.
const bool typeFilled = [] {
    CmdStagora::classType.parent = Gui::CmdBase::getClassType();
    CmdStagora::classType.factory = &CmdStagora::create;
    return true;
}();

const Base::TypeInit typeInit(&CmdStagora::classType);

}  // namespace

}  // namespace Stagora

// C linkage and default visibility let the host find the function by its plain name. Reason 1
// registers the command; other reasons do nothing.
extern "C" __attribute__((visibility("default"))) int YrEntryPoint(int reason)
{
    if (reason == 1)
        YrGuiRegisterCommand(&Stagora::CmdStagora::classType);
    return 0;
}

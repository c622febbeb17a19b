/*
 * Provides the plugin's command and keeps track of its window. The entry point registers the
 * command's type record, whose parent and factory are filled in while the library loads. The
 * window is held in a guarded pointer that turns null when the window is destroyed, so both
 * onCommand and GetMainWindow can tell whether it still lives.
 */
#include "CmdFluorescence.h"

#include <Base/MainWindowRef.h>

#include <QPointer>

#include "FluorescenceWidget.h"

namespace Fluorescence {

namespace {

QPointer<FluorescenceWidget>& windowGuard()
{
    static QPointer<FluorescenceWidget> window;
    return window;
}

}  // namespace

Base::Type CmdFluorescence::classType{"Fluorescence::CmdFluorescence", nullptr, nullptr};

namespace {

// The parent comes from the host, so the record is completed at library load.
const bool classTypeFilled = [] {
    CmdFluorescence::classType.parent = Gui::CmdBase::getClassType();
    CmdFluorescence::classType.factory = &CmdFluorescence::create;
    return true;
}();

// Initialisers within one source file run in order of definition, so the record has its parent and
// factory by the time it is passed on here.
const Base::TypeInit classTypeInit(&CmdFluorescence::classType);

}  // namespace

Gui::CmdBase* CmdFluorescence::create()
{
    return new (std::nothrow) CmdFluorescence;
}

const Base::Type* CmdFluorescence::getType() const
{
    return &classType;
}

bool CmdFluorescence::onCommand()
{
    const QStringList files = parameter(QStringLiteral("ImageList")).toStringList();
    // A window that went with an earlier host window is made anew.
    if (!windowGuard())
        new FluorescenceWidget(YrBaseMainWindow());
    // The pointer from new is not kept above, because the window puts itself into the guard
    // through registerMainWindow.
    FluorescenceWidget* window = windowGuard();
    // A window already on screen keeps its images and the file list is ignored; a hidden one is
    // emptied and filled anew.
    if (!window->isVisible()) {
        window->onRemoveAllImages();
        window->show();
        window->addImageFiles(files);
    }
    return true;
}

QString CmdFluorescence::commandName() const
{
    return QStringLiteral("Fluorescence");
}

QString CmdFluorescence::menuText() const
{
    return tr("Fluorescence");
}

QString CmdFluorescence::iconName() const
{
    return QStringLiteral(":/res/img/Fluorescence.png");
}

QString CmdFluorescence::toolTip() const
{
    return tr("Fluorescence Acquisition and Fusion");
}

int CmdFluorescence::commandFlags() const
{
    return 0;
}

QString CmdFluorescence::extraText() const
{
    return QString();
}

bool CmdFluorescence::hasAttribute(int) const
{
    return false;
}

QString CmdFluorescence::moduleName() const
{
    return QStringLiteral("FLUORESCENCE");
}

void CmdFluorescence::workbenches(QStringList& names) const
{
    names = QStringList();
}

void registerMainWindow(FluorescenceWidget* window)
{
    windowGuard() = window;
}

}  // namespace Fluorescence

Fluorescence::FluorescenceWidget* GetMainWindow()
{
    return Fluorescence::windowGuard();
}

extern "C" __attribute__((visibility("default"))) int YrEntryPoint(int reason)
{
    if (reason == 1)
        YrGuiRegisterCommand(&Fluorescence::CmdFluorescence::classType);
    return 0;
}

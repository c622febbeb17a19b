/*
 * Offers the counting window to the host as a command. While the library loads, static
 * initialisers complete the class record and pass it to Base::TypeInit; YrEntryPoint() registers
 * the same record when its reason is 1. Running the command creates the window or reuses the one
 * behind a shared pointer, which the window's own registration fills.
 */
#include "CmdTallomir.h"

#include <Base/MainWindowRef.h>

#include <QPointer>

#include "TallomirForm.h"

namespace Tallomir {

namespace {

// The QPointer becomes null by itself when the window is destroyed, so callers must expect null.
QPointer<TallomirForm>& windowPointer()
{
    static QPointer<TallomirForm> window;
    return window;
}

}  // namespace

Base::Type CmdTallomir::classType{"Tallomir::CmdTallomir", nullptr, nullptr};

namespace {

// The parent comes from the host, so the record is completed at library load.
const bool classTypeFilled = [] {
    CmdTallomir::classType.parent = Gui::CmdBase::getClassType();
    CmdTallomir::classType.factory = &CmdTallomir::create;
    return true;
}();

// Must stay below classTypeFilled: initialisers in one source file run from top to bottom, so
// parent and factory are set by now.
const Base::TypeInit classTypeInit(&CmdTallomir::classType);

}  // namespace

Gui::CmdBase* CmdTallomir::create()
{
    // Gives null instead of throwing when memory runs out.
    return new (std::nothrow) CmdTallomir;
}

const Base::Type* CmdTallomir::getType() const
{
    return &classType;
}

bool CmdTallomir::onCommand()
{
    const QString path = parameter(QStringLiteral("Image")).toString();
    // A window that went with an earlier host window is made anew.
    if (!windowPointer())
        new TallomirForm(YrBaseMainWindow());
    TallomirForm* window = windowPointer();
    // A window already on screen keeps its image; the path is loaded only when the window was
    // hidden or new.
    if (!window->isVisible()) {
        window->show();
        window->loadImageFile(path);
    }
    return true;
}

QString CmdTallomir::commandName() const
{
    return QStringLiteral("Tallomir");
}

QString CmdTallomir::menuText() const
{
    return tr("Tallomir");
}

QString CmdTallomir::iconName() const
{
    return QStringLiteral(":/res/img/Tallomir.png");
}

QString CmdTallomir::toolTip() const
{
    return menuText();
}

int CmdTallomir::commandFlags() const
{
    return 0;
}

QString CmdTallomir::extraText() const
{
    return QString();
}

bool CmdTallomir::hasAttribute(int) const
{
    return false;
}

QString CmdTallomir::moduleName() const
{
    return QStringLiteral("TALLOMIR");
}

void CmdTallomir::workbenches(QStringList& names) const
{
    names = QStringList();
}

TallomirForm* countingWindow()
{
    return windowPointer();
}

void registerCountingWindow(TallomirForm* window)
{
    windowPointer() = window;
}

}  // namespace Tallomir

extern "C" __attribute__((visibility("default"))) int YrEntryPoint(int reason)
{
    if (reason == 1)
        YrGuiRegisterCommand(&Tallomir::CmdTallomir::classType);
    return 0;
}

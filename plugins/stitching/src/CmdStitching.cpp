/*
 * Registers a command with the host that opens one shared stitching window on a list of images.
 * The command's type is completed while the library loads, and the entry point then hands it to
 * the host. Each run reuses the window kept in the holder.
 */
#include "CmdStitching.h"

#include <QPointer>

#include <Base/MainWindowRef.h>

#include "StitchingMainWindow.h"

namespace Stitching {

namespace {

// The window lives until the plug-in is unloaded (or its parent, the host window, goes).
struct WindowHolder {
    // Becomes null by itself when the host window deletes its child, so the destructor never
    // deletes it twice.
    QPointer<StitchingMainWindow> window;
    ~WindowHolder() { delete window.data(); }
};
WindowHolder holder;

}  // namespace

Base::Type CmdStitching::classType{"Stitching::CmdStitching", nullptr, nullptr};

Gui::CmdBase* CmdStitching::create()
{
    return new CmdStitching;
}

QString CmdStitching::commandName() const
{
    return QStringLiteral("Stitching");
}

QString CmdStitching::menuText() const
{
    return tr("Stitching");
}

QString CmdStitching::iconName() const
{
    return QStringLiteral(":/res/img/Stitching.png");
}

QString CmdStitching::toolTip() const
{
    return tr("Stitching the image");
}

QString CmdStitching::moduleName() const
{
    return QStringLiteral("STITCHING");
}

void CmdStitching::workbenches(QStringList& names) const
{
    names = QStringList();
}

bool CmdStitching::onCommand()
{
    const QStringList images = parameter(QStringLiteral("ImageList")).toStringList();
    if (!holder.window)
        holder.window = new StitchingMainWindow(YrBaseMainWindow());
    // A window already on screen keeps its images and the new list is ignored; a hidden one is
    // emptied and filled afresh.
    if (!holder.window->isVisible()) {
        holder.window->removeAllImages();
        holder.window->show();
        holder.window->addImages(images);
    }
    return true;
}

namespace {

// Must stay above typeInit: statics in one source file are initialised in order, so parent and
// factory are set before the type is passed on.
const bool typeFilled = [] {
    CmdStitching::classType.parent = Gui::CmdBase::getClassType();
    CmdStitching::classType.factory = &CmdStitching::create;
    return true;
}();

const Base::TypeInit typeInit(&CmdStitching::classType);

}  // namespace

}  // namespace Stitching

extern "C" __attribute__((visibility("default"))) int YrEntryPoint(int reason)
{
    if (reason == 1)
        YrGuiRegisterCommand(&Stitching::CmdStitching::classType);
    return 0;
}

/*
 * Holds the main window in a QPointer, which turns null by itself when the window is destroyed.
 */
#include "Base/MainWindowRef.h"

#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget>& mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

QWidget* YrBaseMainWindow()
{
    return mainWindow();
}

void YrBaseSetMainWindow(QWidget* window)
{
    mainWindow() = window;
}

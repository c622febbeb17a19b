/*
 * Lets callers outside the window class pick points and set view modes by passing each call to the
 * current main window or its active view; without one, the call returns a default or does nothing.
 */
#include "Gui/PointPicking.h"

#include "Gui/ImageView.h"
#include "Gui/MainWindow.h"

int YrGuiSetViewOpMode(int mode)
{
    Gui::MainWindow* window = Gui::MainWindow::instance();
    return window ? window->setViewOperationMode(mode) : Gui::kViewModeBrowse;
}

int YrGuiAskForPoint(const QString& prompt, int, QVariant& point, int flags, Gui::PointMovedCallback moved,
                     void* user)
{
    Gui::MainWindow* window = Gui::MainWindow::instance();
    Gui::ImageView* view = window ? window->activeView() : nullptr;
    if (!view)
        return Gui::kAskPointCancelled;
    QPointF picked;
    const int result = view->askForPoint(prompt, flags, moved, user, picked);
    // point keeps its old value when the request is cancelled.
    if (result == Gui::kAskPointGiven)
        point = picked;
    return result;
}

void YrGuiSetAllSelectable(bool selectable)
{
    if (Gui::MainWindow* window = Gui::MainWindow::instance())
        window->setAllSelectable(selectable);
}

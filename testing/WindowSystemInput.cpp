#include "WindowSystemInput.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

void pressAndRelease(QWidget* widget, const QPoint& position, Qt::MouseButton button, ulong timestamp)
{
    QWidget* top = widget->window();
    const QPoint local = widget->mapTo(top, position);
    const QPoint global = top->mapToGlobal(local);
    QWindowSystemInterface::handleMouseEvent(top->windowHandle(), timestamp, local, global, button, button,
                                             QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(top->windowHandle(), timestamp + 1, local, global, Qt::NoButton, button,
                                             QEvent::MouseButtonRelease);
}

// A press time that no earlier press makes a double-click: Qt takes a press as one when it
// comes within the double-click interval of the last press, by the events' own time stamps.
ulong freshPressTime()
{
    return QGuiApplicationPrivate::mousePressTime +
           static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 1;
}

}  // namespace

void turnWheel(QWidget* widget, int notches)
{
    constexpr int kNotch = 120;  // angle delta of one notch, in eighths of a degree
    QWidget* top = widget->window();
    const QPoint local = widget->mapTo(top, widget->rect().center());
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), local, top->mapToGlobal(local), QPoint(),
                                             QPoint(0, kNotch * notches));
    QWindowSystemInterface::flushWindowSystemEvents();
}

void rightClick(QWidget* widget, const QPoint& position)
{
    pressAndRelease(widget, position, Qt::RightButton, freshPressTime());
    QWindowSystemInterface::flushWindowSystemEvents();
}

void leftClick(QWidget* widget, const QPoint& position)
{
    pressAndRelease(widget, position, Qt::LeftButton, freshPressTime());
    QWindowSystemInterface::flushWindowSystemEvents();
}

void doubleClick(QWidget* widget, const QPoint& position)
{
    const ulong first = freshPressTime();
    pressAndRelease(widget, position, Qt::LeftButton, first);
    pressAndRelease(widget, position, Qt::LeftButton, first + 2);
    QWindowSystemInterface::flushWindowSystemEvents();
}

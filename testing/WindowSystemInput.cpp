#include "WindowSystemInput.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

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
    QWidget* top = widget->window();
    const QPoint local = widget->mapTo(top, position);
    const QPoint global = top->mapToGlobal(local);
    QWindowSystemInterface::handleMouseEvent(top->windowHandle(), local, global, Qt::RightButton, Qt::RightButton,
                                             QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(top->windowHandle(), local, global, Qt::NoButton, Qt::RightButton,
                                             QEvent::MouseButtonRelease);
    QWindowSystemInterface::flushWindowSystemEvents();
}

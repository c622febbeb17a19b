#pragma once

class QPoint;
class QWidget;

// Input as the window system delivers it (spontaneous events to the widget under the
// mouse, with Qt's own focus and propagation rules), on any platform plug-in.

// Turns the mouse wheel over the centre of the widget, which must be shown: positive
// notches away from the user (scrolling up), negative towards the user (scrolling down).
void turnWheel(QWidget* widget, int notches);

// Clicks the right mouse button at the position in the widget, which must be shown; as a
// window system's click does, the press asks the widget under the mouse for its context
// menu.
void rightClick(QWidget* widget, const QPoint& position);

// Clicks the left mouse button at the position in the widget, which must be shown.
void leftClick(QWidget* widget, const QPoint& position);

// Double-clicks the left mouse button at the position in the widget, which must be shown:
// two clicks whose time stamps lie within the double-click interval, however late the test
// runs them.
void doubleClick(QWidget* widget, const QPoint& position);

#pragma once

#include <QApplication>
#include <QCursor>

namespace Gui {

// Shows the wait cursor over the whole application while it lives: for work on the GUI
// thread that a user waits for (a full-resolution snapshot, opening a camera).
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace Gui

#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "GuiExport.h"

class QWidget;

// What the feature plug-ins' windows share: their place on the screen, their tool-bar
// actions from a table, the photo of the live camera view, and saving a picture in the
// formats they offer.
namespace Gui {

// One action of a feature window: object name, icon file under ":/res/img/", text and tool
// tip (translated in the window's form context), and the slot its trigger runs; a checkable
// action names its toggle slot instead.
template <typename Window>
struct FeatureAction {
    const char* objectName;
    const char* icon;
    const char* text;
    const char* toolTip;
    void (Window::*slot)();
    void (Window::*toggleSlot)(bool) = nullptr;
};

// Creates the table's actions as children of the window, connected, in table order.
template <typename Window, typename Table>
QList<QAction*> createFeatureActions(Window* window, const char* formContext, const Table& table)
{
    QList<QAction*> actions;
    for (const FeatureAction<Window>& entry : table) {
        auto* action = new QAction(QIcon(QStringLiteral(":/res/img/") + QLatin1String(entry.icon)),
                                   QCoreApplication::translate(formContext, entry.text), window);
        action->setObjectName(QLatin1String(entry.objectName));
        action->setToolTip(QCoreApplication::translate(formContext, entry.toolTip));
        if (entry.slot) {
            QObject::connect(action, &QAction::triggered, window, entry.slot);
        } else {
            action->setCheckable(true);
            QObject::connect(action, &QAction::toggled, window, entry.toggleSlot);
        }
        actions.append(action);
    }
    return actions;
}

// Sizes and places a feature window before it is first shown: no larger than the available
// area of the host window's screen (with room for the window's frame), centred over the
// host window where that keeps it inside the area, else moved into it.
GUI_EXPORT void placeFeatureWindow(QWidget* window);
// Resizes a shown feature window, keeping it inside its screen's available area: a size
// larger than the area is cut to it, and a window that would reach past it moves back.
GUI_EXPORT void resizeFeatureWindow(QWidget* window, const QSize& size);
// Where a window of `size` (frame not counted) goes over `over` inside `available`; an
// invalid `over` centres it in `available`.
GUI_EXPORT QRect placedInside(const QSize& size, const QRect& over, const QRect& available);

// A copy of the live camera view's picture, for a window's photo action. Null when the
// active document is no camera view; without any active document the user is told so.
GUI_EXPORT QImage photoOfCameraView(QWidget* window);

// The formats the feature windows save pictures in, and the save dialog's filter of them:
// one entry per format, each after ";;".
GUI_EXPORT QStringList featureSaveFormats();
GUI_EXPORT QString featureSaveFilter();

// Tells the user that the picture could not be saved to `path`.
GUI_EXPORT void reportFailedSave(QWidget* window, const QString& path);

}  // namespace Gui

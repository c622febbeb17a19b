#pragma once

#include <QPointF>
#include <QString>

#include <optional>

#include <Gui/PointPicking.h>

namespace Gui {
class Document;
}

// Points and rectangles picked in the host's image view by the settings panels.

namespace CameraDevice {

// Holds the views in the picking mode while it lives; restores the previous mode on every
// way out.
class PickingMode {
public:
    PickingMode();
    ~PickingMode();
    PickingMode(const PickingMode&) = delete;
    PickingMode& operator=(const PickingMode&) = delete;

private:
    int previousMode;
};

// The point the user gives in the active view, in image coordinates; none when cancelled.
std::optional<QPointF> askPoint(const QString& prompt);

// The pointer callback of rectangle picking, with the context askSecondCorner gives: the
// rectangle's moving corner follows the pointer. Does nothing without a context, a
// rectangle or its database.
void followPointer(const QPointF& point, void* rectanglePicking);

// Asks for the second corner of a rectangle from `first`, showing a temporary rectangle in
// the document that follows the pointer (with `moved` as the pointer callback) and keeping
// the other measurement objects unselectable meanwhile; both are undone before returning.
std::optional<QPointF> askSecondCorner(Gui::Document& document, const QPointF& first, const QString& prompt,
                                       Gui::PointMovedCallback moved = followPointer);

// Both corners of a rectangle the user picks in the active document's view, the first asked
// with `firstPrompt` and the second as askSecondCorner asks it, in the picking mode; none
// without an active document or when the user cancels either point.
struct PickedCorners {
    QPointF first, second;
};
std::optional<PickedCorners> askRectangle(const QString& firstPrompt, const QString& secondPrompt,
                                          Gui::PointMovedCallback moved = followPointer);

}  // namespace CameraDevice

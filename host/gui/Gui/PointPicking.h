#pragma once

#include <QPointF>
#include <QString>
#include <QVariant>

#include "GuiExport.h"

namespace Gui {

// View operation modes.
constexpr int kViewModeBrowse = 0;
constexpr int kViewModePickPoint = 4;

// Results and flags of YrGuiAskForPoint.
constexpr int kAskPointCancelled = 0;
constexpr int kAskPointGiven = 4;
constexpr int kAskPointTrackMoves = 16;

// Called with each position of the pointer while a point is asked with kAskPointTrackMoves.
using PointMovedCallback = void (*)(const QPointF& point, void* user);

}  // namespace Gui

// Sets the operation mode of the image views; returns the previous mode.
GUI_EXPORT int YrGuiSetViewOpMode(int mode);

// Asks the user to click a point in the active document's view (image coordinates).
// Returns kAskPointGiven with the point stored as a QPointF in point, or
// kAskPointCancelled when the user cancels (Escape, right button) or no view is shown.
// While waiting, events are processed. With kAskPointTrackMoves in flags, moved is
// called with user for each pointer move over the image. mode is accepted for the
// callers' sake; every mode asks for a single point.
GUI_EXPORT int YrGuiAskForPoint(const QString& prompt, int mode, QVariant& point, int flags = 0,
                                Gui::PointMovedCallback moved = nullptr, void* user = nullptr);

// Whether the user can select the measurement objects of the open documents.
GUI_EXPORT void YrGuiSetAllSelectable(bool selectable);

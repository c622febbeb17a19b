#pragma once

#include <QString>

namespace Gui {

// Sets the frame rate the headers of an AVI file give: the main header's microseconds per
// frame and the video stream's rate over a scale of 1000. False when the file holds no
// such headers or cannot be written.
bool setAviFrameRate(const QString& path, double framesPerSecond);

}  // namespace Gui

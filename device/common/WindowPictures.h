#pragma once

#include <QPixmap>
#include <QString>

namespace Gui {
class MainWindow;
}

// Pictures of the host window with a live camera, for the device plug-ins' screenshot tools.

// Waits until the window has shown that many more live frames (at most 30 s).
bool waitForShownFrames(Gui::MainWindow* window, int frames);
// The window with its frame as it is on the screen under an X server (Xvfb; taken with
// ImageMagick's import, null when that fails), else rendered from its widgets.
QPixmap windowPicture(Gui::MainWindow* window);
// Unfolds every section of the settings panel in the window's dock and saves the panel's
// content at the dock's width and its full height, beyond what the dock shows.
bool saveSettingsPanel(Gui::MainWindow* window, const QString& file);

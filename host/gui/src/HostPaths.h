#pragma once

#include <QString>

namespace Gui {

// A new file for a snapshot in "Snapshots" under the state root. Its suffix is the
// device's image type when that is a plain suffix, else "bmp", so that a value read from
// a settings file cannot lead the path elsewhere.
QString newSnapshotPath(const QString& imageType);

// A new file for a video in "Videos" under the state root.
QString newVideoPath();

}  // namespace Gui

#pragma once

#include <QMap>
#include <QSize>
#include <QString>
#include <vector>

namespace CameraDevice {

// One adapter of the library's list: its description and its position (the device index).
struct ListedAdapter {
    QString description;
    int ordinal;
};

// The display names of the adapters that can carry a camera: description, "-" and the
// ordinal. Adapters whose description holds "Microsoft" (in any case) are left out, and so
// are ordinals from 10 on, which the library keeps no state for.
std::vector<std::pair<QString, int>> cameraNames(const std::vector<ListedAdapter>& adapters);

// The frame sizes a camera offers by its largest frame, keyed 0, 1, ... (largest first); a
// largest frame the table lacks is offered alone.
QMap<int, QSize> resolutionList(const QSize& largest);

}  // namespace CameraDevice

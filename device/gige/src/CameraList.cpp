/*
 * Turns the library's adapter list into camera names, and a camera's largest frame into the sizes
 * it can be set to. Both functions work on their arguments alone and call no device.
 */
#include "CameraList.h"

#include <algorithm>

#include <yrgige/YRGigE_WP.h>

namespace CameraDevice {

std::vector<std::pair<QString, int>> cameraNames(const std::vector<ListedAdapter>& adapters)
{
    std::vector<std::pair<QString, int>> names;
    for (const ListedAdapter& adapter : adapters) {
        if (adapter.description.contains(QLatin1String("Microsoft"), Qt::CaseInsensitive))
            continue;
        if (adapter.ordinal >= YR_MAX_DEVICES)
            continue;
        // The ordinal keeps two adapters with the same description apart.
        names.emplace_back(QStringLiteral("%1-%2").arg(adapter.description).arg(adapter.ordinal), adapter.ordinal);
    }
    return names;
}

QMap<int, QSize> resolutionList(const QSize& largest)
{
    static const QSize standard[] = {QSize(3664, 2748), QSize(2592, 1944), QSize(2048, 1536), QSize(1600, 1200),
                                     QSize(1280, 1024), QSize(1024, 768),  QSize(800, 600),   QSize(752, 480),
                                     QSize(640, 480)};
    static const QSize largestFrames[] = {QSize(752, 480),   QSize(1280, 1024), QSize(1280, 960),
                                          QSize(2048, 1536), QSize(2592, 1944), QSize(3664, 2748)};
    QMap<int, QSize> list;
    list.insert(0, largest);
    // The sizes below are offered only for these known largest frames.
    if (std::find(std::begin(largestFrames), std::end(largestFrames), largest) == std::end(largestFrames))
        return list;
    int key = 1;
    // The strict width test keeps the largest frame from appearing twice, while equal height is
    // allowed: 752 x 480 still offers 640 x 480 as key 1.
    for (const QSize& size : standard)
        if (size.width() < largest.width() && size.height() <= largest.height())
            list.insert(key++, size);
    return list;
}

}  // namespace CameraDevice

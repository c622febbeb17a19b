/*
 * Builds the list of video-input devices for the device object: each readable name is rewritten
 * for display and then numbered, which makes the display names unique within one list.
 */
#include "DeviceNames.h"

namespace CameraDevice {

namespace {

// The outside camera model shown as "Mirol-A", and its maker's two letters.
const QString kMirolFriendlyName = QStringLiteral("KC Mirol Camera");
const QString kMakerPrefix = QStringLiteral("kc");

}  // namespace

QString shownFriendlyName(const QString& friendlyName)
{
    if (friendlyName == kMirolFriendlyName)
        return QStringLiteral("Mirol-A");
    QString shown = friendlyName;
    if (shown.startsWith(kMakerPrefix, Qt::CaseInsensitive))
        shown.replace(kMakerPrefix, QStringLiteral("yr"), Qt::CaseInsensitive);
    return shown;
}

std::vector<ListedDevice> listVideoInputDevices()
{
    std::vector<ListedDevice> listed;
    int number = 0;
    for (platform::capture::DeviceMoniker& moniker : platform::capture::enumerateVideoInputDevices()) {
        // The skip comes before the number is taken, so the numbers have no gaps: a readable, an
        // unreadable and a readable device give _0 and _1.
        if (!moniker.friendlyName)
            continue;
        const QString shown = shownFriendlyName(QString::fromStdString(*moniker.friendlyName));
        listed.push_back({QStringLiteral("%1_%2").arg(shown).arg(number), std::move(moniker)});
        ++number;
    }
    return listed;
}

}  // namespace CameraDevice

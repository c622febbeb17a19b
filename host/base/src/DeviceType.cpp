/*
 * Turns device type words into display names through a fixed table, and supplies the product name.
 */
#include "Base/DeviceType.h"

#include <QHash>

namespace {

struct DeviceTypeName {
    const char* word;
    const char* name;
};

// Display names of the device type words of the camera plug-ins.
constexpr DeviceTypeName kDeviceTypeNames[] = {
    {"QUESSA", "Quesso"},
    {"FERROW", "Ferrio"},
    {"LUMBRA", "Lumbo"},
    {"OSTIVA", "Ostivo"},
    {"TARVEL", "Tarvo"},
    {"ZATHEN", "Zath"},
    {"OMBREL", "Ombr"},
    {"USB3", "Fastlink"},
    {"GigE", "GigE"},
    {"KELOCAMERA", "Cryocam"},
};

}  // namespace

QString YrBaseDeviceTypeName(const QString& type)
{
    // The comparison is exact and case-sensitive: "USB3" gives "Fastlink", while "usb3" would come
    // back unchanged.
    for (const DeviceTypeName& entry : kDeviceTypeNames) {
        if (type == QLatin1String(entry.word))
            return QString::fromLatin1(entry.name);
    }
    return type;
}

QString YrBaseProductName()
{
    return QStringLiteral("Mirastel");
}

#pragma once

#include <QString>

#include "BaseExport.h"

// The name the host shows for a device type word ("QUESSA", "USB3", ...); a word the
// host does not know is shown as it stands. The result is a valid file-name fragment.
BASE_EXPORT QString YrBaseDeviceTypeName(const QString& type);

// The product name, the title of message boxes.
BASE_EXPORT QString YrBaseProductName();

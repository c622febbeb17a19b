#pragma once

#include <QVariant>
#include <QVector>
#include <functional>

#include "CameraSettings.h"

namespace CameraDevice {

// One ini key of a profile: how its member is written and how a stored value is taken
// back. `load` returns false, leaving the member unchanged, for a value that is malformed
// or outside the range of the control that edits it.
struct SettingsField {
    const char* key;
    std::function<QVariant(const CameraSettings&)> store;
    std::function<bool(CameraSettings&, const QVariant&)> load;
    // For numeric keys: `load` with the range [minimum, maximum] in place of the field's own.
    std::function<bool(CameraSettings&, const QVariant&, double minimum, double maximum)> loadWithin;
    // Sets the member to a value of its type, unchecked: for the default records' tables.
    std::function<void(CameraSettings&, const QVariant&)> assign;
};

// The field of a key, or null for a key that is not one of the 39.
const SettingsField* settingsField(const QString& key);

// The 39 keys in the order in which they are read and written.
const QVector<SettingsField>& settingsFields();

}  // namespace CameraDevice

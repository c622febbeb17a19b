#pragma once

#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

#include "AcceptedValues.h"
#include "CameraSettings.h"

namespace CameraDevice {

// The types a profile key's value takes in memory.
enum class ValueType { Int, Double, Bool, Text, Rect };

// One of the 39 ini keys of the shared record: its member's type, how the member is written
// and set, and the values the USB2 panel's control accepts.
struct SettingsField {
    const char* key;
    ValueType type;
    std::function<QVariant(const CameraSettings&)> store;
    std::function<void(CameraSettings&, const QVariant&)> assign;
    AcceptedValues ownRule;
};

// The 39 keys in the order in which they are read and written.
const QVector<SettingsField>& settingsFields();

// The field of a key, or null for a key that is not one of the 39.
const SettingsField* settingsField(const QString& key);

// The type of another plug-in's key, taken from its default value.
ValueType valueTypeOf(const QVariant& defaultValue);

// A value as QSettings hands it back from the file (ini files keep every value as text),
// read as a value of the type; nothing when it is malformed, an integer beyond 32 bits or
// a double that is not finite.
std::optional<QVariant> parseStoredValue(ValueType type, const QVariant& stored);

}  // namespace CameraDevice

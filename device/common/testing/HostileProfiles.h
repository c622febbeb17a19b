#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include "CameraSettings.h"

class QSettings;

namespace CameraDevice {

class CameraSettingsManager;

namespace testing {

// Hostile texts a hand-edited or damaged profile file may hold under any key, each in a
// profile of that name: "nan", "inf", "1e20", "2147483648" (one past the largest 32-bit
// integer), "-1" and "x".
QStringList hostileProfileNames();

// Writes the profile file of the store's type with one profile per hostile text, holding
// that text under every key of the default record (the shared ones and the record's own).
void writeHostileProfiles(const QString& filePath, const CameraSettings& defaults);

// What loads: for each hostile profile, the keys that take the hostile value and the value
// they hold; every other key of that profile holds the default record's value.
using WhatLoads = QMap<QString, QVariantMap>;

// Expects every hostile profile of the store to be the default record (under the
// profile's name) with the table's values.
void expectWhatLoads(const CameraSettingsManager& store, const WhatLoads& table);

// The value of a key of the record, shared or the record's own.
QVariant valueOf(const CameraSettings& record, const QString& key);

}  // namespace testing

}  // namespace CameraDevice

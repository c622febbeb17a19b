#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <cmath>
#include <limits>

#include "CameraSettings.h"

namespace CameraDevice {

class CameraSettingsManager;

// One row of a camera family's profile record: a key (one of the shared record's or one of
// the family's own), its value in the family's default record and, for a numeric key, the
// values a profile file may give it where they differ from the USB2 panel's control.
struct ProfileKey {
    QString key;
    QVariant value;
    double minimum = std::numeric_limits<double>::quiet_NaN();
    double maximum = std::numeric_limits<double>::quiet_NaN();

    bool hasRange() const { return !std::isnan(minimum); }
};

// A family's profile record as a table: the keys whose default it sets and its own keys.
using ProfileRecord = QVector<ProfileKey>;

// The family's default record ("Default"): the values every family shares ("ImageType"
// "bmp", "DigitalZoom" 1.0, the unsharp mask's 5.0 and 0.5, the lens correction's -20.0,
// -7.0 and -11.0, every other shared key 0, false or the null rectangle), then the table's
// values; the table's own keys become the record's extra values.
CameraSettings defaultRecord(const ProfileRecord& record);

// Has the store take the table's keys within their ranges.
void acceptRecordRanges(CameraSettingsManager& store, const ProfileRecord& record);

}  // namespace CameraDevice

#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include "AcceptedValues.h"
#include "CameraSettings.h"

namespace CameraDevice {

class CameraSettingsManager;

// One row of a camera family's profile record: a key (one of the shared record's or one of
// the family's own), its value in the family's default record, and the values a profile
// file may give it. A shared key without a rule of its own keeps the USB2 panel's control
// rule; a family's own key without one takes any value of its type.
struct ProfileKey {
    QString key;
    QVariant value;
    AcceptedValues accepted = AcceptedValues();
};

// A family's profile record as a table: the keys whose default or rule it sets, and its own
// keys.
using ProfileRecord = QVector<ProfileKey>;

inline AcceptedValues within(double minimum, double maximum)
{
    return AcceptedValues::range(minimum, maximum);
}
inline AcceptedValues oneOf(const QVariantList& values)
{
    return AcceptedValues::oneOf(values);
}
// A key the family only stores: whatever value of its type the file holds is kept and
// written back.
inline AcceptedValues storedOnly()
{
    return AcceptedValues::anyOfItsType();
}

// The family's default record ("Default"): the values every family shares ("ImageType"
// "bmp", "DigitalZoom" 1.0, the unsharp mask's 5.0 and 0.5, the lens correction's -20.0,
// -7.0 and -11.0, every other shared key 0, false or the null rectangle), then the table's
// values; the table's own keys become the record's extra values.
CameraSettings defaultRecord(const ProfileRecord& record);

// Has the store take the table's keys by their rules.
void acceptRecordValues(CameraSettingsManager& store, const ProfileRecord& record);

}  // namespace CameraDevice

/*
 * Builds a camera type's default settings from its record, starting from values common to the
 * types, and hands the record's accepted values to a store.
 */
#include "ProfileRecord.h"

#include "CameraSettingsManager.h"
#include "SettingsFields.h"

namespace CameraDevice {

namespace {

CameraSettings sharedDefaults()
{
    CameraSettings s;
    s.name = QStringLiteral("Default");
    s.ImageType = QStringLiteral("bmp");
    s.DigitalZoom = 1.0;
    s.UsmRadius = 5.0;
    s.UsmAmount = 0.5;
    s.LensDistortBrighten = -20.0;
    s.LensDistortParam1 = -7.0;
    s.LensDistortParam2 = -11.0;
    return s;
}

}  // namespace

CameraSettings defaultRecord(const ProfileRecord& record)
{
    CameraSettings s = sharedDefaults();
    for (const ProfileKey& row : record) {
        // The record overrides the shared defaults, and a later row beats an earlier one with the
        // same key. Keys without a settings field go to extraValues.
        if (const SettingsField* field = settingsField(row.key))
            field->assign(s, row.value);
        else
            s.extraValues.insert(row.key, row.value);
    }
    return s;
}

void acceptRecordValues(CameraSettingsManager& store, const ProfileRecord& record)
{
    for (const ProfileKey& row : record) {
        // Rows marked as own rule pass nothing on to the store.
        if (!row.accepted.isOwnRule())
            store.setAcceptedValues(row.key, row.accepted);
    }
}

}  // namespace CameraDevice

/*
 * Builds a profile file full of hostile values and checks what a store makes of it. Each text
 * names a profile and is also the value of every key in it, so writer and checker need no further
 * table to agree on the contents. The checker compares key by key, taking the caller's table first
 * and the store's default record for the rest.
 */
#include "HostileProfiles.h"

#include <gtest/gtest.h>

#include <QSettings>

#include "CameraSettingsManager.h"
#include "src/SettingsFields.h"

namespace CameraDevice::testing {

namespace {

const char* const kHostileTexts[] = {"nan", "inf", "1e20", "2147483648", "-1", "x"};

QStringList keysOf(const CameraSettings& record)
{
    QStringList keys;
    for (const SettingsField& field : settingsFields())
        keys << QLatin1String(field.key);
    return keys + record.extraValues.keys();
}

}  // namespace

QStringList hostileProfileNames()
{
    QStringList names;
    for (const char* text : kHostileTexts)
        names << QLatin1String(text);
    return names;
}

void writeHostileProfiles(const QString& filePath, const CameraSettings& defaults)
{
    QSettings file(filePath, QSettings::IniFormat);
    // Profiles left by an earlier run would otherwise stay in the file.
    file.clear();
    file.setValue("Settings/SettingsList", hostileProfileNames());
    for (const QString& text : hostileProfileNames()) {
        for (const QString& key : keysOf(defaults))
            file.setValue(text + '/' + key, text);
    }
}

QVariant valueOf(const CameraSettings& record, const QString& key)
{
    // A shared key comes first; a key that is neither shared nor the record's own gives an invalid
    // QVariant.
    if (const SettingsField* field = settingsField(key))
        return field->store(record);
    return record.extraValues.value(key);
}

void expectWhatLoads(const CameraSettingsManager& store, const WhatLoads& table)
{
    const CameraSettings defaults = store.defaultSettings();
    for (const QString& text : hostileProfileNames()) {
        // A failed assertion returns from this function only; the calling test goes on.
        ASSERT_TRUE(store.contains(text)) << text.toStdString();
        const CameraSettings loaded = store.settings(text);
        const QVariantMap expected = table.value(text);
        for (const QString& key : keysOf(defaults)) {
            const QVariant want = expected.contains(key) ? expected.value(key) : valueOf(defaults, key);
            const QVariant got = valueOf(loaded, key);
            EXPECT_TRUE(got == want) << "\"" << text.toStdString() << "\" under " << key.toStdString() << " loads "
                                     << got.toString().toStdString() << ", expected " << want.toString().toStdString();
        }
        // A mistyped key in the table would never be compared above, so it is reported here.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_TRUE(keysOf(defaults).contains(it.key())) << "no key " << it.key().toStdString();
    }
}

}  // namespace CameraDevice::testing

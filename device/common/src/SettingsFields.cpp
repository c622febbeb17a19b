/*
 * Describes the shared settings keys in one table, so that code can read, write and check a
 * CameraSettings member by its key string. Each row pairs a key with a type, two accessors and the
 * accepted values; settingsField finds a row by key. Stored values go through parseStoredValue
 * first and only then to a row's assign, which does no checking itself. For keys outside the
 * table, valueTypeOf supplies the type that parsing needs.
 */
#include "SettingsFields.h"

#include <QRect>
#include <QStringList>
#include <cmath>
#include <type_traits>

namespace CameraDevice {

namespace {

// The widest ranges of the controls, over kit mode and library mode.
constexpr int kRoiLimit = 5000;
constexpr double kMaxExposureMs = 100000.0;

// Every type not named here counts as Rect, so a member of a new type, say a 64-bit integer, would
// compile and be labelled Rect until it gets a branch.
template <typename Value>
constexpr ValueType typeOf()
{
    if constexpr (std::is_same_v<Value, int>)
        return ValueType::Int;
    else if constexpr (std::is_same_v<Value, double>)
        return ValueType::Double;
    else if constexpr (std::is_same_v<Value, bool>)
        return ValueType::Bool;
    else if constexpr (std::is_same_v<Value, QString>)
        return ValueType::Text;
    else
        return ValueType::Rect;
}

// Type, reader and writer all come from the one member pointer, so they cannot disagree. The key
// is kept as a pointer, not copied, and must outlive the field; string literals do. Assigning a
// variant that does not convert sets a default value, for example 0 for the text "abc" in an int
// member, so values have to be parsed beforehand.
template <typename Value>
SettingsField field(const char* key, Value CameraSettings::*member,
                    const AcceptedValues& ownRule = AcceptedValues::anyOfItsType())
{
    return {key, typeOf<Value>(), [member](const CameraSettings& s) { return QVariant::fromValue(s.*member); },
            [member](CameraSettings& s, const QVariant& v) { s.*member = v.value<Value>(); }, ownRule};
}

AcceptedValues range(double minimum, double maximum)
{
    return AcceptedValues::range(minimum, maximum);
}

// The image type becomes the suffix of snapshot files, so only the panel's types load.
AcceptedValues imageTypes()
{
    QVariantList types;
    for (const char* type : {"bmp", "jpeg", "jpg", "tif", "tiff", "png", "ico", "gif", "mng", "pbm", "svg", "svgz",
                             "xbm", "xpm", "tga", "raw"})
        types.append(QString::fromLatin1(type));
    return AcceptedValues::oneOf(types);
}

// Ignores case and surrounding blanks: " TRUE " and "1" give true, "0" gives false, while "yes",
// "2" and an empty text give nothing rather than false.
std::optional<QVariant> parseBool(const QVariant& value)
{
    if (value.type() == QVariant::Bool)
        return value;
    const QString text = value.toString().trimmed().toLower();
    if (text == "true" || text == "1")
        return QVariant(true);
    if (text == "false" || text == "0")
        return QVariant(false);
    return std::nullopt;
}

}  // namespace

const QVector<SettingsField>& settingsFields()
{
    using S = CameraSettings;
    // Built once on the first call and never changed, so pointers to its rows stay valid. The
    // strings are the keys as they stand in profile files: respelling one would leave the values
    // already stored under it unread. Moving a row changes the order in which keys are read and
    // written.
    static const QVector<SettingsField> fields{
        field("ImageType", &S::ImageType, imageTypes()),
        field("AwbMethod", &S::AwbMethod, range(0, 2)),
        field("RedGain", &S::RedGain, range(0, 1000)),
        field("GreenGain", &S::GreenGain, range(0, 1000)),
        field("BlueGain", &S::BlueGain, range(0, 1000)),
        field("Brightness", &S::Brightness, range(-100, 100)),
        field("Gamma", &S::Gamma, range(0, 1000)),
        field("Contrast", &S::Contrast, range(0, 255)),
        field("Saturation", &S::Saturation, range(0, 255)),
        field("Hue", &S::Hue),
        field("Sharpness", &S::Sharpness),
        field("AeState", &S::AeState),
        field("AeTarget", &S::AeTarget, range(40, 200)),
        field("ExposureTime", &S::ExposureTime, range(0.0, kMaxExposureMs)),
        field("ColorEnhancementEnable", &S::ColorEnhancementEnable),
        field("AnalogGain", &S::AnalogGain, range(0, 1023)),
        field("FrameSpeed", &S::FrameSpeed, range(0, 3)),
        field("DataWide", &S::DataWide),
        field("Monochrome", &S::Monochrome),
        field("Horizontal", &S::Horizontal),
        field("Vertical", &S::Vertical),
        field("LightFrquency", &S::LightFrquency),
        field("B2RGBMode", &S::B2RGBMode, range(0, 7)),
        field("Clip", &S::Clip),
        field("ROI", &S::ROI, range(0, kRoiLimit)),
        field("DigitalZoom", &S::DigitalZoom),
        field("IsFastSnap", &S::IsFastSnap),
        field("Resolution", &S::Resolution, range(0, 15)),
        field("CaptureResolution", &S::CaptureResolution, range(0, 15)),
        field("UsmSharpen", &S::UsmSharpen),
        field("UsmRadius", &S::UsmRadius, range(0.1, 500.0)),
        field("UsmAmount", &S::UsmAmount, range(0.0, 10.0)),
        field("UsmThreshold", &S::UsmThreshold, range(0, 255)),
        field("isDenoise", &S::isDenoise),
        field("DenoiseMethod", &S::DenoiseMethod, range(0, 2)),
        field("LensDistort", &S::LensDistort),
        field("LensDistortBrighten", &S::LensDistortBrighten, range(-100.0, 100.0)),
        field("LensDistortParam1", &S::LensDistortParam1, range(-100.0, 100.0)),
        field("LensDistortParam2", &S::LensDistortParam2, range(-100.0, 100.0)),
    };
    return fields;
}

// Compares exactly, including case: "gamma" does not find "Gamma".
const SettingsField* settingsField(const QString& key)
{
    for (const SettingsField& field : settingsFields()) {
        if (key == QLatin1String(field.key))
            return &field;
    }
    return nullptr;
}

// Types without a case of their own, an invalid variant included, are treated as Text.
ValueType valueTypeOf(const QVariant& defaultValue)
{
    switch (defaultValue.userType()) {
    case QMetaType::Int:
        return ValueType::Int;
    case QMetaType::Double:
        return ValueType::Double;
    case QMetaType::Bool:
        return ValueType::Bool;
    case QMetaType::QRect:
        return ValueType::Rect;
    default:
        return ValueType::Text;
    }
}

// Judges only the form of a value; the ranges and lists of the table are not applied here.
std::optional<QVariant> parseStoredValue(ValueType type, const QVariant& stored)
{
    bool ok = false;
    switch (type) {
    case ValueType::Int: {
        // Takes whole decimal numbers only: " 12 " gives 12, while "12.5" and "2147483648" fail.
        const int value = stored.toString().trimmed().toInt(&ok);
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    case ValueType::Double: {
        const double value = stored.toString().trimmed().toDouble(&ok);
        // The conversion accepts "inf" and "nan" as numbers, so a separate test has to turn them
        // away.
        return ok && std::isfinite(value) ? std::optional<QVariant>(value) : std::nullopt;
    }
    case ValueType::Bool:
        return parseBool(stored);
    case ValueType::Text:
        // An unquoted ini value with commas comes back from QSettings as a string list and is
        // refused here, not joined.
        return stored.type() == QVariant::String ? std::optional<QVariant>(stored) : std::nullopt;
    case ValueType::Rect:
        return stored.type() == QVariant::Rect ? std::optional<QVariant>(stored) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace CameraDevice

#include "SettingsFields.h"

#include <QRect>
#include <QStringList>
#include <climits>
#include <cmath>

namespace CameraDevice {

namespace {

// The widest ranges of the controls, over kit mode and library mode.
constexpr int kRoiLimit = 5000;
constexpr double kMaxExposureMs = 100000.0;

// ini files keep every value as text; QSettings hands numbers and flags back as strings.
bool parseInt(const QVariant& value, int& out)
{
    bool ok = false;
    const int parsed = value.toString().trimmed().toInt(&ok);
    if (ok)
        out = parsed;
    return ok;
}

bool parseDouble(const QVariant& value, double& out)
{
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(parsed))
        out = parsed;
    return ok && std::isfinite(parsed);
}

bool parseBool(const QVariant& value, bool& out)
{
    if (value.type() == QVariant::Bool) {
        out = value.toBool();
        return true;
    }
    const QString text = value.toString().trimmed().toLower();
    if (text == "true" || text == "1")
        out = true;
    else if (text == "false" || text == "0")
        out = false;
    else
        return false;
    return true;
}

template <typename Value>
std::function<void(CameraSettings&, const QVariant&)> assignTo(Value CameraSettings::*member)
{
    return [member](CameraSettings& s, const QVariant& v) { s.*member = v.value<Value>(); };
}

SettingsField intField(const char* key, int CameraSettings::*member, int minimum, int maximum)
{
    const auto loadWithin = [member](CameraSettings& s, const QVariant& v, double low, double high) {
        int value = 0;
        if (!parseInt(v, value) || value < low || value > high)
            return false;
        s.*member = value;
        return true;
    };
    return {key, [member](const CameraSettings& s) { return QVariant(s.*member); },
            [loadWithin, minimum, maximum](CameraSettings& s, const QVariant& v) {
                return loadWithin(s, v, minimum, maximum);
            },
            loadWithin, assignTo(member)};
}

SettingsField anyIntField(const char* key, int CameraSettings::*member)
{
    return intField(key, member, INT_MIN, INT_MAX);
}

SettingsField doubleField(const char* key, double CameraSettings::*member, double minimum,
                          double maximum)
{
    const auto loadWithin = [member](CameraSettings& s, const QVariant& v, double low, double high) {
        double value = 0.0;
        if (!parseDouble(v, value) || value < low || value > high)
            return false;
        s.*member = value;
        return true;
    };
    return {key, [member](const CameraSettings& s) { return QVariant(s.*member); },
            [loadWithin, minimum, maximum](CameraSettings& s, const QVariant& v) {
                return loadWithin(s, v, minimum, maximum);
            },
            loadWithin, assignTo(member)};
}

SettingsField boolField(const char* key, bool CameraSettings::*member)
{
    return {key, [member](const CameraSettings& s) { return QVariant(s.*member); },
            [member](CameraSettings& s, const QVariant& v) { return parseBool(v, s.*member); },
            {}, assignTo(member)};
}

// The image type becomes the suffix of snapshot files, so only the panel's types load.
SettingsField imageTypeField()
{
    static const QStringList types{"bmp", "jpeg", "jpg", "tif",  "tiff", "png", "ico", "gif",
                                   "mng", "pbm",  "svg", "svgz", "xbm",  "xpm", "tga", "raw"};
    return {"ImageType", [](const CameraSettings& s) { return QVariant(s.ImageType); },
            [](CameraSettings& s, const QVariant& v) {
                const QString text = v.toString();
                if (!types.contains(text))
                    return false;
                s.ImageType = text;
                return true;
            },
            {}, assignTo(&CameraSettings::ImageType)};
}

SettingsField roiField()
{
    return {"ROI", [](const CameraSettings& s) { return QVariant(s.ROI); },
            [](CameraSettings& s, const QVariant& v) {
                if (v.type() != QVariant::Rect)
                    return false;
                const QRect r = v.toRect();
                const auto inRange = [](int x) { return x >= 0 && x <= kRoiLimit; };
                if (!inRange(r.x()) || !inRange(r.y()) || !inRange(r.width()) ||
                    !inRange(r.height()))
                    return false;
                s.ROI = r;
                return true;
            },
            {}, assignTo(&CameraSettings::ROI)};
}

}  // namespace

const QVector<SettingsField>& settingsFields()
{
    using S = CameraSettings;
    static const QVector<SettingsField> fields{
        imageTypeField(),
        intField("AwbMethod", &S::AwbMethod, 0, 2),
        intField("RedGain", &S::RedGain, 0, 1000),
        intField("GreenGain", &S::GreenGain, 0, 1000),
        intField("BlueGain", &S::BlueGain, 0, 1000),
        intField("Brightness", &S::Brightness, -100, 100),
        intField("Gamma", &S::Gamma, 0, 1000),
        intField("Contrast", &S::Contrast, 0, 255),
        intField("Saturation", &S::Saturation, 0, 255),
        anyIntField("Hue", &S::Hue),
        anyIntField("Sharpness", &S::Sharpness),
        boolField("AeState", &S::AeState),
        intField("AeTarget", &S::AeTarget, 40, 200),
        doubleField("ExposureTime", &S::ExposureTime, 0.0, kMaxExposureMs),
        boolField("ColorEnhancementEnable", &S::ColorEnhancementEnable),
        intField("AnalogGain", &S::AnalogGain, 0, 1023),
        intField("FrameSpeed", &S::FrameSpeed, 0, 3),
        anyIntField("DataWide", &S::DataWide),
        boolField("Monochrome", &S::Monochrome),
        boolField("Horizontal", &S::Horizontal),
        boolField("Vertical", &S::Vertical),
        anyIntField("LightFrquency", &S::LightFrquency),
        intField("B2RGBMode", &S::B2RGBMode, 0, 7),
        boolField("Clip", &S::Clip),
        roiField(),
        doubleField("DigitalZoom", &S::DigitalZoom, 0.01, 100.0),
        boolField("IsFastSnap", &S::IsFastSnap),
        intField("Resolution", &S::Resolution, 0, 15),
        intField("CaptureResolution", &S::CaptureResolution, 0, 15),
        boolField("UsmSharpen", &S::UsmSharpen),
        doubleField("UsmRadius", &S::UsmRadius, 0.1, 500.0),
        doubleField("UsmAmount", &S::UsmAmount, 0.0, 10.0),
        intField("UsmThreshold", &S::UsmThreshold, 0, 255),
        boolField("isDenoise", &S::isDenoise),
        intField("DenoiseMethod", &S::DenoiseMethod, 0, 2),
        boolField("LensDistort", &S::LensDistort),
        doubleField("LensDistortBrighten", &S::LensDistortBrighten, -100.0, 100.0),
        doubleField("LensDistortParam1", &S::LensDistortParam1, -100.0, 100.0),
        doubleField("LensDistortParam2", &S::LensDistortParam2, -100.0, 100.0),
    };
    return fields;
}

const SettingsField* settingsField(const QString& key)
{
    for (const SettingsField& field : settingsFields()) {
        if (key == QLatin1String(field.key))
            return &field;
    }
    return nullptr;
}

}  // namespace CameraDevice

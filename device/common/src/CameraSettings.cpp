/*
 * Supplies the default profile of a USB2 model and compares two profiles field by field. The
 * defaults come from a table of the values that differ between models, laid over the values every
 * family shares by defaultRecord().
 */
#include "CameraSettings.h"

#include "ProfileRecord.h"

#include <QHash>
#include <tuple>

namespace CameraDevice {

namespace {

// The tuple holds references, so comparing copies nothing. A new field must be added here too:
// operator== would otherwise treat profiles that differ only in it as equal.
auto asTuple(const CameraSettings& s)
{
    return std::tie(s.name, s.ImageType, s.AwbMethod, s.RedGain, s.GreenGain, s.BlueGain,
                    s.Brightness, s.Gamma, s.Contrast, s.Saturation, s.Hue, s.Sharpness,
                    s.AeState, s.AeTarget, s.ExposureTime, s.ColorEnhancementEnable,
                    s.AnalogGain, s.FrameSpeed, s.DataWide, s.Monochrome, s.Horizontal,
                    s.Vertical, s.LightFrquency, s.B2RGBMode, s.Clip, s.ROI, s.DigitalZoom,
                    s.IsFastSnap, s.Resolution, s.CaptureResolution, s.UsmSharpen, s.UsmRadius,
                    s.UsmAmount, s.UsmThreshold, s.isDenoise, s.DenoiseMethod, s.LensDistort,
                    s.LensDistortBrighten, s.LensDistortParam1, s.LensDistortParam2, s.extraValues);
}

// The values in which the USB2 models' default profiles differ.
struct ModelDefaults {
    // The table's rows fill these members by position, so their order must match: {97, 64, 86, 60,
    // 0, ...} means red 97, green 64, blue 86, saturation 60 and frame speed 0.
    int red, green, blue, saturation, frameSpeed;
    QRect roi;
    int resolution;
};

const QHash<QString, ModelDefaults>& modelDefaults()
{
    // The Ostivo model sets none of the colour and exposure values of its own; it takes
    // the reference model's.
    static const QHash<QString, ModelDefaults> table{
        {"QUESSA", {97, 64, 86, 60, 0, QRect(0, 0, 1280, 960), 1}},
        {"FERROW", {63, 64, 112, 65, 0, QRect(0, 0, 1280, 960), 2}},
        {"LUMBRA", {97, 64, 72, 65, 0, QRect(0, 0, 1280, 960), 2}},
        {"TARVEL", {76, 64, 76, 65, 0, QRect(0, 0, 1024, 768), 1}},
        {"ZATHEN", {112, 64, 76, 65, 2, QRect(), 2}},
        {"OMBREL", {63, 64, 112, 65, 3, QRect(), 0}},
        {"OSTIVA", {97, 64, 86, 60, 0, QRect(), 0}},
    };
    return table;
}

}  // namespace

bool CameraSettings::operator==(const CameraSettings& other) const
{
    return asTuple(*this) == asTuple(other);
}

CameraSettings usb2DefaultSettings(const QString& deviceTypeWord)
{
    const auto& table = modelDefaults();
    // A word that is not in the table gets the QUESSA row, so the result is complete for any
    // input.
    const ModelDefaults model = table.value(deviceTypeWord, table.value("QUESSA"));
    // The model's resolution goes into both Resolution and CaptureResolution: ZATHEN starts with 2
    // in each.
    return defaultRecord({
        {"RedGain", model.red},
        {"GreenGain", model.green},
        {"BlueGain", model.blue},
        {"Gamma", 100},
        {"Contrast", 50},
        {"Saturation", model.saturation},
        {"AeState", true},
        {"AeTarget", 100},
        {"ExposureTime", 25.95},
        {"AnalogGain", 400},
        {"FrameSpeed", model.frameSpeed},
        {"LightFrquency", 50},
        {"ROI", model.roi},
        {"Resolution", model.resolution},
        {"CaptureResolution", model.resolution},
    });
}

}  // namespace CameraDevice

#pragma once

#include <QRect>
#include <QString>
#include <QVariantMap>

namespace CameraDevice {

// One named settings profile of a camera: every camera and image-processing value that
// the settings panel edits and the device object reads. Gains, gamma, brightness,
// contrast and saturation hold hundredths of the kit's factors while the kit pipeline is
// used, and the camera library's own values otherwise.
struct CameraSettings {
    QString name;
    QString ImageType;
    int AwbMethod = 0;
    int RedGain = 0;
    int GreenGain = 0;
    int BlueGain = 0;
    int Brightness = 0;
    int Gamma = 0;
    int Contrast = 0;
    int Saturation = 0;
    int Hue = 0;
    int Sharpness = 0;
    bool AeState = false;
    int AeTarget = 0;
    double ExposureTime = 0.0;  // milliseconds
    bool ColorEnhancementEnable = false;
    int AnalogGain = 0;
    int FrameSpeed = 0;
    int DataWide = 0;
    bool Monochrome = false;
    bool Horizontal = false;
    bool Vertical = false;
    int LightFrquency = 0;  // 1 means 60 Hz, any other value 50 Hz
    int B2RGBMode = 0;
    bool Clip = false;
    QRect ROI;  // y counts from the bottom edge of the preview frame
    double DigitalZoom = 0.0;
    bool IsFastSnap = false;
    int Resolution = 0;
    int CaptureResolution = 0;
    bool UsmSharpen = false;
    double UsmRadius = 0.0;
    double UsmAmount = 0.0;
    int UsmThreshold = 0;
    bool isDenoise = false;
    int DenoiseMethod = 0;
    bool LensDistort = false;
    double LensDistortBrighten = 0.0;
    double LensDistortParam1 = 0.0;
    double LensDistortParam2 = 0.0;
    // Keys that another device plug-in's profiles hold beyond the ones above, with their
    // values. The store reads and writes the keys of its default record's map, each
    // value taking the type of its default.
    QVariantMap extraValues;

    bool operator==(const CameraSettings& other) const;
    bool operator!=(const CameraSettings& other) const { return !(*this == other); }
};

// The default profile ("Default") of a USB2 camera model, chosen by its device type word
// ("QUESSA", "FERROW", "LUMBRA", "OSTIVA", "TARVEL", "ZATHEN", "OMBREL"); any other word
// gets the reference model's ("QUESSA") values.
CameraSettings usb2DefaultSettings(const QString& deviceTypeWord);

}  // namespace CameraDevice

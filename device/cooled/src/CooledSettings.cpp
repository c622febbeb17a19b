#include "CooledSettings.h"

#include "ProfileRecord.h"

namespace CameraDevice {

namespace {

const ProfileRecord& cooledRecord()
{
    using namespace cooled;
    static const ProfileRecord record{
        {"RedGain", 100, 10, 1000},
        {"GreenGain", 100},
        {"BlueGain", 100, 10, 1000},
        {"Gamma", 100, 10, 1000},
        {"Contrast", 0, -100, 100},
        {"Saturation", 100, 0, 200},
        {"AeState", true},
        {"AeTarget", 0, -2, 2},
        {"ExposureTime", 200.0, 0, 600000},
        {"AnalogGain", 0, 0, 100},
        {"FrameSpeed", 10, 10, 30},
        {"Resolution", 0, 0, 21},
        {"CaptureResolution", 0, 0, 21},
        {"DigitalZoom", 1.0, 1.0, 4.0},
        {kImageBits, 10},
        {kImageType16, QStringLiteral("tif")},
        {kSceneMode, 10},
        {kColorDepth, 10},
        {kCooling, false},
        {kTemperature, -10.0},
        {kIsCameraSharpen, false},
        {kCameraSharpness, 0.0},
        {kIsCameraDenoise, false},
        {kIsGrayStrech, false},
        {kIsLongExposure, false},
        {kGrayStrechMinValue, 0.0},
        {kGrayStrechMaxValue, 1.0},
    };
    return record;
}

}  // namespace

CameraSettings cooledDefaultSettings()
{
    return defaultRecord(cooledRecord());
}

void acceptCooledRanges(CameraSettingsManager& store)
{
    acceptRecordRanges(store, cooledRecord());
}

}  // namespace CameraDevice

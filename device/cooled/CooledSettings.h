#pragma once

// The cooled-camera plug-in's profile record: the shared record's fields, and its own keys
// kept in the record's extra values.

#include <QString>
#include <QStringList>

#include "CameraSettings.h"

namespace CameraDevice {

class CameraSettingsManager;

namespace cooled {
inline const QString kImageBits = QStringLiteral("ImageBits");
inline const QString kImageType16 = QStringLiteral("16BitsImageType");
inline const QString kSceneMode = QStringLiteral("SceneMode");
inline const QString kColorDepth = QStringLiteral("ColorDepth");
inline const QString kCooling = QStringLiteral("Cooling");
inline const QString kTemperature = QStringLiteral("Temperature");
inline const QString kIsCameraSharpen = QStringLiteral("IsCameraSharpen");
inline const QString kCameraSharpness = QStringLiteral("CameraSharpness");
inline const QString kIsCameraDenoise = QStringLiteral("IsCameraDenoise");
inline const QString kIsGrayStrech = QStringLiteral("IsGrayStrech");
inline const QString kIsLongExposure = QStringLiteral("IsLongExposure");
inline const QString kGrayStrechMinValue = QStringLiteral("GrayStrechMinValue");
inline const QString kGrayStrechMaxValue = QStringLiteral("GrayStrechMaxValue");

// The image types of 16-bit snapshots.
inline const QStringList kDeepImageTypes = {QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("png")};

inline int intOf(const CameraSettings& s, const QString& key) { return s.extraValues.value(key).toInt(); }
inline double doubleOf(const CameraSettings& s, const QString& key) { return s.extraValues.value(key).toDouble(); }
inline bool boolOf(const CameraSettings& s, const QString& key) { return s.extraValues.value(key).toBool(); }
inline QString textOf(const CameraSettings& s, const QString& key) { return s.extraValues.value(key).toString(); }
}  // namespace cooled

// The snapshot depth the profile asks for (10: 8 bits a sample, 20: 16 bits). A type whose
// frames cannot make 16-bit files refuses its 16-bit snapshots and says why.
int snapshotImageBits(const CameraSettings& profile);

// The default profile ("Default") of a cooled camera.
CameraSettings cooledDefaultSettings();
// The ranges in which the store takes this plug-in's values from a profile file.
void acceptCooledRanges(CameraSettingsManager& store);

}  // namespace CameraDevice

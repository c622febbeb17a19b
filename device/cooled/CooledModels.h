#pragma once

// What the cooled-camera plug-in knows of each camera type: its display word, the sizes
// offered for preview and snapshots, and its capabilities.

#include <QMap>
#include <QSize>
#include <QString>

namespace CameraDevice {

// The model word of a type code for YrBaseDeviceTypeName ("Kelo-A3"), or empty.
QString modelWord(int type);

// Keys 0, 1, 2 select a size through resolution and binning; keys 10, 20, 21 are readout
// modes of the types switched with qCamSetMode.
void previewResolutionList(int type, QMap<int, QSize>& out);
void snapResolutionList(int type, QMap<int, QSize>& out);
// The preview table's size for the key; 0 x 0 when it has none.
void getResolution(int type, int key, int& width, int& height);
// The size and binning to program for a key; width and height 0 (binning untouched)
// when the table has no such key.
void getPreviewResolution(int type, int key, int& width, int& height, int& binX, int& binY);
void getSnapResolution(int type, int key, int& width, int& height, int& binX, int& binY);
// Types whose sizes are readout modes (qCamSetMode).
bool usesReadoutModes(int type);

double getMaxExposureTime(int type, bool longExposure);
bool isSupport16Bits(int type);
// The frames a 16-bit snapshot of the type would be made from: 16-bit samples, or 8-bit
// frames, those of the types without 16-bit snapshots and of those whose frames at 16 bits
// come demosaiced to 8-bit colour (the second road's colour types) or at 8-bit grey (Tolv-1,
// Tolv-2).
enum class DeepSnapshotFrames { SixteenBit, EightBitColour, EightBitGrey };
DeepSnapshotFrames deepSnapshotFrames(int type);
// Types whose 16-bit snapshots make 16-bit files.
bool givesSixteenBitFiles(int type);
bool isDisplayReadoutSpeed(int type);

}  // namespace CameraDevice

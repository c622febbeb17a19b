#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Snapshot files of the device plug-ins: the whole image at its own size, in the image type
// its file name ends with.
namespace CameraDevice {

// Why an image of this size cannot be written as this type here, naming the type; empty
// when it can.
QString snapshotTypeProblem(const QString& type, QSize size);

// Writes the image to the path in the type of the path's suffix. Empty when it was written,
// else why not, naming the type.
QString writeSnapshotFile(const QImage& image, const QString& path);

}  // namespace CameraDevice

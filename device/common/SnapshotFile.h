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

// The log line of a snapshot that was not written, saying why (`problem` as above); gives
// the line.
QString logSnapshotNotWritten(const QString& problem);
// Logs that line and shows it to the user in a message over the host's main window.
void reportSnapshotNotWritten(const QString& problem);
// Logs the outcome of a snapshot to `path` that `problem` describes: the file written when
// it is empty, else why none was. True when the file was written.
bool logSnapshotOutcome(const QString& path, const QString& problem);
// The same, and a snapshot not written is also shown to the user, as reportSnapshotNotWritten
// shows it.
bool reportSnapshotOutcome(const QString& path, const QString& problem);

}  // namespace CameraDevice

#pragma once

#include <QString>

namespace CameraDevice {

// Where the camera library writes a snapshot that the host asked for at a path: the path
// without its file name's complete suffix (the library appends the extension of the type
// itself) and the library's file-type flag for that suffix.
struct SnapTarget {
    QString base;
    int typeFlag = 0;
};

// Suffixes "jpg", "bmp", "raw" and "png" (compared case-sensitively) give their types;
// any other gives a BMP file.
SnapTarget snapTarget(const QString& path);

}  // namespace CameraDevice

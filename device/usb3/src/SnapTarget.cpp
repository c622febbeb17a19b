#include "SnapTarget.h"

#include <QFileInfo>

namespace CameraDevice {

namespace {

struct SnapType {
    const char* suffix;
    int typeFlag;
};

constexpr SnapType kSnapTypes[] = {{"jpg", 1}, {"bmp", 2}, {"raw", 4}, {"png", 8}};
constexpr int kOtherTypeFlag = 2;

}  // namespace

// The suffix is searched in the file name only, so a folder name with a dot never cuts
// the path.
SnapTarget snapTarget(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    const int dot = fileName.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {path, kOtherTypeFlag};
    const QString suffix = fileName.mid(dot + 1);
    SnapTarget target{path.left(path.size() - (fileName.size() - dot)), kOtherTypeFlag};
    for (const SnapType& type : kSnapTypes) {
        if (suffix == QLatin1String(type.suffix))
            target.typeFlag = type.typeFlag;
    }
    return target;
}

}  // namespace CameraDevice

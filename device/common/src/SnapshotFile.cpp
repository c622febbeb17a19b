#include "SnapshotFile.h"

#include <QFileInfo>
#include <QImageWriter>

namespace CameraDevice {

namespace {

// ICO files keep at most 256 pixels a side; Qt's writer scales larger images down.
constexpr int kIconSideLimit = 256;

QString typeText(const QString& type)
{
    return QStringLiteral("the image type \"%1\"").arg(type);
}

}  // namespace

QString snapshotTypeProblem(const QString& type, QSize size)
{
    const QByteArray format = type.toLower().toLatin1();
    if (type.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return QStringLiteral("%1 cannot be written here: no image writer for it is installed").arg(typeText(type));
    if (format == "ico" && (size.width() > kIconSideLimit || size.height() > kIconSideLimit))
        return QStringLiteral("%1 cannot hold the whole frame: an icon has at most %2 x %2 pixels, the frame %3 x %4")
            .arg(typeText(type))
            .arg(kIconSideLimit)
            .arg(size.width())
            .arg(size.height());
    return QString();
}

QString writeSnapshotFile(const QImage& image, const QString& path)
{
    const QString type = QFileInfo(path).suffix();
    const QString problem = snapshotTypeProblem(type, image.size());
    if (!problem.isEmpty())
        return problem;
    QImageWriter writer(path, type.toLower().toLatin1());
    if (writer.write(image))
        return QString();
    return QStringLiteral("%1 was not written to %2: %3").arg(typeText(type), path, writer.errorString());
}

}  // namespace CameraDevice

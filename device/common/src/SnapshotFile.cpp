/*
 * Writes snapshot images to disk and reports how it went. The functions share one convention: a
 * problem is a text, and an empty text means success. writeSnapshotFile returns such a text, and
 * the outcome functions turn it into a log line, with a message box for the report variants, and a
 * bool.
 */
#include "SnapshotFile.h"

#include <QFileInfo>
#include <QImageWriter>

#include <Base/Log.h>
#include <Base/MainWindowRef.h>
#include <Gui/Dialogs.h>

namespace CameraDevice {

namespace {

// ICO files keep at most 256 pixels a side; Qt's writer scales larger images down.
constexpr int kIconSideLimit = 256;
constexpr int kSnapshotLogLevel = 8;

QString typeText(const QString& type)
{
    return QStringLiteral("the image type \"%1\"").arg(type);
}

}  // namespace

QString snapshotTypeProblem(const QString& type, QSize size)
{
    // Qt lists its formats in lower case, so "PNG" has to be lowered to match.
    const QByteArray format = type.toLower().toLatin1();
    if (type.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return QStringLiteral("%1 cannot be written here: no image writer for it is installed").arg(typeText(type));
    // A 256 x 256 frame passes and 257 x 100 is refused, so the frame is never silently shrunk.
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
    // Only the part after the last dot counts: "a.b.png" is a png. A path without a suffix gives
    // an empty type, which the check refuses before a writer is made.
    const QString type = QFileInfo(path).suffix();
    const QString problem = snapshotTypeProblem(type, image.size());
    if (!problem.isEmpty())
        return problem;
    QImageWriter writer(path, type.toLower().toLatin1());
    if (writer.write(image))
        return QString();
    return QStringLiteral("%1 was not written to %2: %3").arg(typeText(type), path, writer.errorString());
}

QString logSnapshotNotWritten(const QString& problem)
{
    const QString line = QStringLiteral("Snap image failed: %1.").arg(problem);
    YrBaseLog(kSnapshotLogLevel, line);
    return line;
}

void reportSnapshotNotWritten(const QString& problem)
{
    const QString line = logSnapshotNotWritten(problem);
    Gui::showMessage(YrBaseMainWindow(), QMessageBox::Warning, QStringLiteral("Snap"), line, QMessageBox::Ok);
}

bool logSnapshotOutcome(const QString& path, const QString& problem)
{
    if (!problem.isEmpty()) {
        logSnapshotNotWritten(problem);
        return false;
    }
    YrBaseLog(kSnapshotLogLevel, QStringLiteral("Snap image successfully! [%1]").arg(path));
    return true;
}

bool reportSnapshotOutcome(const QString& path, const QString& problem)
{
    // Only success goes through logSnapshotOutcome. A failure is logged by
    // reportSnapshotNotWritten along with its message box, so sending it through both would log it
    // twice.
    if (problem.isEmpty())
        return logSnapshotOutcome(path, problem);
    reportSnapshotNotWritten(problem);
    return false;
}

}  // namespace CameraDevice

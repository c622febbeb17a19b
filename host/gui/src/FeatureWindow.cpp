#include "Gui/FeatureWindow.h"

#include <Base/DeviceType.h>
#include <Base/FilenameFilter.h>

#include "Gui/Dialogs.h"
#include "Gui/ImageDocument.h"

namespace Gui {

namespace {

const char* const kSaveFormats[] = {"bmp", "jpeg", "jpg", "jp2", "png", "tiff", "tif"};

QString text(const char* source)
{
    return QCoreApplication::translate("Gui::FeatureWindow", source);
}

}  // namespace

QImage photoOfCameraView(QWidget* window)
{
    Document* document = YrGuiGetActiveDocument();
    if (!document) {
        showMessage(window, QMessageBox::Information, YrBaseProductName(),
                    text("Can not find any graphics in current workbench"), QMessageBox::Ok);
        return QImage();
    }
    auto* camera = qobject_cast<ImageDocument*>(document);
    if (!camera || document->documentType() != QLatin1String("CameraDocument"))
        return QImage();
    return camera->imageData().copy();
}

QStringList featureSaveFormats()
{
    QStringList formats;
    for (const char* format : kSaveFormats)
        formats.append(QString::fromLatin1(format));
    return formats;
}

QString featureSaveFilter()
{
    QString filter;
    for (const QString& format : featureSaveFormats())
        filter += QStringLiteral(";;") + Base::FilenameFilter(format, QStringList{format});
    return filter;
}

void reportFailedSave(QWidget* window, const QString& path)
{
    showMessage(window, QMessageBox::Warning, YrBaseProductName(), text("Can not save the image to \"%1\".").arg(path),
                QMessageBox::Ok);
}

}  // namespace Gui

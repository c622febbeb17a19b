/*
 * Helpers for feature windows: they fit a window onto the screen, fetch a photo of the camera
 * view, and supply save formats and a failure message. Both placing functions take the free area
 * of the screen, subtract room for the window frame and let keptInside do the final fitting. No
 * state is kept between calls.
 */
#include "Gui/FeatureWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <Base/DeviceType.h>
#include <Base/FilenameFilter.h>

#include "Gui/Dialogs.h"
#include "Gui/ImageDocument.h"

namespace Gui {

namespace {

const char* const kSaveFormats[] = {"bmp", "jpeg", "jpg", "jp2", "png", "tiff", "tif"};

// Room around a window for the frame a window manager gives it: borders and a title bar.
const QMargins kFrameAllowance(8, 40, 8, 8);

QRect availableArea(const QWidget* window)
{
    // The host's top-level window decides the screen, so a feature window opens on the same
    // monitor as its host.
    const QWidget* host = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen* screen = host ? host->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The rectangle moved, and cut where it is larger, into the area.
QRect keptInside(QRect rectangle, const QRect& area)
{
    // The size is cut first, so that the upper limits below cannot fall under the lower ones,
    // which qBound requires.
    rectangle.setSize(rectangle.size().boundedTo(area.size()));
    // QRect::right is left + width - 1, hence the + 1: in an area from 0 to 99, a width of 30
    // allows a left edge of up to 70.
    rectangle.moveLeft(qBound(area.left(), rectangle.left(), area.right() - rectangle.width() + 1));
    rectangle.moveTop(qBound(area.top(), rectangle.top(), area.bottom() - rectangle.height() + 1));
    return rectangle;
}

QString text(const char* source)
{
    return QCoreApplication::translate("Gui::FeatureWindow", source);
}

}  // namespace

QRect placedInside(const QSize& size, const QRect& over, const QRect& available)
{
    // setGeometry places a window without its frame, so the frame needs room outside it. A free
    // area of 1920 by 1040 at the origin leaves 1904 by 992, starting at (8, 40).
    const QRect inner = available.marginsRemoved(kFrameAllowance);
    QRect placed(QPoint(), size.boundedTo(inner.size()));
    placed.moveCenter(over.isValid() ? over.center() : inner.center());
    return keptInside(placed, inner);
}

void placeFeatureWindow(QWidget* window)
{
    const QRect available = availableArea(window);
    if (!available.isValid())
        return;
    const QWidget* host = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // A hidden host passes an invalid rectangle, which makes placedInside centre the window on the
    // screen instead.
    window->setGeometry(placedInside(window->size(), host && host->isVisible() ? host->frameGeometry() : QRect(),
                                     available));
}

void resizeFeatureWindow(QWidget* window, const QSize& size)
{
    const QRect available = availableArea(window);
    if (!available.isValid()) {
        window->resize(size);
        return;
    }
    const QRect inner = available.marginsRemoved(kFrameAllowance);
    // The top left corner stays where it is unless the new size would run past an edge.
    window->setGeometry(keptInside(QRect(window->geometry().topLeft(), size), inner));
}

QImage photoOfCameraView(QWidget* window)
{
    Document* document = YrGuiGetActiveDocument();
    if (!document) {
        showMessage(window, QMessageBox::Information, YrBaseProductName(),
                    text("Can not find any graphics in current workbench"), QMessageBox::Ok);
        return QImage();
    }
    auto* camera = qobject_cast<ImageDocument*>(document);
    // Any other kind of document gives a null image without a message, so callers must check the
    // result.
    if (!camera || document->documentType() != QLatin1String("CameraDocument"))
        return QImage();
    // A deep copy, so the photo keeps its own pixels when later frames arrive.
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
    // Each entry follows a separator, so the result starts with ";;" and fits behind another
    // filter.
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

#include "Gui/ImageDocument.h"

#include <Db/DataBase.h>

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPixmap>

namespace Gui {

ImageDocument::ImageDocument(const QString& title, const QString& documentKind, QObject* parent)
    : Document(title, parent)
    , kind(documentKind)
    , imageItem(new QGraphicsPixmapItem)
{
    // Below every measurement object.
    imageItem->setZValue(-1);
    dataBase()->scene()->addItem(imageItem);
}

ImageDocument::~ImageDocument() = default;

QString ImageDocument::documentType() const
{
    return kind;
}

void ImageDocument::setImageData(const QImage& newImage)
{
    const bool sizeChanged = newImage.size() != image.size();
    image = newImage;
    // The pixmap shares the image's pixels; drawing converts only what is shown, at the
    // view's size, instead of the whole frame here for every frame.
    imageItem->setPixmap(QPixmap::fromImage(image, Qt::NoFormatConversion));
    if (sizeChanged)
        dataBase()->scene()->setSceneRect(QRectF(QPointF(0, 0), QSizeF(image.size())));
    emit imageChanged(sizeChanged);
}

}  // namespace Gui

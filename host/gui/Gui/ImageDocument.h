#pragma once

#include <QImage>

#include "Document.h"
#include "GuiExport.h"

class QGraphicsPixmapItem;

namespace Gui {

// A document holding one image, shown under its measurement objects. The live view of
// an open camera is an image document of kind "CameraDocument" whose image is the
// newest frame; snapshots are documents of kind "ImageDocument".
class GUI_EXPORT ImageDocument : public Document {
    Q_OBJECT
public:
    ImageDocument(const QString& title, const QString& kind, QObject* parent = nullptr);
    ~ImageDocument() override;

    QString documentType() const override;
    QImage imageData() const { return image; }
    void setImageData(const QImage& newImage);
    // The file the image was opened from; empty for images that came from elsewhere.
    QString filePath() const { return imageFile; }
    void setFilePath(const QString& path) { imageFile = path; }

signals:
    // The image changed; sizeChanged is true when its size differs from the last one.
    void imageChanged(bool sizeChanged);

private:
    QString kind;
    QImage image;
    QString imageFile;
    QGraphicsPixmapItem* imageItem;  // owned by the database's scene
};

}  // namespace Gui

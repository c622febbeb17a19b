#pragma once

#include <QGraphicsView>

class QGraphicsScene;
class QMainWindow;

namespace Controls {
class ImageDisplayItem;
}

namespace Stitching {

// A zoomable view of one image with its caption; the pixel under the mouse is shown in
// the main window's status bar.
class StitchingImageView : public QGraphicsView {
    Q_OBJECT
public:
    StitchingImageView(QWidget* parent, const QString& caption, QMainWindow* mainWindow);
    ~StitchingImageView() override;

    Controls::ImageDisplayItem* imageItem() const { return item; }
    // Shows the image whole, keeping its aspect ratio.
    void showImage(const QImage& image);

    // "X:%1px, Y:%2px    R:%3 G:%4 B:%5" for an item position and the pixel there.
    static QString pixelText(const QPointF& position, QRgb pixel);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QGraphicsScene* scene;
    Controls::ImageDisplayItem* item;
    QMainWindow* window;
};

}  // namespace Stitching

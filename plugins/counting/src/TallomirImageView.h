#pragma once

#include <QGraphicsView>

class QGraphicsEllipseItem;
class QGraphicsRectItem;
class QLabel;

namespace Controls {
class GraphicsImageItem;
}

namespace Tallomir {

class TallomirForm;

// The counting window's picture: one image at the scene origin (scene coordinates are pixel
// coordinates) with a caption above it, wheel zoom, a brush circle that follows the pointer
// and paints the mask through the window while a button is held (brush mode), and a
// rectangle the user drags to set the thresholds (selection mode).
class TallomirImageView : public QGraphicsView {
    Q_OBJECT
public:
    TallomirImageView(QWidget* parent, const QString& caption, TallomirForm* window);
    ~TallomirImageView() override;

    void setImage(const QImage& image);
    QImage image() const;
    // The shown image's pixels, to change in place (then repaint the changed rectangle).
    QImage& editableImage();
    void setTitle(const QString& caption);
    QString title() const;
    void fitImage();
    void setBrushMode(bool on);
    bool brushMode() const { return brushing; }
    void setBrushCursorShown(bool shown);
    bool isBrushCursorShown() const { return brushCircleShown; }
    void setBrushSize(int size);
    // The next press-drag-release gives a rectangle to the window's selectRegion.
    void startSelection();
    void finishSelection();
    bool selectionMode() const { return selecting; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointF imagePoint(const QPoint& viewPosition) const;
    // Whether a brush with its corner at p touches the image.
    bool touchesImage(const QPointF& p) const;
    void updateCursor(bool brushVisible);

    QLabel* caption;
    QGraphicsScene* graphicsScene;
    TallomirForm* window;
    Controls::GraphicsImageItem* imageItem;  // owned by the scene
    QGraphicsEllipseItem* brushCircle;       // owned by the scene
    QGraphicsRectItem* selectionRect;        // owned by the scene
    bool brushing = false;
    bool buttonHeld = false;
    bool brushCircleShown = false;
    bool selecting = false;
    bool dragging = false;
    int brushSize = 1;
};

}  // namespace Tallomir

/*
 * Shows one image in a graphics scene and turns mouse input into brush strokes or a dragged region
 * for the window. startSelection arms a single drag, which ends at the release and has precedence
 * over the brush when a button is pressed. Positions are converted from view pixels to image
 * points before use, so strokes and regions don't depend on zoom or scrolling. The wheel zooms
 * around the pointer.
 */
#include "TallomirImageView.h"

#include <Controls/GraphicsImageItem.h>

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "TallomirForm.h"

namespace Tallomir {

namespace {

constexpr double kZoomPerHalfTurn = 1.2;
constexpr double kWheelUnitsPerHalfTurn = 240.0;
constexpr int kCaptionHeight = 20;

}  // namespace

TallomirImageView::TallomirImageView(QWidget* parent, const QString& captionText, TallomirForm* window)
    : QGraphicsView(parent)
    , caption(new QLabel(captionText, this))
    , graphicsScene(new QGraphicsScene(this))
    , window(window)
    , imageItem(new Controls::GraphicsImageItem)
{
    caption->setMinimumWidth(300);
    setScene(graphicsScene);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setBackgroundBrush(QColor(64, 64, 64));
    graphicsScene->addItem(imageItem);
    graphicsScene->setSceneRect(imageItem->boundingRect());
    brushCircle = graphicsScene->addEllipse(QRectF(0, 0, 1, 1));
    brushCircle->setVisible(false);
    brushCircle->setFlag(QGraphicsItem::ItemIsMovable);
    selectionRect = graphicsScene->addRect(QRectF(0, 0, 1, 1), QPen(Qt::blue));
    selectionRect->setVisible(false);
    // Without tracking, moves arrive only while a button is held, and the circle would not follow
    // a hovering pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

TallomirImageView::~TallomirImageView() = default;

void TallomirImageView::setImage(const QImage& image)
{
    imageItem->setImage(image);
    // touchesImage tests against this rectangle, so it has to follow each new image.
    graphicsScene->setSceneRect(imageItem->boundingRect());
}

QImage TallomirImageView::image() const
{
    return imageItem->image();
}

QImage& TallomirImageView::editableImage()
{
    return imageItem->editableImage();
}

void TallomirImageView::setTitle(const QString& captionText)
{
    caption->setText(captionText);
}

QString TallomirImageView::title() const
{
    return caption->text();
}

void TallomirImageView::fitImage()
{
    fitInView(imageItem, Qt::KeepAspectRatio);
}

void TallomirImageView::updateCursor(bool brushVisible)
{
    viewport()->setCursor(brushVisible ? Qt::BlankCursor : Qt::ArrowCursor);
}

void TallomirImageView::setBrushMode(bool on)
{
    brushing = on;
    brushCircle->setVisible(on);
    updateCursor(on);
}

void TallomirImageView::setBrushCursorShown(bool shown)
{
    brushCircleShown = shown;
    brushCircle->setVisible(shown);
    updateCursor(shown);
}

// The rectangle starts at 0,0, so the circle's position is its top left corner, the same corner
// the panel's paintAt paints from.
void TallomirImageView::setBrushSize(int size)
{
    brushCircle->setRect(QRectF(0, 0, size, size));
    brushSize = size;
}

void TallomirImageView::startSelection()
{
    selecting = true;
    viewport()->setCursor(Qt::CrossCursor);
}

void TallomirImageView::finishSelection()
{
    window->selectRegion(selectionRect->rect());
    selecting = false;
    dragging = false;
    viewport()->setCursor(Qt::ArrowCursor);
}

QPointF TallomirImageView::imagePoint(const QPoint& viewPosition) const
{
    return imageItem->mapFromScene(mapToScene(viewPosition));
}

// The margin is on the left and top only, because the brush extends right and down from its
// corner. With a scene rectangle from 0,0 to 100,80 and size 10, x = -5 passes, as the brush
// reaches to 5, while x = 101 fails.
bool TallomirImageView::touchesImage(const QPointF& p) const
{
    const QRectF r = sceneRect();
    return r.left() - brushSize <= p.x() && p.x() <= r.right() && r.top() - brushSize <= p.y() && p.y() <= r.bottom();
}

void TallomirImageView::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = imagePoint(event->pos());
    if (selecting) {
        selectionRect->setVisible(true);
        selectionRect->setRect(QRectF(p, p));
        dragging = true;
    } else if (brushing) {
        // Set even when the press is off the image, so the stroke starts once the pointer comes
        // onto it.
        buttonHeld = true;
        brushCircle->setPos(p);
        if (touchesImage(p))
            window->paintMaskAt(p);
    }
    QGraphicsView::mousePressEvent(event);
}

void TallomirImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = imagePoint(event->pos());
    if (selecting && dragging) {
        QRectF rect = selectionRect->rect();
        // Only this corner moves: pressing at 50,40 and dragging to 20,10 gives a width and height
        // of -30.
        rect.setBottomRight(p);
        selectionRect->setRect(rect);
    } else if (brushing) {
        brushCircle->setPos(p);
        if (touchesImage(p)) {
            if (!brushCircleShown)
                setBrushCursorShown(true);
            if (buttonHeld)
                window->paintMaskAt(p);
        } else if (brushCircleShown) {
            brushCircleShown = false;
            brushCircle->setVisible(false);
            updateCursor(false);
        }
    }
    QGraphicsView::mouseMoveEvent(event);
}

void TallomirImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (selecting) {
        // Hiding the item keeps its geometry, which finishSelection still reads.
        selectionRect->setVisible(false);
        finishSelection();
    } else if (brushing) {
        buttonHeld = false;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void TallomirImageView::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch is 120 units, so it zooms by 1.2 to the power 0.5, about 1.095; two
    // notches give 1.2, and turning back undoes it.
    const double factor = std::pow(kZoomPerHalfTurn, event->angleDelta().y() / kWheelUnitsPerHalfTurn);
    scale(factor, factor);
    event->accept();
}

void TallomirImageView::resizeEvent(QResizeEvent* event)
{
    // Keeps a strip above the viewport free for the caption, which is a child of the view itself.
    setViewportMargins(0, kCaptionHeight, 0, 0);
    QGraphicsView::resizeEvent(event);
}

}  // namespace Tallomir

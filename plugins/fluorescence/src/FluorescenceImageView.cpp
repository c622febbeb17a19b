/*
 * Shows one image item in a scene and turns mouse input into a pixel readout, a shift of the
 * current channel, or a picked point for a caller that waits. Press and move handlers offer the
 * scene point to a waiting request before they start or continue a drag, so picking a point and
 * dragging do not mix. The view holds no channel data: pixel values and the starting shift come
 * from the window, and the new offset of a drag goes back to it.
 */
#include "FluorescenceImageView.h"

#include <Controls/GraphicsImageItem.h>

#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QWheelEvent>
#include <cmath>

#include "FluorescenceWidget.h"

namespace Fluorescence {

namespace {

constexpr double kZoomPerHalfTurn = 1.2;
constexpr double kWheelUnitsPerHalfTurn = 240.0;
constexpr int kTitleHeight = 20;

// Other buttons give 0, which matches no mask, so offerPoint treats them like a pointer move.
int buttonBit(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

FluorescenceImageView::FluorescenceImageView(QWidget* parent, const QString& title, FluorescenceWidget* window)
    : QGraphicsView(parent)
    , graphicsScene(new QGraphicsScene(this))
    , window(window)
    , item(new Controls::ImageDisplayItem)
    , titleLabel(new QLabel(title, this))
{
    setScene(graphicsScene);
    item->setMagnifierMode(false);
    graphicsScene->addItem(item);
    graphicsScene->setSceneRect(item->boundingRect());
    titleLabel->setMinimumWidth(200);
    QFont font = titleLabel->font();
    font.setPointSize(12);
    titleLabel->setFont(font);
    setBackgroundBrush(QColor(64, 64, 64));
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Without tracking, Qt sends move events only while a button is held, and neither the pixel
    // readout nor the callback of a waiting request would follow a free pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

// askForPoint may still be on the stack: exit just marks its loop to end, and once exec returns it
// sees through its QPointer that the view is gone and touches no member.
FluorescenceImageView::~FluorescenceImageView()
{
    if (pointLoop)
        pointLoop->exit(kPointSuperseded);
}

void FluorescenceImageView::setTitle(const QString& text)
{
    titleLabel->setText(text);
}

QString FluorescenceImageView::title() const
{
    return titleLabel->text();
}

void FluorescenceImageView::setMoveMode(bool on)
{
    moving = on;
    if (!on)
        dragging = false;
}

void FluorescenceImageView::setLayerOffset(int x, int y)
{
    layerOffsetX = x;
    layerOffsetY = y;
}

int FluorescenceImageView::askForPoint(int buttons, QVariant& point, PointMoveCallback callback, void* user)
{
    // Runs before the mask check, so a mask of 0 also cancels a waiting request.
    if (pointLoop)
        pointLoop->exit(kPointSuperseded);
    if (buttons == 0)
        return kPointNoButtons;
    // One loop per request: a request made while another waits nests inside it.
    QEventLoop loop;
    pointLoop = &loop;
    pointButtons = buttons;
    pointCallback = callback;
    pointUser = user;
    pickedPoint = QVariant();
    const QPointer<FluorescenceImageView> self(this);
    const int result = loop.exec();
    if (!self) {
        point = QVariant();
        return kPointSuperseded;
    }
    // offerPoint has already cleared the pointer if a button picked the point; after another
    // ending it would dangle once loop goes out of scope.
    if (pointLoop == &loop)
        pointLoop = nullptr;
    pointCallback = nullptr;
    pointUser = nullptr;
    point = result > 0 ? pickedPoint : QVariant();
    return result;
}

// A move passes button 0, which matches no mask and goes to the callback. A press outside the mask
// is reported the same way and still counts as taken, so it starts no drag.
bool FluorescenceImageView::offerPoint(const QPointF& scenePoint, int button)
{
    if (!pointLoop)
        return false;
    if (button & pointButtons) {
        pickedPoint = scenePoint;
        QEventLoop* loop = pointLoop;
        // Cleared before exit, so events that arrive until the loop has unwound are not taken for
        // this request.
        pointLoop = nullptr;
        loop->exit(button);
    } else if (pointCallback) {
        pointCallback(scenePoint, pointUser);
    }
    return true;
}

void FluorescenceImageView::mousePressEvent(QMouseEvent* event)
{
    const QPointF scenePoint = mapToScene(event->pos());
    if (offerPoint(scenePoint, buttonBit(event->button())))
        return;
    if (!item->image().isNull() && moving) {
        // The drag starts from the channel's shift as it is now, also when it was typed in.
        if (const FluorescenceImage* image = window->currentImage())
            setLayerOffset(image->xShift(), image->yShift());
        // Maps the press point to the present offset, so the channel follows without a jump:
        // offset 5 and a press at x 100 give a translation of -95, and moving to 130 gives 35.
        dragTransform = QTransform::fromTranslate(layerOffsetX - scenePoint.x(), layerOffsetY - scenePoint.y());
        dragging = true;
    }
}

void FluorescenceImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (moving)
        dragging = false;
    QGraphicsView::mouseReleaseEvent(event);
}

void FluorescenceImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF scenePoint = mapToScene(event->pos());
    showPixelStatus(scenePoint);
    if (!offerPoint(scenePoint, 0) && dragging && moving) {
        const QPointF shifted = dragTransform.map(scenePoint);
        // The cast cuts toward zero: 2.7 becomes 2 and -2.7 becomes -2.
        layerOffsetX = static_cast<int>(shifted.x());
        layerOffsetY = static_cast<int>(shifted.y());
        window->moveCurrentLayer(layerOffsetX, layerOffsetY);
    }
    QGraphicsView::mouseMoveEvent(event);
}

// Takes the value from the window's current channel, not from the shown image, whose samples have
// 8 bits. Outside the picture the last message stays.
void FluorescenceImageView::showPixelStatus(const QPointF& scenePoint)
{
    const QImage image = item->image();
    if (image.isNull()) {
        window->statusBar()->clearMessage();
        return;
    }
    const QPointF itemPoint = item->mapFromScene(scenePoint);
    const QPoint pixel = itemPoint.toPoint();
    if (!image.rect().contains(pixel))
        return;
    const PixelValues value = window->currentPixel(pixel.x(), pixel.y());
    const QString position = QStringLiteral("X:%1px, Y:%2px    ")
                                  .arg(itemPoint.x(), 7, 'g', QLocale::FloatingPointShortest)
                                  .arg(itemPoint.y(), 7, 'g', QLocale::FloatingPointShortest);
    // PixelValues is in blue, green, red order, so red is read from index 2.
    const QString text = image.isGrayscale()
                             ? position + QStringLiteral("Gray:%1 ").arg(value[0], 6)
                             : position + QStringLiteral("R:%1 G:%2 B:%3")
                                              .arg(value[2], 6)
                                              .arg(value[1], 6)
                                              .arg(value[0], 6);
    window->statusBar()->showMessage(text);
}

void FluorescenceImageView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is usually 120 units, half of 240, so it zooms by the square root of 1.2,
    // about 1.095; a notch back gives about 0.913 and undoes it.
    const double factor = std::pow(kZoomPerHalfTurn, event->angleDelta().y() / kWheelUnitsPerHalfTurn);
    scale(factor, factor);
    event->accept();
}

void FluorescenceImageView::resizeEvent(QResizeEvent* event)
{
    // Keeps a strip above the viewport free for the title label, which is a child of the view
    // itself.
    setViewportMargins(0, kTitleHeight, 0, 0);
    QGraphicsView::resizeEvent(event);
}

}  // namespace Fluorescence

/*
 * Shows one image item in a graphics scene and zooms it with the wheel. Mouse positions pass from
 * the viewport through the scene to the item, whose coordinates serve as image pixels: a press
 * uses them to choose the cursor, a move to write position and colour to the main window's status
 * bar. The view owns the scene, and the scene owns the item once it is added.
 */
#include "StitchingImageView.h"

#include <QGraphicsScene>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QWheelEvent>
#include <cmath>

#include <Controls/GraphicsImageItem.h>

namespace Stitching {

namespace {

constexpr double kZoomPerStep = 1.2;
constexpr int kCaptionHeight = 20;

}  // namespace

StitchingImageView::StitchingImageView(QWidget* parent, const QString& caption, QMainWindow* mainWindow)
    : QGraphicsView(parent)
    , scene(new QGraphicsScene(this))
    , item(new Controls::ImageDisplayItem)
    , window(mainWindow)
{
    new QLabel(caption, this);
    setScene(scene);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Without tracking, move events would arrive only while a button is held.
    setMouseTracking(true);
    scene->addItem(item);
    scene->setSceneRect(item->boundingRect());
    item->setMagnifierMode(true);
}

StitchingImageView::~StitchingImageView() = default;

void StitchingImageView::showImage(const QImage& image)
{
    item->setImage(image);
    setSceneRect(item->boundingRect());
    // Fitting starts from an unscaled view, so the wheel zoom of the previous image is lost here.
    fitInView(item, Qt::KeepAspectRatio);
}

QString StitchingImageView::pixelText(const QPointF& position, QRgb pixel)
{
    return QStringLiteral("X:%1px, Y:%2px    R:%3 G:%4 B:%5")
        .arg(position.x(), 7, 'g', -1, QLatin1Char(' '))
        .arg(position.y(), 7, 'g', -1, QLatin1Char(' '))
        .arg(qRed(pixel), 4, 10, QLatin1Char(' '))
        .arg(qGreen(pixel), 4, 10, QLatin1Char(' '))
        .arg(qBlue(pixel), 4, 10, QLatin1Char(' '));
}

void StitchingImageView::resizeEvent(QResizeEvent* event)
{
    // The caption is a child of the view, not of the viewport; this strip at the top keeps the
    // image from covering it.
    setViewportMargins(0, kCaptionHeight, 0, 0);
    QGraphicsView::resizeEvent(event);
}

void StitchingImageView::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch of 120 gives 1.2^0.5, about 1.095, and -120 gives about 0.913, so a
    // notch back undoes a notch forward.
    const double factor = std::pow(kZoomPerStep, event->angleDelta().y() / 240.0);
    scale(factor, factor);
    event->accept();
}

void StitchingImageView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = item->mapFromScene(mapToScene(event->pos())).toPoint();
    const QImage image = item->image();
    if (!image.isNull())
        viewport()->setCursor(image.rect().contains(point) ? Qt::BlankCursor : Qt::ForbiddenCursor);
    QGraphicsView::mousePressEvent(event);
}

void StitchingImageView::mouseReleaseEvent(QMouseEvent* event)
{
    viewport()->setCursor(Qt::ArrowCursor);
    QGraphicsView::mouseReleaseEvent(event);
}

void StitchingImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF position = item->mapFromScene(mapToScene(event->pos()));
    const QPoint point = position.toPoint();
    const QImage image = item->image();
    // The bounds check must come before pixel(), which needs a point inside the image.
    if (!image.isNull() && image.rect().contains(point) && window && window->statusBar())
        window->statusBar()->showMessage(pixelText(position, image.pixel(point)));
    QGraphicsView::mouseMoveEvent(event);
}

}  // namespace Stitching

/*
 * Shows an ImageDocument's scene and lets a caller wait for one point picked in it. askForPoint()
 * runs a local event loop, and a set pointLoop means that a request is waiting; the mouse and key
 * handlers end it through finishPointRequest(), which leaves the answer in pointResult and
 * pickedPoint. Apart from that, fitToWindow makes resizes and changes of image size fit the image
 * again.
 */
#include "Gui/ImageView.h"

#include <Db/DataBase.h>

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>

#include "Gui/ImageDocument.h"

namespace Gui {

ImageView::ImageView(ImageDocument* document, QWidget* parent)
    : QGraphicsView(document->dataBase()->scene(), parent)
    , shownDocument(document)
{
    setBackgroundBrush(QColor(64, 64, 64));
    setAlignment(Qt::AlignCenter);
    viewport()->setMouseTracking(true);
    connect(document, &ImageDocument::imageChanged, this, &ImageView::onImageChanged);
}

ImageView::~ImageView()
{
    cancelPointRequest();
}

void ImageView::setOperationMode(int mode)
{
    // While a point is awaited the mode is only stored; askForPoint() applies its cursor when the
    // request ends.
    opMode = mode;
    if (!pointLoop)
        viewport()->setCursor(mode == kViewModePickPoint ? Qt::CrossCursor : Qt::ArrowCursor);
}

int ImageView::askForPoint(const QString& prompt, int flags, PointMovedCallback moved, void* user, QPointF& picked)
{
    // One request at a time: a nested one returns at once and leaves the waiting one untouched.
    if (pointLoop)
        return kAskPointCancelled;
    QEventLoop loop;
    pointLoop = &loop;
    pointFlags = flags;
    pointMoved = moved;
    pointUser = user;
    pointResult = kAskPointCancelled;
    viewport()->setCursor(Qt::CrossCursor);
    emit promptChanged(prompt);

    const QPointer<ImageView> self(this);
    // The answer is taken from pointResult: the loop also ends when the application quits.
    loop.exec();
    // The view may have been deleted while the loop ran; its members must not be touched then.
    if (!self)
        return kAskPointCancelled;
    const int result = pointResult;

    // Cleared first, since setOperationMode() leaves the cursor alone while pointLoop is set.
    pointLoop = nullptr;
    pointMoved = nullptr;
    pointUser = nullptr;
    setOperationMode(opMode);
    emit promptChanged(QString());
    if (result == kAskPointGiven)
        picked = pickedPoint;
    return result;
}

void ImageView::cancelPointRequest()
{
    if (pointLoop)
        finishPointRequest(kAskPointCancelled, QPointF());
}

void ImageView::finishPointRequest(int result, const QPointF& point)
{
    pickedPoint = point;
    pointResult = result;
    pointLoop->quit();
}

void ImageView::zoomFit()
{
    // Set even without an image, so that onImageChanged() fits the first one to arrive.
    fitToWindow = true;
    if (shownDocument && !shownDocument->imageData().isNull())
        fitInView(sceneRect(), Qt::KeepAspectRatio);
}

void ImageView::mousePressEvent(QMouseEvent* event)
{
    if (!pointLoop) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // While a point is awaited, the scene's items get no presses.
    event->accept();
    if (event->button() == Qt::LeftButton)
        finishPointRequest(kAskPointGiven, mapToScene(event->pos()));
    else if (event->button() == Qt::RightButton)
        finishPointRequest(kAskPointCancelled, QPointF());
}

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (pointLoop && (pointFlags & kAskPointTrackMoves) && pointMoved) {
        pointMoved(mapToScene(event->pos()), pointUser);
        scene()->update();
    }
    QGraphicsView::mouseMoveEvent(event);
}

void ImageView::keyPressEvent(QKeyEvent* event)
{
    if (pointLoop && event->key() == Qt::Key_Escape) {
        finishPointRequest(kAskPointCancelled, QPointF());
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (fitToWindow)
        zoomFit();
}

void ImageView::onImageChanged(bool sizeChanged)
{
    if (sizeChanged && fitToWindow)
        zoomFit();
}

}  // namespace Gui

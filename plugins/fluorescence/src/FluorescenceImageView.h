#pragma once

#include <QGraphicsView>
#include <QPointF>
#include <QTransform>
#include <QVariant>

class QEventLoop;
class QGraphicsScene;
class QLabel;

namespace Controls {
class ImageDisplayItem;
}

namespace Fluorescence {

class FluorescenceWidget;

// Called with each scene point the pointer moves to while a point is asked for.
using PointMoveCallback = void (*)(const QPointF& scenePoint, void* user);

// Results of askForPoint besides the button that picked the point.
constexpr int kPointNoButtons = 0;
constexpr int kPointSuperseded = -1;
constexpr int kLeftButtonMask = 1;

// The picture of the fluorescence window: one image item at the scene origin, so scene
// coordinates are pixel coordinates. Zooms with the wheel, shows the pointer position and
// pixel value in the window's status bar, drags the current channel in move mode, and
// asks the user for points for the region tools.
class FluorescenceImageView : public QGraphicsView {
    Q_OBJECT
public:
    FluorescenceImageView(QWidget* parent, const QString& title, FluorescenceWidget* window);
    ~FluorescenceImageView() override;

    Controls::ImageDisplayItem* imageItem() const { return item; }
    QGraphicsScene* scene() const { return graphicsScene; }
    void setTitle(const QString& text);
    QString title() const;

    void setMoveMode(bool on);
    bool moveMode() const { return moving; }
    void setLayerOffset(int x, int y);

    // Waits in a nested event loop until the user presses a mouse button of the mask
    // (bit 0 the left button) over the view; point then holds the scene point (a
    // QPointF) and the result is the button. A later request ends this one with
    // kPointSuperseded (point invalid); a mask of 0 returns kPointNoButtons at once. While
    // waiting, callback gets every scene point the pointer moves to.
    int askForPoint(int buttons, QVariant& point, PointMoveCallback callback, void* user);
    bool isAskingForPoint() const { return pointLoop != nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Hands a scene point to a waiting request: picks it for a button of the mask, else
    // reports the move. False when no request waits.
    bool offerPoint(const QPointF& scenePoint, int button);
    void showPixelStatus(const QPointF& scenePoint);

    QGraphicsScene* graphicsScene;
    FluorescenceWidget* window;
    Controls::ImageDisplayItem* item;  // owned by the scene
    QLabel* titleLabel;
    bool moving = false;
    QTransform dragTransform;
    bool dragging = false;
    int layerOffsetX = 0;
    int layerOffsetY = 0;
    QEventLoop* pointLoop = nullptr;
    int pointButtons = 0;
    QVariant pickedPoint;
    PointMoveCallback pointCallback = nullptr;
    void* pointUser = nullptr;
};

}  // namespace Fluorescence

#pragma once

#include <QGraphicsView>
#include <QPointF>
#include <QPointer>

#include "GuiExport.h"
#include "ImageDocument.h"
#include "PointPicking.h"

class QEventLoop;

namespace Gui {

// Shows an image document with its measurement objects; asks the user for points.
class GUI_EXPORT ImageView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ImageView(ImageDocument* document, QWidget* parent = nullptr);
    ~ImageView() override;

    ImageDocument* document() const { return shownDocument; }

    void setOperationMode(int mode);
    int operationMode() const { return opMode; }

    // Waits in a local event loop until the user clicks a point over the view (stored in
    // picked, image coordinates) or cancels; see YrGuiAskForPoint.
    int askForPoint(const QString& prompt, int flags, PointMovedCallback moved, void* user, QPointF& picked);
    bool isAskingForPoint() const { return pointLoop != nullptr; }
    // Ends a pending askForPoint as cancelled.
    void cancelPointRequest();

public slots:
    void zoomFit();

signals:
    void promptChanged(const QString& prompt);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onImageChanged(bool sizeChanged);
    void finishPointRequest(int result, const QPointF& point);

    QPointer<ImageDocument> shownDocument;
    int opMode = kViewModeBrowse;
    bool fitToWindow = true;
    // State of a pending point request.
    QEventLoop* pointLoop = nullptr;
    int pointFlags = 0;
    PointMovedCallback pointMoved = nullptr;
    void* pointUser = nullptr;
    QPointF pickedPoint;
    int pointResult = kAskPointCancelled;
};

}  // namespace Gui

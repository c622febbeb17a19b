#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include <Db/DataBase.h>
#include <Db/MeasureRect.h>
#include <Gui/Document.h>
#include <Gui/PointPicking.h>
#include <vantri/CameraApi.h>

#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "LibraryValues.h"

// One-shot white balance over the whole preview image or over a rectangle the user picks
// in the host's image view.

namespace CameraDevice {

using LibraryValues::kPreviewSelection;

namespace {

constexpr int kAskPointMode = 2;

// What the point callback needs while the second corner follows the pointer.
struct PickingContext {
    Db::MeasureRect* rect = nullptr;
    QPointer<Db::DataBase> dataBase;  // holds rect; the rectangle goes with it
    QPointF corners[2];
    std::int32_t movingCorner = 1;
};

std::optional<QPointF> askPoint(const QString& prompt, int flags = 0, Gui::PointMovedCallback moved = nullptr,
                                void* context = nullptr)
{
    QVariant point;
    if (YrGuiAskForPoint(prompt, kAskPointMode, point, flags, moved, context) != Gui::kAskPointGiven)
        return std::nullopt;
    return point.toPointF();
}

// Restores the view mode and the selectability of measurement objects on every way out.
class PickingState {
public:
    PickingState() : previousMode(YrGuiSetViewOpMode(Gui::kViewModePickPoint)) {}
    ~PickingState()
    {
        if (selectionOff)
            YrGuiSetAllSelectable(true);
        YrGuiSetViewOpMode(previousMode);
    }
    PickingState(const PickingState&) = delete;
    PickingState& operator=(const PickingState&) = delete;

    void switchSelectionOff()
    {
        YrGuiSetAllSelectable(false);
        selectionOff = true;
    }

private:
    int previousMode;
    bool selectionOff = false;
};

// Both corners inside the image of width x height, as the library's 16-bit window.
struct Window {
    int left, top, width, height;
};

Window windowInside(const QPointF& first, const QPointF& second, int width, int height)
{
    const auto clampedX = [width](double x) { return std::clamp(static_cast<int>(x), 0, width); };
    const auto clampedY = [height](double y) { return std::clamp(static_cast<int>(y), 0, height); };
    const int x1 = clampedX(first.x()), x2 = clampedX(second.x());
    const int y1 = clampedY(first.y()), y2 = clampedY(second.y());
    return {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
}

}  // namespace

void CameraSettingWidget::measureRectCallback(const QPointF& point, void* context)
{
    auto* picking = static_cast<PickingContext*>(context);
    if (!picking || !picking->rect || !picking->dataBase)
        return;
    picking->corners[picking->movingCorner] = point;
    picking->rect->reset(picking->corners[0], picking->corners[1]);
}

void CameraSettingWidget::onOneShotWB()
{
    int roi = 0, left = 0, top = 0, width = 0, height = 0;
    if (CameraGetImageSize(cameraId(), &roi, &left, &top, &width, &height, kPreviewSelection) != HALIX_OK)
        return;
    CameraSetWBWindow(cameraId(), left, top, width, height);
    CameraSetOnceWB(cameraId());
    saveCurrentSettings();
}

// The picked corners are kept inside the preview image: points beyond its edges would
// otherwise wrap to huge unsigned coordinates.
void CameraSettingWidget::onManualWB()
{
    Gui::Document* document = YrGuiGetActiveDocument();
    if (!document)
        return;
    PickingState picking;
    const std::optional<QPointF> first = askPoint(tr("Please input the first point:"));
    if (!first)
        return;
    PickingContext context;
    context.corners[0] = context.corners[1] = *first;
    context.rect = new Db::MeasureRect(*first, *first, nullptr);
    context.rect->setTextVisible(false);
    context.rect->setTemp(true);
    context.dataBase = document->dataBase();
    if (!context.dataBase || !context.dataBase->addObject(context.rect)) {
        delete context.rect;
        context.rect = nullptr;
    }
    picking.switchSelectionOff();
    const std::optional<QPointF> second = askPoint(tr("Please input the second point:"), Gui::kAskPointTrackMoves,
                                                   &CameraSettingWidget::measureRectCallback, &context);
    if (context.dataBase && context.rect)
        context.dataBase->removeObject(context.rect);
    int roi = 0, left = 0, top = 0, width = 0, height = 0;
    if (!second || CameraGetImageSize(cameraId(), &roi, &left, &top, &width, &height, kPreviewSelection) != HALIX_OK)
        return;
    const Window window = windowInside(*first, *second, width, height);
    CameraSetWBWindow(cameraId(), static_cast<std::uint16_t>(window.left), static_cast<std::uint16_t>(window.top),
                      static_cast<std::uint16_t>(window.width), static_cast<std::uint16_t>(window.height));
    CameraSetOnceWB(cameraId());
}

}  // namespace CameraDevice

/*
 * Lets the user pick points and rectangles in the host's view. askRectangle asks for two corners
 * in turn under one PickingMode, and askSecondCorner shows a temporary rectangle that
 * followPointer redraws as the pointer moves. Guard objects restore the view on every way out, and
 * an empty result means that no point was given.
 */
#include "ViewPicking.h"

#include <Db/DataBase.h>
#include <Db/MeasureRect.h>
#include <Gui/Document.h>

#include <QPointer>

#include <cstdint>

namespace CameraDevice {

namespace {

constexpr int kAskPointMode = 2;

// What the pointer callback needs while the second corner of a rectangle moves.
struct RectanglePicking {
    Db::MeasureRect* rect = nullptr;
    QPointer<Db::DataBase> dataBase;  // holds rect; the rectangle goes with it
    QPointF corners[2];
    std::int32_t movingCorner = 1;
};

// Ends by switching selection on, whatever it was before, so two of these must not be nested: the
// inner one would switch it on too early.
class AllSelectableOff {
public:
    AllSelectableOff() { YrGuiSetAllSelectable(false); }
    ~AllSelectableOff() { YrGuiSetAllSelectable(true); }
    AllSelectableOff(const AllSelectableOff&) = delete;
    AllSelectableOff& operator=(const AllSelectableOff&) = delete;
};

std::optional<QPointF> pointGiven(const QString& prompt, int flags, Gui::PointMovedCallback moved, void* context)
{
    QVariant point;
    if (YrGuiAskForPoint(prompt, kAskPointMode, point, flags, moved, context) != Gui::kAskPointGiven)
        return std::nullopt;
    return point.toPointF();
}

}  // namespace

PickingMode::PickingMode() : previousMode(YrGuiSetViewOpMode(Gui::kViewModePickPoint)) {}

PickingMode::~PickingMode()
{
    YrGuiSetViewOpMode(previousMode);
}

std::optional<QPointF> askPoint(const QString& prompt)
{
    return pointGiven(prompt, 0, nullptr, nullptr);
}

void followPointer(const QPointF& point, void* rectanglePicking)
{
    auto* picking = static_cast<RectanglePicking*>(rectanglePicking);
    // The QPointer turns null if the database is deleted while the user is still picking; rect
    // then dangles and must not be used.
    if (picking == nullptr || picking->rect == nullptr || !picking->dataBase)
        return;
    picking->corners[picking->movingCorner] = point;
    picking->rect->reset(picking->corners[0], picking->corners[1]);
}

std::optional<QPointF> askSecondCorner(Gui::Document& document, const QPointF& first, const QString& prompt,
                                       Gui::PointMovedCallback moved)
{
    // Both corners start at the first point, so the rectangle is empty until the pointer moves.
    auto* rect = new Db::MeasureRect(first, first);
    rect->setTextVisible(false);
    rect->setTemp(true);
    RectanglePicking context;
    context.corners[0] = context.corners[1] = first;
    Db::DataBase* dataBase = document.dataBase();
    // Once added, the rectangle belongs to the database. If it is not added, it is deleted here
    // and context.rect stays null: the user can still pick the corner, only without the preview.
    if (dataBase != nullptr && dataBase->addObject(rect)) {
        context.rect = rect;
        context.dataBase = dataBase;
    } else {
        delete rect;
    }
    const AllSelectableOff notSelectable;
    // The callback gets the address of a local, which stays valid because the call returns only
    // when the asking is over. A callback passed as moved has to treat it as followPointer does.
    const std::optional<QPointF> second = pointGiven(prompt, Gui::kAskPointTrackMoves, moved, &context);
    // The database deletes the rectangle it gives back.
    if (context.dataBase)
        context.dataBase->removeObject(context.rect);
    return second;
}

std::optional<PickedCorners> askRectangle(const QString& firstPrompt, const QString& secondPrompt,
                                          Gui::PointMovedCallback moved)
{
    Gui::Document* document = YrGuiGetActiveDocument();
    if (document == nullptr)
        return std::nullopt;
    // Made after the document check, so nothing changes without a document, and kept for both
    // corners; its destructor restores the earlier mode on each return.
    const PickingMode pickingMode;
    const std::optional<QPointF> first = askPoint(firstPrompt);
    if (!first)
        return std::nullopt;
    const std::optional<QPointF> second = askSecondCorner(*document, *first, secondPrompt, moved);
    if (!second)
        return std::nullopt;
    // Corners come in the order picked, so the second may lie left of or above the first.
    return PickedCorners{*first, *second};
}

}  // namespace CameraDevice

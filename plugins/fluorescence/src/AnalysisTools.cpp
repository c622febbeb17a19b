/*
 * Lets the user place rectangles and circles with the mouse. A first click sets the start, then
 * the new object follows the pointer until a second click ends the placing; a repeat skips the
 * first click and moves an object of the remembered size as a whole. The shared steps are in the
 * base action, while the two tools supply the object, its size and its handle positions. Only a
 * finished object is announced through addObject.
 */
#include "AnalysisTools.h"

#include <Base/Geometry.h>

#include <QGraphicsScene>
#include <QPointer>
#include <QVariant>
#include <cmath>
#include <functional>
#include <tuple>

#include "AnalysisObjects.h"
#include "CmdFluorescence.h"
#include "FluorescenceImageView.h"
#include "FluorescenceWidget.h"

namespace Fluorescence {

namespace {

// Modes of a placing: point two follows the pointer, or the whole object does.
constexpr int kModeSecondPointFollows = 1;
constexpr int kModeObjectFollows = 2;

// What the pointer moves while an object is placed.
struct Placing {
    // The handle points are kept here as well, so that create can read the final size from them
    // once the placing ends.
    AnalysisShapeObject* object;
    QPointF one;
    QPointF two;
    int mode;
    // Called in the object-follows mode only; create leaves it empty.
    std::function<std::pair<QPointF, QPointF>(const QPointF&)> follow;
};

// Gets the Placing back through the untyped user pointer. It is a local of create or repeat, so it
// must live until askForPoint returns.
void onPointerMoved(const QPointF& pointer, void* user)
{
    auto* placing = static_cast<Placing*>(user);
    if (!placing->object)
        return;
    if (placing->mode == kModeSecondPointFollows) {
        placing->two = pointer;
    } else if (placing->mode == kModeObjectFollows) {
        std::tie(placing->one, placing->two) = placing->follow(pointer);
    } else {
        return;
    }
    placing->object->setHandles(placing->one, placing->two);
}

// The view of the fluorescence window when a channel is shown there, else null.
FluorescenceImageView* placingView()
{
    FluorescenceWidget* window = GetMainWindow();
    if (!window || !window->view() || !window->currentImage())
        return nullptr;
    return window->view();
}

}  // namespace

// The action gets no parent; AnalysisSystem owns the tools through unique_ptr.
AnalysisActionInterface::AnalysisActionInterface(const QIcon& icon, const QString& text, const QString& toolTip)
    : QAction(icon, text, nullptr)
{
    setToolTip(toolTip);
    connect(this, &QAction::triggered, this, &AnalysisActionInterface::onTriggered);
}

bool AnalysisActionInterface::canCreate() const
{
    return true;
}

void AnalysisActionInterface::onTriggered()
{
    if (canCreate())
        create();
}

bool AnalysisActionInterface::create()
{
    FluorescenceImageView* view = placingView();
    if (!view)
        return false;
    QVariant clicked;
    if (view->askForPoint(kLeftButtonMask, clicked, nullptr, nullptr) != kLeftButtonMask)
        return false;
    const QPointF start = clicked.toPointF();
    AnalysisShapeObject* object = newObject(start, start);
    view->scene()->addItem(object);
    // The scene owns the object from here on and may delete it while askForPoint waits; the
    // QPointer then turns null.
    const QPointer<AnalysisShapeObject> placed(object);
    Placing placing{object, start, start, kModeSecondPointFollows, nullptr};
    QVariant ended;
    const int result = view->askForPoint(kLeftButtonMask, ended, &onPointerMoved, &placing);
    if (result != kLeftButtonMask || !placed) {
        // Any result but the left button drops the half-placed object. If it is already gone, this
        // deletes null, which does nothing.
        delete placed;
        return false;
    }
    // Stored before the signal, so a slot that repeats at once already finds the new size.
    rememberSize(placing.one, placing.two);
    emit addObject(object);
    return true;
}

// Leaves the remembered size alone, as the object moves without changing its dimensions.
bool AnalysisActionInterface::repeat()
{
    FluorescenceImageView* view = placingView();
    if (!view)
        return false;
    const auto [first, second] = repeatedStart();
    AnalysisShapeObject* object = newObject(first, second);
    view->scene()->addItem(object);
    const QPointer<AnalysisShapeObject> placed(object);
    Placing placing{object, first, second, kModeObjectFollows,
                    [this](const QPointF& pointer) { return repeatedHandles(pointer); }};
    QVariant ended;
    const int result = view->askForPoint(kLeftButtonMask, ended, &onPointerMoved, &placing);
    if (result != kLeftButtonMask || !placed) {
        delete placed;
        return false;
    }
    emit addObject(object);
    return true;
}

RectToolAction::RectToolAction()
    : AnalysisActionInterface(QIcon(QStringLiteral(":/res/img/FluorescenceRectTool.png")), tr("RectTool"),
                              tr("Rectangle tool for fluorescence analysis."))
{
}

AnalysisShapeObject* RectToolAction::newObject(const QPointF& first, const QPointF& second) const
{
    return new AnalysisRectObject(first, second);
}

void RectToolAction::rememberSize(const QPointF& one, const QPointF& two)
{
    lastWidth = std::abs(two.x() - one.x());
    lastHeight = std::abs(two.y() - one.y());
}

// The pointer is the centre: with a remembered 40 x 20 and the pointer at (100, 100), the corners
// are (80, 90) and (120, 110).
std::pair<QPointF, QPointF> RectToolAction::repeatedHandles(const QPointF& pointer) const
{
    const QPointF half(lastWidth / 2, lastHeight / 2);
    return {pointer - half, pointer + half};
}

std::pair<QPointF, QPointF> RectToolAction::repeatedStart() const
{
    return {QPointF(0, 0), QPointF(lastWidth, lastHeight)};
}

CircleToolAction::CircleToolAction()
    : AnalysisActionInterface(QIcon(QStringLiteral(":/res/img/FluorescenceCircleTool.png")), tr("CircleTool"),
                              tr("Circle tool for fluorescence analysis."))
{
}

AnalysisShapeObject* CircleToolAction::newObject(const QPointF& first, const QPointF& second) const
{
    return new AnalysisCircleObject(first, second);
}

void CircleToolAction::rememberSize(const QPointF& one, const QPointF& two)
{
    lastRadius = Base::QCalcLineDistance(one, two);
}

// The pointer is the centre, and the rim handle sits level with it on the right.
std::pair<QPointF, QPointF> CircleToolAction::repeatedHandles(const QPointF& pointer) const
{
    return {pointer, pointer + QPointF(lastRadius, 0)};
}

// Until the pointer moves, the circle touches both scene axes: radius 15 gives centre (15, 15) and
// rim (0, 15), so nothing lies at negative coordinates.
std::pair<QPointF, QPointF> CircleToolAction::repeatedStart() const
{
    return {QPointF(lastRadius, lastRadius), QPointF(0, lastRadius)};
}

}  // namespace Fluorescence

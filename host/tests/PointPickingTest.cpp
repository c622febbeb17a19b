// Mouse events go through the window system layer, as a user's would.
#define QTEST_QPA_MOUSE_HANDLING

#include <gtest/gtest.h>

#include <Db/DataBase.h>
#include <Db/MeasureRect.h>
#include <Gui/Document.h>
#include <Gui/ImageDocument.h>
#include <Gui/ImageView.h>
#include <Gui/MainWindow.h>
#include <Gui/PointPicking.h>

#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "HostTestSupport.h"

namespace {

// What a settings panel hands to the host while the second corner of a region moves.
struct PickingContext {
    // Not owned, and null in a test where the callback must not run, since the callback uses it
    // unchecked.
    Db::MeasureRect* rect;
    QPointF corners[2];
    // Index into corners, 0 or 1, of the corner that follows the pointer; the other one stays put.
    int movingCorner;
    std::vector<QPointF> moves;
};

// The user pointer must be a PickingContext that outlives the ask. Each reported position replaces
// the moving corner, and the rectangle is rebuilt from both corners, so it spans from the fixed
// corner to the latest position.
void measureRectCallback(const QPointF& point, void* user)
{
    auto* context = static_cast<PickingContext*>(user);
    context->corners[context->movingCorner] = point;
    context->rect->reset(context->corners[0], context->corners[1]);
    context->moves.push_back(point);
}

// Gives each test its own shown window with a 200 x 100 grey picture open, so a mode or document
// changed by one test does not reach the next. The document and view pointers are plain references
// that the fixture does not delete.
class PointPicking : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<Gui::MainWindow>();
        window->resize(900, 600);
        window->show();
        // Mouse events take the window system's path here, so the window has to be exposed before
        // a test sends any. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        document = window->openImage(HostTest::filledImage(200, 100, Qt::gray), QStringLiteral("Picture"), true);
        view = window->activeView();
        ASSERT_NE(view, nullptr);
        // Lets events still pending from opening the picture run before a test maps coordinates.
        QTest::qWait(10);
    }

    // Runs the user's actions once the host waits for the point.
    void whenAsked(std::function<void()> actions) { QTimer::singleShot(0, std::move(actions)); }

    // The result is rounded to whole pixels, so mapping it back with mapToScene may not give
    // imagePoint exactly. Tests therefore compare exactly only against mapToScene of the same
    // pixel.
    QPoint onScreen(const QPointF& imagePoint) const { return view->mapFromScene(imagePoint); }

    std::unique_ptr<Gui::MainWindow> window;
    Gui::ImageDocument* document = nullptr;
    Gui::ImageView* view = nullptr;
};

}  // namespace

TEST_F(PointPicking, ReturnsThePointClickedInImageCoordinates)
{
    const QPoint click = onScreen(QPointF(50, 25));
    // Queued before the ask, because YrGuiAskForPoint does not return until the point is given or
    // cancelled; the click runs from the event loop during that wait.
    whenAsked([&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, click); });
    QVariant point;
    ASSERT_EQ(YrGuiAskForPoint(QStringLiteral("Please input the first point:"), 2, point), Gui::kAskPointGiven);
    // toPointF would also convert a QPoint, so the stored type is checked separately.
    ASSERT_EQ(point.userType(), qMetaTypeId<QPointF>());
    EXPECT_EQ(point.toPointF(), view->mapToScene(click));
    // Allows for the rounding to a whole pixel: an x from 48.5 to 51.5 passes.
    EXPECT_NEAR(point.toPointF().x(), 50, 1.5);
    EXPECT_NEAR(point.toPointF().y(), 25, 1.5);
    EXPECT_FALSE(view->isAskingForPoint());
}

TEST_F(PointPicking, CallsTheMoveCallbackWhileTheSecondPointMoves)
{
    const QPointF first(20, 10);
    // Both corners start at the same point, so the rectangle is empty until the first move is
    // reported.
    auto* rect = new Db::MeasureRect(first, first, nullptr);
    rect->setTextVisible(false);
    rect->setTemp(true);
    ASSERT_TRUE(YrGuiGetActiveDocument()->dataBase()->addObject(rect));
    // Corner 1 moves while corner 0 stays at (20, 10). The context can live on the stack because
    // the ask returns before it goes out of scope.
    PickingContext context{rect, {first, first}, 1, {}};
    YrGuiSetAllSelectable(false);
    EXPECT_FALSE(rect->flags() & QGraphicsItem::ItemIsSelectable);

    const QPoint moves[] = {onScreen(QPointF(60, 30)), onScreen(QPointF(120, 70))};
    const QPoint click = onScreen(QPointF(150, 80));
    whenAsked([&] {
        for (const QPoint& move : moves)
            QTest::mouseMove(view->viewport(), move);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, click);
    });
    QVariant point;
    ASSERT_EQ(YrGuiAskForPoint(QStringLiteral("Please input the second point:"), 2, point, Gui::kAskPointTrackMoves,
                               measureRectCallback, &context),
              Gui::kAskPointGiven);

    // The pointer also moves onto the clicked position before the click.
    ASSERT_GE(context.moves.size(), 2u);
    EXPECT_EQ(context.moves[0], view->mapToScene(moves[0]));
    EXPECT_EQ(context.moves[1], view->mapToScene(moves[1]));
    // How often the clicked position is reported is left open, so the entries after the first two
    // are only required to be one of the three positions sent.
    for (const QPointF& move : context.moves) {
        EXPECT_TRUE(move == view->mapToScene(moves[0]) || move == view->mapToScene(moves[1])
                    || move == view->mapToScene(click));
    }
    // The rectangle must match the last move reported, whichever that was: with a last move near
    // (150, 80) it runs from (20, 10) and measures about 130 x 70. The returned point, by
    // contrast, must come from the click.
    EXPECT_EQ(rect->rect(), QRectF(first, context.moves.back()).normalized());
    EXPECT_EQ(point.toPointF(), view->mapToScene(click));

    EXPECT_TRUE(document->dataBase()->removeObject(rect));
    YrGuiSetAllSelectable(true);
}

TEST_F(PointPicking, MovesAreNotReportedWithoutTheTrackingFlag)
{
    // The rectangle can be null because no move may reach the callback here.
    PickingContext context{nullptr, {}, 1, {}};
    whenAsked([&] {
        QTest::mouseMove(view->viewport(), onScreen(QPointF(60, 30)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onScreen(QPointF(70, 30)));
    });
    QVariant point;
    // The callback and its context are passed as in a tracked ask; only the flags value of 0
    // differs, so the flag alone decides whether moves are reported.
    EXPECT_EQ(YrGuiAskForPoint(QStringLiteral("first"), 2, point, 0, measureRectCallback, &context),
              Gui::kAskPointGiven);
    EXPECT_TRUE(context.moves.empty());
}

TEST_F(PointPicking, EscapeOrTheRightButtonCancelAndLeaveThePointAlone)
{
    const std::vector<std::function<void()>> cancellations = {
        [this] { QTest::keyClick(view->viewport(), Qt::Key_Escape); },
        [this] { QTest::mouseClick(view->viewport(), Qt::RightButton, {}, onScreen(QPointF(10, 10))); },
    };
    // Each way of cancelling gets an ask of its own, which also shows that a new ask works after a
    // cancelled one.
    for (const auto& cancel : cancellations) {
        whenAsked(cancel);
        // A preset value outside the picture makes any write to the point by a cancelled ask
        // visible.
        QVariant point = QPointF(-1, -1);
        EXPECT_EQ(YrGuiAskForPoint(QStringLiteral("first"), 2, point), Gui::kAskPointCancelled);
        EXPECT_EQ(point.toPointF(), QPointF(-1, -1));
    }
}

TEST_F(PointPicking, ClosingTheDocumentWhileAskingCancels)
{
    whenAsked([&] { window->closeDocument(document); });
    QVariant point;
    EXPECT_EQ(YrGuiAskForPoint(QStringLiteral("first"), 2, point), Gui::kAskPointCancelled);
    EXPECT_EQ(window->activeDocument(), nullptr);
    // Nothing is queued to end this second ask, so it has to return by itself now that no document
    // is active.
    EXPECT_EQ(YrGuiAskForPoint(QStringLiteral("first"), 2, point), Gui::kAskPointCancelled)
        << "asking without a view must not wait";
}

TEST_F(PointPicking, ViewModeIsSwitchedAndRestored)
{
    // The setter returns the mode it replaces, which is what lets a caller put the earlier mode
    // back afterwards.
    const int previous = YrGuiSetViewOpMode(Gui::kViewModePickPoint);
    EXPECT_EQ(previous, Gui::kViewModeBrowse);
    EXPECT_EQ(view->operationMode(), Gui::kViewModePickPoint);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(YrGuiSetViewOpMode(previous), Gui::kViewModePickPoint);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
}

// Uses no fixture, so the test itself creates no main window and the calls have to answer with
// their fallbacks: no document, a cancelled ask and browse mode. The last call only has to return.
TEST(PointPickingWithoutWindow, AnswersAtOnce)
{
    QVariant point;
    EXPECT_EQ(YrGuiGetActiveDocument(), nullptr);
    EXPECT_EQ(YrGuiAskForPoint(QStringLiteral("first"), 2, point), Gui::kAskPointCancelled);
    EXPECT_EQ(YrGuiSetViewOpMode(Gui::kViewModePickPoint), Gui::kViewModeBrowse);
    YrGuiSetAllSelectable(false);
}

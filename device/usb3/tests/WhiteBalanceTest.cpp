/*
 * Presses the panel's Manual and one-shot white balance buttons and compares what a simulated
 * legacy camera recorded. The fixture brings up a live view and empties the camera's journal; a
 * test then queues its answers to the point prompts, clicks the button and reads back the journal
 * entries 68 and 55. A 68 carries left, top, width and height in image pixels, and a 55 must
 * follow it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>

#include <Base/CameraDeviceInterface.h>
#include <Db/DataBase.h>
#include <Db/MeasureRect.h>
#include <Gui/CameraSession.h>
#include <Gui/ImageDocument.h>
#include <Gui/ImageView.h>
#include <Gui/MainWindow.h>
#include <Gui/PointPicking.h>

#include "PointAnswers.h"
#include "Usb3TestHost.h"

using namespace Usb3Test;
using Calls = std::vector<std::string>;

namespace {

// The host window with the legacy camera live in its active view and the panel docked;
// automatic white balance switched off, so that the Manual button works.
class Usb3ManualWhiteBalance : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.start();
        ASSERT_EQ(host.device()->scanDevice(), QStringList{"Vantri-A-0"});
        window.resize(1400, 700);
        window.show();
        ASSERT_TRUE(window.openCamera(host.device(), "Vantri-A-0"));
        QSignalSpy shown(window.cameraSession(), &Gui::CameraSession::frameShown);
        ASSERT_TRUE(shown.wait(kFrameTimeoutMs));
        view = window.activeView();
        // The tests name image points such as (300, 200); fitting the image to the view first
        // brings them within reach of the mouse.
        view->zoomFit();
        QApplication::processEvents();
        // The position aims at the check box in the title, because a click in the interior of a
        // group box does not toggle it.
        QTest::mouseClick(host.control<QGroupBox>("autoWBGroupBox"), Qt::LeftButton, {}, QPoint(12, 8));
        // Drops what start-up and the toggle above left behind, so that each test compares only
        // its own calls.
        camera->clearJournal();
    }

    // A press at the view position that shows this image point; the position lies in the view.
    std::function<void()> clickAt(QPointF imagePoint)
    {
        // The mapping runs when the answer is given, not when it is queued, so the zoom at that
        // moment counts.
        return [this, imagePoint] {
            const QPoint position = view->mapFromScene(imagePoint);
            EXPECT_TRUE(view->viewport()->rect().contains(position)) << "a point the user can reach";
            QMouseEvent event(QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        };
    }
    // Mouse positions are whole view pixels, so a press seldom hits the wanted image point
    // exactly. Expected values take the same round trip to carry the same rounding.
    QPointF picked(QPointF imagePoint) const { return view->mapToScene(view->mapFromScene(imagePoint)); }

    Calls calls() const { return legacyCalls(*camera, {55, 68}); }

    // Members are built in this order: the camera is plugged in before the host exists, and it
    // outlives the window and the host on the way down.
    std::shared_ptr<outside::usb3::SimulatedLegacyCamera> camera = plugLegacy(legacyCamera("Dravo-A", 0));
    Host host;
    Gui::MainWindow window;
    Gui::ImageView* view = nullptr;
};

}  // namespace

// The rectangle follows the pointer until the second point; then the camera balances its
// white over the rectangle, whichever corner came first.
TEST_F(Usb3ManualWhiteBalance, WindowFromThePickedCorners)
{
    Db::DataBase* dataBase = window.cameraSession()->document()->dataBase();
    QRectF shownWhileMoving;
    // The first answer presses at one corner. The second only moves the pointer at first, looks at
    // the rectangle in that state, and then presses at another place than the one it moved to.
    PointAnswers answers(view, {clickAt({300, 200}), [&] {
                                    QMouseEvent move(QEvent::MouseMove, view->mapFromScene(QPointF(200, 120)),
                                                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                                    QApplication::sendEvent(view->viewport(), &move);
                                    // Without a rectangle the cast gives null and shownWhileMoving
                                    // stays empty, so that the comparison below fails and nothing
                                    // is dereferenced.
                                    if (auto* rect = dynamic_cast<Db::MeasureRect*>(dataBase->objects().value(0)))
                                        shownWhileMoving = rect->rect();
                                    EXPECT_FALSE(dataBase->isAllSelectable());
                                    clickAt({100, 50})();
                                }});
    host.control<QPushButton>("mwbBtn")->click();
    EXPECT_EQ(answers.prompts, QStringList({"Please input the first point:", "Please input the second point:"}));
    EXPECT_EQ(shownWhileMoving, QRectF(picked({300, 200}), picked({200, 120})).normalized());
    EXPECT_TRUE(dataBase->objects().isEmpty());
    EXPECT_TRUE(dataBase->isAllSelectable());
    const QPointF first = picked({300, 200});
    const QPointF second = picked({100, 50});
    // The second pick is the upper left corner here. Each coordinate is cut to an integer before
    // subtracting: 300.6 and 100.9 give a width of 200, where cutting the difference would give
    // 199.
    const int left = static_cast<int>(second.x()), top = static_cast<int>(second.y());
    const QString window = QString("68 %1 %2 %3 %4")
                               .arg(left)
                               .arg(top)
                               .arg(static_cast<int>(first.x()) - left)
                               .arg(static_cast<int>(first.y()) - top);
    EXPECT_EQ(calls(), Calls({window.toStdString(), "55"}));
}

// Corners picked beside the image, at opposite corners of the view, keep the window on the
// image's 640 x 480 pixels.
TEST_F(Usb3ManualWhiteBalance, CornersBesideTheImageStayOnIt)
{
    const QRect viewport = view->viewport()->rect();
    const QPointF first = view->mapToScene(viewport.topLeft() + QPoint(1, 1));
    const QPointF second = view->mapToScene(viewport.bottomRight() - QPoint(1, 1));
    // If a corner already showed the image, there would be nothing to clamp and the test would
    // prove nothing.
    ASSERT_FALSE(QRectF(0, 0, 640, 480).contains(first));
    ASSERT_FALSE(QRectF(0, 0, 640, 480).contains(second));
    PointAnswers answers(view, {clickAt(first), clickAt(second)});
    host.control<QPushButton>("mwbBtn")->click();
    // The limit itself is allowed, as these are edges and not pixel indexes: -80.5 becomes 0 and
    // 712.3 becomes 640, which makes a width of 640.
    const auto clamp = [](double value, int limit) { return std::clamp(static_cast<int>(value), 0, limit); };
    const int left = clamp(first.x(), 640), top = clamp(first.y(), 480);
    const QString window = QString("68 %1 %2 %3 %4")
                               .arg(left)
                               .arg(top)
                               .arg(clamp(second.x(), 640) - left)
                               .arg(clamp(second.y(), 480) - top);
    EXPECT_EQ(calls(), Calls({window.toStdString(), "55"}));
}

// Cancelling at the second prompt must undo the first pick as well: the rectangle is gone, the
// view is back in browse mode and the camera hears nothing.
TEST_F(Usb3ManualWhiteBalance, CancelledPointSendsNothing)
{
    PointAnswers answers(view, {clickAt({300, 200}), [this] { view->cancelPointRequest(); }});
    host.control<QPushButton>("mwbBtn")->click();
    EXPECT_EQ(answers.prompts.size(), 2);
    EXPECT_EQ(calls(), Calls());
    EXPECT_TRUE(window.cameraSession()->document()->dataBase()->objects().isEmpty());
    EXPECT_EQ(view->operationMode(), Gui::kViewModeBrowse);
}

// One-shot balance over the whole preview image.
TEST_F(Usb3ManualWhiteBalance, OneShotCoversThePreviewImage)
{
    // No answers are queued, since this button takes its window from the image and asks for no
    // points.
    host.control<QPushButton>("oneShotWBBtn")->click();
    EXPECT_EQ(calls(), Calls({"68 0 0 640 480", "55"}));
}

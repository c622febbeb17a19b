/*
 * Drives the settings panel's point picking through a real host window and a fake camera library.
 * HostView supplies the active image view, LoadedDevice the plug-in with its controls and recorded
 * library calls, and PointAnswers the steps that reply to the prompts in turn. A test queues its
 * answers, clicks a panel button and checks the outcome as soon as click() returns, so the answers
 * must be in place before the click. Expected points go through HostView::picked, because mouse
 * events carry whole view positions.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <functional>

#include <Controls/SpinBoxSlider.h>
#include <Db/DataBase.h>
#include <Db/MeasureRect.h>
#include <Gui/ImageDocument.h>
#include <Gui/ImageView.h>
#include <Gui/MainWindow.h>
#include <Gui/PointPicking.h>

#include "FakeCameraLibrary.h"
#include "LoadedDevice.h"
#include "PointAnswers.h"

namespace {

using Calls = std::vector<std::string>;

// A host window showing one image of the camera's frame size in its active view.
class HostView {
public:
    HostView()
    {
        // The pixels stay uninitialised, since the tests compare geometry and calls only; the size
        // matters, as regions are checked against the frame's edges.
        document = window.openImage(QImage(kFakeFrameWidth, kFakeFrameHeight, QImage::Format_RGB888),
                                    "frame", true);
        window.show();
        // Lets the events raised by show() be handled before the view is fetched and used to map
        // positions.
        QApplication::processEvents();
        view = window.activeView();
    }

    // The image point that a click aimed at imagePoint gives, view positions being whole.
    QPointF picked(const QPointF& imagePoint) const { return view->mapToScene(view->mapFromScene(imagePoint)); }

    Gui::MainWindow window;
    // Both pointers come from window and are not deleted here; they are usable only while window
    // lives.
    Gui::ImageDocument* document = nullptr;
    Gui::ImageView* view = nullptr;
};

void sendMouse(Gui::ImageView* view, QEvent::Type type, const QPointF& imagePoint)
{
    // A move carries no button, so it acts as hovering between two clicks and not as a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // mapFromScene() gives viewport coordinates, which is why the event goes to the viewport and
    // not to the view itself.
    QMouseEvent event(type, view->mapFromScene(imagePoint), button, button, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

std::function<void()> clickAt(Gui::ImageView* view, QPointF imagePoint)
{
    // The point is captured by value because the step runs after clickAt() has returned; the view
    // is held as a pointer and must still exist then.
    return [view, imagePoint] { sendMouse(view, QEvent::MouseButtonPress, imagePoint); };
}

std::function<void()> cancelPoint(Gui::ImageView* view)
{
    return [view] { view->cancelPointRequest(); };
}

QRect regionControls(const LoadedDevice& loaded)
{
    return QRect(loaded.control<Controls::SpinBoxSlider>("xSpinBoxSlider")->value(),
                 loaded.control<Controls::SpinBoxSlider>("ySpinBoxSlider")->value(),
                 loaded.control<Controls::SpinBoxSlider>("wSpinBoxSlider")->value(),
                 loaded.control<Controls::SpinBoxSlider>("hSpinBoxSlider")->value());
}

}  // namespace

TEST(SettingsPanelPicking, RegionIsClampedToTheFrameAndStored)
{
    HostView host;
    LoadedDevice loaded("QuessoDevice", false);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    Db::DataBase* dataBase = host.document->dataBase();
    const int modeBefore = host.view->operationMode();

    // Starts at -1 so that a step that never ran can be told from one that found no objects.
    int rectanglesWhileMoving = -1;
    QRectF shownWhileMoving;
    // The second answer does more than click: it moves the mouse first and looks at the database
    // while the second point is still awaited, the only time the temporary rectangle exists.
    PointAnswers answers(host.view, {clickAt(host.view, {100, 200}), [&] {
                                         sendMouse(host.view, QEvent::MouseMove, {300, 250});
                                         rectanglesWhileMoving = dataBase->objects().size();
                                         if (auto* rect = dynamic_cast<Db::MeasureRect*>(dataBase->objects().value(0)))
                                             shownWhileMoving = rect->rect();
                                         EXPECT_FALSE(dataBase->isAllSelectable());
                                         // Beyond the right edge of the frame.
                                         sendMouse(host.view, QEvent::MouseButtonPress, {1500, 400});
                                     }});
    loaded.control<QPushButton>("manualROIPushButton")->click();

    EXPECT_EQ(answers.prompts, QStringList({"Please input the first point:", "Please input the second point:"}));
    // Mapped after the pick, so these match only if the view's zoom and scroll position are the
    // same as during the clicks.
    const QPointF first = host.picked({100, 200});
    const QPointF moved = host.picked({300, 250});
    const QPointF second = host.picked({1500, 400});
    EXPECT_EQ(rectanglesWhileMoving, 1);
    EXPECT_EQ(shownWhileMoving, QRectF(first, moved).normalized());
    EXPECT_TRUE(dataBase->objects().isEmpty()) << "the temporary rectangle is taken away";
    EXPECT_TRUE(dataBase->isAllSelectable());
    EXPECT_EQ(host.view->operationMode(), modeBefore);
    // The region reaching past the right edge ends there.
    const int left = static_cast<int>(first.x());
    const int top = static_cast<int>(first.y());
    const int height = static_cast<int>(second.y()) - top;
    // The width runs from the left edge to the frame's edge, not to the second click, while the
    // height still follows both clicks.
    EXPECT_EQ(regionControls(loaded), QRect(left, top, kFakeFrameWidth - left, height));

    // The profile counts y from the bottom edge.
    const auto profiles = loaded.closeAndReadProfiles();
    // The stored y is the distance from the frame's bottom to the region's lower edge: picks
    // landing exactly on y 200 and 400 give a height of 200 and a stored y of kFakeFrameHeight -
    // 400.
    EXPECT_EQ(profiles->value("Settings-1/ROI").toRect(),
              QRect(left, kFakeFrameHeight - top - height, kFakeFrameWidth - left, height));
}

TEST(SettingsPanelPicking, CancelledPointChangesNothing)
{
    HostView host;
    LoadedDevice loaded("QuessoDevice", false);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    // Drops the calls made by opening the camera, so that later checks see only what picking
    // causes.
    loaded.takeCalls();
    const QRect before = regionControls(loaded);

    {
        SCOPED_TRACE("region, second point cancelled");
        PointAnswers answers(host.view, {clickAt(host.view, {100, 200}), cancelPoint(host.view)});
        loaded.control<QPushButton>("manualROIPushButton")->click();
        EXPECT_EQ(answers.prompts.size(), 2);
        EXPECT_EQ(regionControls(loaded), before);
        EXPECT_TRUE(host.document->dataBase()->objects().isEmpty());
    }
    {
        SCOPED_TRACE("white balance, first point cancelled");
        PointAnswers answers(host.view, {cancelPoint(host.view)});
        loaded.control<QPushButton>("mwbBtn")->click();
        EXPECT_EQ(answers.prompts.size(), 1);
        // No calls were taken since opening, so the empty list covers the cancelled region pick
        // above as well.
        EXPECT_EQ(loaded.takeCalls(), Calls{});
        EXPECT_EQ(loaded.control<QSlider>("redScrollBar")->value(), 97);
    }
    EXPECT_TRUE(host.document->dataBase()->isAllSelectable());
    EXPECT_EQ(host.view->operationMode(), Gui::kViewModeBrowse);
}

TEST(SettingsPanelPicking, LibraryWhiteBalanceFromAPickedWindow)
{
    HostView host;
    LoadedDevice loaded("QuessoDevice", false);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.takeCalls();

    // The second click lies up and left of the first, so the corners have to be put in order:
    // exact picks give a window at (10, 20) of 100 by 50.
    PointAnswers answers(host.view, {clickAt(host.view, {110, 70}), clickAt(host.view, {10, 20})});
    loaded.control<QPushButton>("mwbBtn")->click();

    const Calls calls = loaded.takeCalls();
    // Stops the test here on a mismatch, as both entries are indexed below; the window has to be
    // set before the white balance is started.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "CameraSetAWBState(1)");
    int x = 0, y = 0, w = 0, h = 0;
    // A result of 4 means that all four numbers were read, so none of them is still the initial 0
    // by accident.
    ASSERT_EQ(std::sscanf(calls[0].c_str(), "CameraSetWBWindow(%d,%d,%d,%d)", &x, &y, &w, &h), 4) << calls[0];
    const QPointF first = host.picked({110, 70});
    const QPointF second = host.picked({10, 20});
    EXPECT_EQ(QRect(x, y, w, h), QRect(static_cast<int>(second.x()), static_cast<int>(second.y()),
                                       static_cast<int>(first.x() - second.x()),
                                       static_cast<int>(first.y() - second.y())));
    EXPECT_EQ(loaded.control<QSlider>("redScrollBar")->value(), kFakeGains[0]);
    EXPECT_EQ(loaded.control<QSlider>("greenScrollBar")->value(), kFakeGains[1]);
}

// Points picked in the host's view of the live camera: the clip rectangle and the manual
// white balance, both in frame pixels whatever the shown frame's clip and mirror.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <Db/DataBase.h>
#include <Db/MeasureRect.h>
#include <Gui/Document.h>
#include <Gui/ImageView.h>
#include <Gui/PointPicking.h>

#include "CooledTestHost.h"
#include "PointAnswers.h"

using namespace CooledTest;

namespace {

constexpr std::uint32_t kType = 0x10110;

void sendMouse(Gui::ImageView* view, QEvent::Type type, const QPointF& imagePoint)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, view->mapFromScene(imagePoint), button, button, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

// The image point that a click aimed at imagePoint gives, view positions being whole.
QPointF picked(Gui::ImageView* view, const QPointF& imagePoint)
{
    return view->mapToScene(view->mapFromScene(imagePoint));
}

QRect clipControls(const Host& host)
{
    return QRect(host.control<QSlider>("clipLeftHorizontalSlider")->value(),
                 host.control<QSlider>("clipTopHorizontalSlider")->value(),
                 host.control<QSlider>("clipWidthHorizontalSlider")->value(),
                 host.control<QSlider>("clipHeightHorizontalSlider")->value());
}

struct LiveHost {
    explicit LiveHost(const QVariantMap& values = {}) : camera(plugCamera(kType))
    {
        QVariantMap profile = quickProfile(kType);
        for (auto value = values.cbegin(); value != values.cend(); ++value) profile.insert(value.key(), value.value());
        writeProfileFile(kType, profile);
        if (host.scan() == QStringList{"Kelo-A1-0"} && host.open("Kelo-A1-0") && !host.nextFrame(2).isNull())
            view = host.window().activeView();
    }

    std::unique_ptr<outside::cooled::SimulatedUsbCamera> camera;
    Host host;
    Gui::ImageView* view = nullptr;
};

// Dragged from right to left, the rectangle follows the pointer and gives the same clip as
// from left to right; the temporary rectangle goes and the view is as it was. (The clip is
// on, so its Select button is enabled, over the whole frame.)
TEST(Picking, ClipRectangleFromTwoPoints)
{
    LiveHost live({{"Clip", true}, {"ROI", QRect(0, 0, 1360, 1024)}});
    ASSERT_NE(live.view, nullptr);
    Gui::ImageView* view = live.view;
    Db::DataBase* dataBase = view->document()->dataBase();
    const int modeBefore = view->operationMode();
    int rectanglesWhileMoving = -1;
    bool selectableWhileMoving = true;
    PointAnswers answers(view, {[&] { sendMouse(view, QEvent::MouseButtonPress, {700, 500}); },
                                [&] {
                                    sendMouse(view, QEvent::MouseMove, {300, 250});
                                    rectanglesWhileMoving = dataBase->objects().size();
                                    selectableWhileMoving = dataBase->isAllSelectable();
                                    sendMouse(view, QEvent::MouseButtonPress, {200, 100});
                                }});
    QTest::mouseClick(live.host.control<QPushButton>("selectClipRectBtn"), Qt::LeftButton);

    EXPECT_EQ(answers.prompts, QStringList({"Please input the first point:", "Please input the second point:"}));
    EXPECT_EQ(rectanglesWhileMoving, 1);
    EXPECT_FALSE(selectableWhileMoving);
    EXPECT_TRUE(dataBase->objects().isEmpty());
    EXPECT_TRUE(dataBase->isAllSelectable());
    EXPECT_EQ(view->operationMode(), modeBefore);
    const QPointF first = picked(view, {700, 500}), second = picked(view, {200, 100});
    EXPECT_EQ(clipControls(live.host), QRect(static_cast<int>(second.x()), static_cast<int>(second.y()),
                                             static_cast<int>(first.x() - second.x()),
                                             static_cast<int>(first.y() - second.y())));
}

// A profile that never held a clip region: ticking Clip keeps the whole frame in view, and
// Select then picks the rectangle over the whole frame.
TEST(Picking, ClipOnAFreshProfileStartsFromTheWholeFrame)
{
    LiveHost live;
    ASSERT_NE(live.view, nullptr);
    Gui::ImageView* view = live.view;
    const QSize frame = quickSize(kType);
    EXPECT_EQ(clipControls(live.host), QRect(QPoint(0, 0), frame)) << "the clip controls show the whole frame";
    auto* clip = live.host.control<QGroupBox>("clipGroupBox");
    QTest::keyClick(clip, Qt::Key_Space);
    ASSERT_TRUE(clip->isChecked());
    EXPECT_EQ(live.host.settledFrame().size(), frame) << "the whole frame stays in view";

    PointAnswers answers(view, {[&] { sendMouse(view, QEvent::MouseButtonPress, {200, 100}); },
                                [&] { sendMouse(view, QEvent::MouseButtonPress, {700, 500}); }});
    QTest::mouseClick(live.host.control<QPushButton>("selectClipRectBtn"), Qt::LeftButton);
    const QPointF first = picked(view, {200, 100}), second = picked(view, {700, 500});
    const QRect chosen(static_cast<int>(first.x()), static_cast<int>(first.y()),
                       static_cast<int>(second.x() - first.x()), static_cast<int>(second.y() - first.y()));
    EXPECT_EQ(clipControls(live.host), chosen);
    EXPECT_EQ(live.host.settledFrame().size(), chosen.size());
}

// With the frame shown clipped and mirrored, the picked corners are taken back to frame
// pixels; a cancelled point changes nothing.
TEST(Picking, ClipCornersCountInFramePixels)
{
    LiveHost live({{"Clip", true}, {"ROI", QRect(100, 50, 800, 600)}, {"Horizontal", true}});
    ASSERT_NE(live.view, nullptr);
    Gui::ImageView* view = live.view;
    {
        PointAnswers answers(view, {[&] { sendMouse(view, QEvent::MouseButtonPress, {10, 20}); },
                                    [&] { view->cancelPointRequest(); }});
        QTest::mouseClick(live.host.control<QPushButton>("selectClipRectBtn"), Qt::LeftButton);
        EXPECT_EQ(answers.prompts.size(), 2);
        EXPECT_EQ(clipControls(live.host), QRect(100, 50, 800, 600));
    }
    PointAnswers answers(view, {[&] { sendMouse(view, QEvent::MouseButtonPress, {100, 100}); },
                                [&] { sendMouse(view, QEvent::MouseButtonPress, {300, 200}); }});
    QTest::mouseClick(live.host.control<QPushButton>("selectClipRectBtn"), Qt::LeftButton);
    const QPointF first = picked(view, {100, 100}), second = picked(view, {300, 200});
    // Shown x counts from the clip's right edge (900) leftward.
    const int left = static_cast<int>(100 + 800 - second.x());
    EXPECT_EQ(clipControls(live.host), QRect(left, static_cast<int>(50 + first.y()),
                                             static_cast<int>(second.x() - first.x()),
                                             static_cast<int>(second.y() - first.y())));
    EXPECT_EQ(view->operationMode(), Gui::kViewModeBrowse);
}

// The manual white balance measures where the user points: on the grey patch it brings a
// tinting profile back to the gains that show grey grey (1 and 1 at this sensor's response);
// on the red patch (shown on the right in a mirrored frame) it turns far from that.
TEST(Picking, ManualWhiteBalanceAtThePickedPoint)
{
    LiveHost live({{"Horizontal", true}, {"RedGain", 150}, {"BlueGain", 70}});
    ASSERT_NE(live.view, nullptr);
    Gui::ImageView* view = live.view;
    auto* red = live.host.control<QDoubleSpinBox>("redSpinBox");
    auto* blue = live.host.control<QDoubleSpinBox>("blueSpinBox");
    const auto balanceAt = [&](QPointF shown) {
        const double before = blue->value() + red->value();
        PointAnswers answers(view, {[&] { sendMouse(view, QEvent::MouseButtonPress, shown); }});
        QTest::mouseClick(live.host.control<QPushButton>("mwbBtn"), Qt::LeftButton);
        EXPECT_EQ(answers.prompts, QStringList{"Please select the point:"});
        return live.host.waitFor([&] { return blue->value() + red->value() != before; });
    };
    // Mirrored: the grey patch (rightmost) shows on the left, the red one on the right.
    ASSERT_TRUE(balanceAt({150, 200}));
    EXPECT_NEAR(blue->value(), 1.0, 0.1);
    EXPECT_NEAR(red->value(), 1.0, 0.1);
    ASSERT_TRUE(balanceAt({1250, 200}));
    EXPECT_GT(std::abs(red->value() - 1.0), 0.5) << red->value();
    EXPECT_EQ(view->operationMode(), Gui::kViewModeBrowse);
}

// Before the first frame the frame's size is unknown: the manual white balance asks nothing.
TEST(Picking, ManualWhiteBalanceWaitsForTheFirstFrame)
{
    auto camera = plugCamera(kType);
    QVariantMap profile = quickProfile(kType);
    profile.insert("ExposureTime", 3000.0);  // the first frame takes a while
    writeProfileFile(kType, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-A1-0"});
    ASSERT_TRUE(host.open("Kelo-A1-0"));
    Gui::ImageView* view = host.window().activeView();
    ASSERT_NE(view, nullptr);
    PointAnswers answers(view, {[&] { view->cancelPointRequest(); }});
    QTest::mouseClick(host.control<QPushButton>("mwbBtn"), Qt::LeftButton);
    EXPECT_TRUE(answers.prompts.isEmpty());
    EXPECT_EQ(view->operationMode(), Gui::kViewModeBrowse);
}

}  // namespace

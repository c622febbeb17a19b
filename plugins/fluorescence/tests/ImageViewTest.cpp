/*
 * Sends wheel and mouse events to the viewport of the fluorescence image view and checks the zoom,
 * the status text, channel dragging and point requests. The fixture builds on WindowTest, which
 * opens a new window for each test, and takes the view from that window. Tests load a channel
 * first and then aim at scene coordinates, which at() turns into viewport pixels under the
 * transform in force at that moment.
 */
#include <Controls/GraphicsImageItem.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

#include "FluorescenceImageView.h"
#include "WindowFixture.h"

using Fluorescence::FluorescenceImageView;
using FluorescenceTest::WindowTest;

namespace {

class ImageView : public WindowTest {
protected:
    void SetUp() override
    {
        // The base step creates the window, so it has to run before the view is taken from it.
        WindowTest::SetUp();
        view = window->view();
    }

    QPoint at(double x, double y) const { return view->mapFromScene(QPointF(x, y)); }

    void wheel(int delta)
    {
        const QPoint position = view->viewport()->rect().center();
        QWheelEvent event(position, view->viewport()->mapToGlobal(position), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers the event before it returns, so a test can read the new transform
        // on the next line.
        QApplication::sendEvent(view->viewport(), &event);
    }

    QString status() const { return window->statusBar()->currentMessage(); }

    FluorescenceImageView* view = nullptr;
};

}  // namespace

TEST_F(ImageView, OneWheelNotchZoomsByTheRootOfOnePointTwo)
{
    addChannels({channelFile(QStringLiteral("a.tif"), cv::Mat(40, 40, CV_8UC1, cv::Scalar(9)))});
    const double start = view->transform().m11();
    // Qt counts wheel travel in eighths of a degree, so 120 is one notch of 15 degrees. The factor
    // is about 1.0954, and two notches make 1.2.
    wheel(120);
    EXPECT_NEAR(view->transform().m11() / start, std::sqrt(1.2), 1e-9);
    wheel(-120);
    EXPECT_NEAR(view->transform().m11(), start, 1e-9);
}

TEST_F(ImageView, StatusShowsThePositionAndValueUnderThePointer)
{
    cv::Mat grey(20, 20, CV_8UC1, cv::Scalar(42));
    addChannels({channelFile(QStringLiteral("grey.tif"), grey)});
    // Half coordinates aim at the middle of a picture pixel, away from the edges where rounding to
    // a whole viewport pixel could pick a neighbour.
    FluorescenceTest::moveMouse(view->viewport(), at(5.5, 7.5));
    EXPECT_TRUE(status().contains(QStringLiteral("Gray:    42 "))) << status().toStdString();
    EXPECT_TRUE(status().startsWith(QStringLiteral("X:"))) << status().toStdString();

    // Grey 42 under this tint gives red 0, green 42 * 77 / 255 = 12.7, rounded to 13, and blue 42.
    window->currentImage()->setColor(QColor(0x00, 0x4D, 0xFF));
    window->refreshCurrent();
    FluorescenceTest::moveMouse(view->viewport(), at(6.5, 7.5));
    EXPECT_TRUE(status().endsWith(QStringLiteral("R:     0 G:    13 B:    42"))) << status().toStdString();

    const QString last = status();
    // At scale 1 the picture covers only 20 by 20 viewport pixels, so the corner lies outside it.
    view->resetTransform();
    FluorescenceTest::moveMouse(view->viewport(), view->viewport()->rect().bottomRight() - QPoint(1, 1));
    EXPECT_EQ(status(), last) << "outside the picture the text changed";

    // Leaving the picture keeps the last text, but with no images left a move has to clear it.
    window->onRemoveAllImages();
    FluorescenceTest::moveMouse(view->viewport(), view->viewport()->rect().center());
    EXPECT_TRUE(status().isEmpty());
}

TEST_F(ImageView, DraggingInMoveModeShiftsTheChannelByThePointersTravel)
{
    addChannels({channelFile(QStringLiteral("a.tif"), cv::Mat(200, 200, CV_8UC1, cv::Scalar(9)))});
    action("actionAddColor")->trigger();
    auto* hand = window->findChild<QComboBox*>(QStringLiteral("handDirectComboBox"));
    hand->setCurrentIndex(hand->findText(QStringLiteral("Arbitrary")));
    // A shift that is already there shows that a drag adds to it: 5 + (110 - 100) = 15 in x, and 0
    // + (97 - 100) = -3 in y.
    window->findChild<QSpinBox*>(QStringLiteral("xShiftSpinBox"))->setValue(5);
    auto* handTool = window->findChild<QToolButton*>(QStringLiteral("handToolButton"));
    handTool->click();
    ASSERT_TRUE(view->moveMode());
    // At scale 1 a viewport pixel equals a scene unit, so the pointer's travel can be compared
    // with the shift directly.
    view->resetTransform();
    view->centerOn(100, 100);

    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(100, 100));
    FluorescenceTest::moveMouse(view->viewport(), at(110, 97), Qt::LeftButton);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(110, 97));
    EXPECT_EQ(window->currentImage()->xShift(), 15);
    EXPECT_EQ(window->currentImage()->yShift(), -3);

    // The second click switches the tool off again, so the 20 pixel drag below has to leave the
    // shift at 15.
    handTool->click();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(100, 100));
    FluorescenceTest::moveMouse(view->viewport(), at(120, 120), Qt::LeftButton);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(120, 120));
    EXPECT_EQ(window->currentImage()->xShift(), 15) << "a drag without the hand tool moved the channel";
}

TEST_F(ImageView, APointRequestTakesThePressInsteadOfADrag)
{
    addChannels({channelFile(QStringLiteral("a.tif"), cv::Mat(100, 100, CV_8UC1, cv::Scalar(9)))});
    // With move mode on, both the drag and the point request could take the press.
    window->onMoveLayer(true);
    view->resetTransform();
    QVariant point;
    // An empty button mask leaves no press that could answer, so the call has to return at once;
    // nothing is queued here to end a wait.
    EXPECT_EQ(view->askForPoint(0, point, nullptr, nullptr), Fluorescence::kPointNoButtons);

    // askForPoint() waits for the press, so the mouse steps are queued first and run while it
    // waits.
    QTimer::singleShot(0, [&] {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(30, 40));
        FluorescenceTest::moveMouse(view->viewport(), at(60, 40), Qt::LeftButton);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(60, 40));
    });
    EXPECT_EQ(view->askForPoint(Fluorescence::kLeftButtonMask, point, nullptr, nullptr), 1);
    // The point is where the button went down, x = 30, not where it was released, x = 60. The
    // tolerance of 1 allows for whole viewport pixels.
    EXPECT_NEAR(point.toPointF().x(), 30, 1);
    EXPECT_NEAR(point.toPointF().y(), 40, 1);
    EXPECT_EQ(window->currentImage()->xShift(), 0) << "the press also started a drag";
}

TEST_F(ImageView, ALaterRequestSupersedesAWaitingOne)
{
    addChannels({channelFile(QStringLiteral("a.tif"), cv::Mat(100, 100, CV_8UC1, cv::Scalar(9)))});
    view->resetTransform();
    int later = 0;
    // The first request is already waiting when this runs and makes the second one from inside
    // that wait. The click is queued before the second call for the same reason, and it answers
    // only the second request.
    QTimer::singleShot(0, [&] {
        QVariant second;
        QTimer::singleShot(0, [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(10, 10)); });
        later = view->askForPoint(Fluorescence::kLeftButtonMask, second, nullptr, nullptr);
    });
    QVariant first;
    EXPECT_EQ(view->askForPoint(Fluorescence::kLeftButtonMask, first, nullptr, nullptr), Fluorescence::kPointSuperseded);
    EXPECT_FALSE(first.isValid());
    EXPECT_EQ(later, 1);
}

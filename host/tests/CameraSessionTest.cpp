/*
 * Drives a camera session with a fake device that sends frames and signals from another thread,
 * and checks what arrives on the GUI thread. A typical test opens the session, sends frames and
 * then runs the event loop with qWaitFor until the shown-frame counter moves, because nothing is
 * displayed while the GUI thread is blocked. Frames take two routes, emitted directly or put in
 * the shared image queue, and on both only the newest of a batch is to be shown. Refused and
 * closed sessions must show nothing.
 */
#include <gtest/gtest.h>

#include <Base/ImageQueue.h>
#include <Db/DataBase.h>
#include <Gui/CameraSession.h>
#include <Gui/ImageDocument.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <random>
#include <thread>

#include "HostTestSupport.h"

namespace {

// An upper limit only: qWaitFor returns as soon as its condition holds, so the full time is spent
// just when a test fails.
constexpr int kWaitMs = 20000;

}  // namespace

TEST(CameraSession, FramesEmittedOnACameraThreadAreShownOnTheGuiThread)
{
    // Declared before the session, so that the session is destroyed first and never outlives its
    // device.
    HostTest::FakeDevice device;
    Gui::CameraSession session(&device, QStringLiteral("FAKE-0"));
    QThread* shownOn = nullptr;
    // A lambda connected without a context object runs directly in the emitting thread, which is
    // what makes currentThread() tell where frameShown was emitted.
    QObject::connect(&session, &Gui::CameraSession::frameShown, [&shownOn] { shownOn = QThread::currentThread(); });
    ASSERT_TRUE(session.open(nullptr));
    EXPECT_TRUE(device.open);

    device.emitFramesFromThread({HostTest::filledImage(10, 4, Qt::blue)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.framesShown() == 1; }, kWaitMs));
    EXPECT_EQ(shownOn, qApp->thread());
    EXPECT_EQ(session.document()->imageData().size(), QSize(10, 4));
    EXPECT_EQ(session.document()->imageData().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(session.document()->documentType(), QStringLiteral("CameraDocument"));
    // The 7 is not the session's own count of shown frames, which is 1 at this point.
    EXPECT_EQ(session.statusText(), QStringLiteral("FAKE-0: 12.5 fps, 7 frames"));

    session.close();
    EXPECT_FALSE(device.open);
    device.emitFramesFromThread({HostTest::filledImage(3, 3, Qt::green)});
    // There is no condition to wait for when nothing should happen, so a fixed time gives a stray
    // queued frame the chance to be delivered.
    QTest::qWait(50);
    EXPECT_EQ(session.framesShown(), 1) << "a frame after closing reached the view";
}

TEST(CameraSession, FramesArrivingWhileTheGuiIsBusyLeaveOnlyTheNewestToShow)
{
    HostTest::FakeDevice device;
    Gui::CameraSession session(&device, QStringLiteral("FAKE-0"));
    ASSERT_TRUE(session.open(nullptr));
    QList<QImage> burst;
    // The red value carries the frame's number, so the pixel tells which frame was shown; the last
    // one has red 49.
    for (int i = 0; i < 50; ++i)
        burst.append(HostTest::filledImage(6, 6, QColor(i, 0, 0)));
    // The GUI thread waits for the camera thread here, so every frame arrives before any is shown.
    device.emitFramesFromThread(burst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.framesShown() > 0; }, kWaitMs));
    // Further events are handled before the count is checked, otherwise a second frame still on
    // its way would go unnoticed.
    QTest::qWait(50);
    EXPECT_EQ(session.framesShown(), 1);
    EXPECT_EQ(session.document()->imageData().pixelColor(0, 0), QColor(49, 0, 0));
}

TEST(CameraSession, QueuedImagesAreDrainedAndOnlyTheNewestIsShown)
{
    HostTest::FakeDevice device;
    Gui::CameraSession session(&device, QStringLiteral("FAKE-0"));
    ASSERT_TRUE(session.open(nullptr));

    device.queueFramesFromThread({HostTest::filledImage(4, 4, Qt::red), HostTest::filledImage(4, 4, Qt::green),
                                  HostTest::filledImage(5, 5, Qt::yellow)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.framesShown() == 1; }, kWaitMs));
    EXPECT_EQ(session.document()->imageData().pixelColor(0, 0), QColor(Qt::yellow));
    // The red and green frames must have been taken out of the queue as well, not just passed
    // over.
    EXPECT_EQ(YrBaseImageQueue()->count(), 0);
}

TEST(CameraSession, ARefusedOpenLeavesTheSessionClosedAndUnconnected)
{
    HostTest::FakeDevice device;
    device.refuseOpen = true;
    Gui::CameraSession session(&device, QStringLiteral("FAKE-0"));
    EXPECT_FALSE(session.open(nullptr));
    EXPECT_FALSE(session.isOpen());
    EXPECT_TRUE(session.statusText().isEmpty());
    // The device emits although it was never opened, so a connection left behind by the failed
    // open would show up as a frame.
    device.emitFramesFromThread({HostTest::filledImage(3, 3, Qt::green)});
    QTest::qWait(50);
    EXPECT_EQ(session.framesShown(), 0);
}

TEST(CameraSession, ZoomFitFromTheCameraThreadReachesTheSession)
{
    HostTest::FakeDevice device;
    Gui::CameraSession session(&device, QStringLiteral("FAKE-0"));
    QSignalSpy zoomFits(&session, &Gui::CameraSession::zoomFitRequested);
    ASSERT_TRUE(session.open(nullptr));
    std::thread camera([&device] { emit device.zoomFit(); });
    // Joining first makes sure the signal has been emitted and the thread no longer uses the
    // device; the event loop below then gets it to the session.
    camera.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoomFits.count() == 1; }, kWaitMs));
}

TEST(CameraSession, AShownFrameIsDrawnWithItsOwnPixels)
{
    HostTest::FakeDevice device;
    Gui::CameraSession session(&device, QStringLiteral("FAKE-0"));
    ASSERT_TRUE(session.open(nullptr));
    // An odd width, so that the frame's rows are padded; random colours, black and white.
    QImage frame(7, 5, QImage::Format_RGB888);
    // The fixed seed gives the same colours in each run, so a failure can be repeated.
    std::mt19937 random(8);
    // RGB888 drops the random alpha byte and pixel() reads back as opaque, so the values can be
    // compared directly with those of the RGB32 image.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, static_cast<QRgb>(random()));
    frame.setPixel(0, 0, qRgb(0, 0, 0));
    frame.setPixel(6, 4, qRgb(255, 255, 255));
    device.emitFramesFromThread({frame});
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.framesShown() == 1; }, kWaitMs));

    QImage drawn(frame.size(), QImage::Format_RGB32);
    // Magenta marks pixels that the scene leaves undrawn.
    drawn.fill(Qt::magenta);
    QPainter painter(&drawn);
    // Source and target are the same rectangle, so the scene is rendered one to one and no scaling
    // blends neighbouring pixels.
    const QRectF area(QPointF(0, 0), QSizeF(frame.size()));
    session.document()->dataBase()->scene()->render(&painter, area, area);
    painter.end();
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            ASSERT_EQ(drawn.pixel(x, y), frame.pixel(x, y)) << "at " << x << "," << y;
}

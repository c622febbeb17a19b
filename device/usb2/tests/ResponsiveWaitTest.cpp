// While a USB2 device waits on its camera the GUI thread keeps turning, and what it runs
// meanwhile cannot re-enter the device.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <Base/CameraDeviceInterface.h>
#include <platform/Clock.h>
#include <platform/Event.h>
#include <platform/ThreadStartFault.h>

#include "ResponsiveWait.h"
#include "Usb2TestHost.h"

using namespace Usb2Test;

namespace {

constexpr std::uint32_t kHoldLimitMs = 20000;

TEST(ResponsiveWait, TimersRunWhileTheWorkRunsOffTheGuiThread)
{
    platform::Event timerRan(platform::Event::Reset::Manual);
    QTimer::singleShot(0, [&] { timerRan.set(); });
    QThread* workThread = nullptr;
    const int result = CameraDevice::runWhileResponsive([&] {
        workThread = QThread::currentThread();
        return timerRan.wait(kHoldLimitMs) == platform::WaitResult::Signalled ? 7 : 0;
    });
    EXPECT_EQ(result, 7) << "the timer did not run during the wait";
    EXPECT_NE(workThread, qApp->thread());
}

// A process out of threads still gets the work done, on the GUI thread, without a throw.
TEST(ResponsiveWait, WorkRunsOnTheGuiThreadWhenNoThreadCanStart)
{
    platform::ThreadStartFault fault;
    QThread* workThread = nullptr;
    EXPECT_EQ(CameraDevice::runWhileResponsive([&] {
                  workThread = QThread::currentThread();
                  return 7;
              }),
              7);
    EXPECT_EQ(workThread, qApp->thread());
    EXPECT_EQ(fault.failedStarts(), 1);
}

// What the work throws comes out on the calling thread, as it does where the work runs there.
TEST(ResponsiveWait, WhatTheWorkThrowsComesOutOfTheWait)
{
    QThread* workThread = nullptr;
    EXPECT_THROW(CameraDevice::runWhileResponsive([&]() -> int {
                     workThread = QThread::currentThread();
                     throw std::runtime_error("the camera library failed");
                 }),
                 std::runtime_error);
    EXPECT_NE(workThread, qApp->thread()) << "the work did not run off the GUI thread";
}

// Holds every pause of the camera library (its sensor start-up) until released, so that
// what the test queued runs while the device still waits on the camera.
class HeldLibraryPauses {
public:
    HeldLibraryPauses()
        : previous(platform::setSleepFunction([this](std::uint32_t ms) {
              released.wait(kHoldLimitMs);
              if (previous)
                  previous(ms);
              else
                  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          }))
    {
    }
    ~HeldLibraryPauses() { platform::setSleepFunction(previous); }
    void release() { released.set(); }

private:
    platform::Event released{platform::Event::Reset::Manual};
    platform::SleepFunction previous;
};

// Timers and queued calls run while a camera opens: opening another camera, closing this
// one, rescanning or snapping from them is refused, and the camera that was asked for
// opens alone.
TEST(DeviceWhileWaiting, CallsFromTheTurningEventLoopAreRefused)
{
    const ModelUnderTest& model = Usb2Test::model("FerrioDevice");
    auto first = plugCamera(model, 0);
    auto second = plugCamera(model, 1);
    writeProfileFile(model, true, neutralProfile(model, true));
    Host host(true);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    const QStringList names = device->scanDevice();
    ASSERT_EQ(names.size(), 2);

    HeldLibraryPauses pauses;
    bool nestedOpen = true, nestedClose = true, nestedSnap = true;
    bool ranInside = false;
    QTimer::singleShot(0, [&] {
        nestedOpen = device->startCapture(names[1], nullptr);
        nestedClose = device->stopCapture(names[0]);
        nestedSnap = device->snapPhoto(QDir::temp().filePath(QStringLiteral("refused.bmp")));
        device->scanDevice();
        ranInside = !device->isOpen(names[0]);
        pauses.release();
    });
    ASSERT_TRUE(host.open(model, names[0]));
    EXPECT_TRUE(ranInside) << "the queued calls did not run during the wait";
    EXPECT_FALSE(nestedOpen) << "another camera opened while the first one did";
    EXPECT_FALSE(nestedClose);
    EXPECT_FALSE(nestedSnap);
    EXPECT_TRUE(device->isOpen(names[0]));
    EXPECT_FALSE(device->isOpen(names[1]));
    EXPECT_EQ(device->cameraName(), names[0]);
    EXPECT_FALSE(host.nextFrame().isNull()) << "the camera shows no frame";
    host.close();
    EXPECT_FALSE(device->isOpen(names[0]));
}

// A deletion asked for while the camera opens waits until the opening is done.
TEST(DeviceWhileWaiting, ADeletionAskedForMeanwhileComesAfterTheWait)
{
    const ModelUnderTest& model = Usb2Test::model("FerrioDevice");
    auto camera = plugCamera(model, 0);
    writeProfileFile(model, true, neutralProfile(model, true));
    Host host(true);
    host.start();
    QPointer<Base::CameraDeviceInterface> device = host.device(model);
    ASSERT_FALSE(device.isNull());
    const QStringList names = device->scanDevice();
    ASSERT_EQ(names.size(), 1);

    HeldLibraryPauses pauses;
    bool ranInside = false;
    QTimer::singleShot(0, [&] {
        device->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ranInside = !device.isNull();
        pauses.release();
    });
    EXPECT_TRUE(device->startCapture(names[0], nullptr));
    EXPECT_TRUE(ranInside) << "the device was deleted during the wait";
    ASSERT_FALSE(device.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return device.isNull(); }, kFrameTimeoutMs)) << "the deletion never came";
}

}  // namespace

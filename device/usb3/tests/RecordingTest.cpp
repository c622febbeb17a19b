// Record Video in the host window over a USB3 camera, pressed as a user presses it. The
// camera does not record by itself, so the window records the frames it shows; a stop
// returns at once and leaves the encoder to finish the file on its own thread, and a press
// made while that stop is still in progress starts nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include <opencv2/videoio.hpp>

#include <Base/CameraDeviceInterface.h>
#include <Base/StateRoot.h>
#include <Gui/Action.h>
#include <Gui/CameraSession.h>
#include <Gui/MainWindow.h>

#include "ProgramModel.h"
#include "Usb3TestHost.h"

using namespace Usb3Test;

namespace {

constexpr int kRecordings = 200;
constexpr uint32_t kRecordedFramePeriodMs = 100;
// A stop hands the recording to its encoder and returns: a bound on a stop that waits, not on
// speed. On two cores beside memory-copying and spinning neighbours the longest of 200 stops
// reached 203 ms in 20 runs (the sanitizer build); the bound is over twenty times that. The
// longest stop is printed.
constexpr qint64 kStopBoundMs = 5000;
// A stopped recording's file is finished by its encoder within this, however loaded the
// machine.
constexpr int kFinishTimeoutMs = 120000;

class Usb3Recording : public ::testing::TestWithParam<DriverModel> {
protected:
    Host host;
};

// Where the window records.
QString videoFolder()
{
    return Base::stateRoot() + QStringLiteral("/Videos");
}

// Frames a video file holds that OpenCV reads back; -1 when it cannot open it.
int framesReadBack(const QString& name)
{
    cv::VideoCapture video((videoFolder() + QLatin1Char('/') + name).toStdString());
    if (!video.isOpened())
        return -1;
    int frames = 0;
    for (cv::Mat frame; video.read(frame);)
        ++frames;
    return frames;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Model, Usb3Recording, ::testing::Values(kProgramModel), modelName);

// Two hundred recordings, each of at least one shown frame. Every stop returns within its
// bound, a press right after it (before the window has seen the file finished) starts no
// second recording, and each recording leaves one complete video.
TEST_P(Usb3Recording, EveryStopReturnsAtOnceAndNoPressDuringAStopRecordsTwice)
{
    // Small frames at ten a second: each recording's first frame comes soon, and the
    // machine keeps room for the encoder.
    plug(GetParam(), "Dravo-A", 0).setFramePeriod(kRecordedFramePeriodMs);
    writeTestProfileFile(profileFilePath(QStringLiteral("Vantri-A-0")), {{QStringLiteral("Resolution"), 1}});
    host.start();
    ASSERT_EQ(host.device()->scanDevice(), QStringList{QStringLiteral("Vantri-A-0")});
    Gui::MainWindow window;
    ASSERT_TRUE(window.openCamera(host.device(), QStringLiteral("Vantri-A-0")));
    QAction* record = YrGuiGetAction(QStringLiteral("RecordVideo"));
    ASSERT_NE(record, nullptr);

    qint64 longestStopMs = 0;
    for (int recording = 1; recording <= kRecordings; ++recording) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return record->isEnabled(); }, kFinishTimeoutMs))
            << "recording " << recording - 1 << " was not finished";
        QSignalSpy shown(window.cameraSession(), &Gui::CameraSession::frameShown);
        record->trigger();
        ASSERT_TRUE(record->isChecked()) << "recording " << recording << " did not start";
        ASSERT_TRUE(shown.wait(kFrameTimeoutMs)) << "no frame shown in recording " << recording;

        QElapsedTimer stop;
        stop.start();
        record->trigger();
        const qint64 stopMs = stop.elapsed();
        longestStopMs = std::max(longestStopMs, stopMs);
        ASSERT_FALSE(record->isChecked()) << "recording " << recording << " did not stop";
        EXPECT_LE(stopMs, kStopBoundMs) << "the stop of recording " << recording;

        record->trigger();
        ASSERT_FALSE(record->isChecked()) << "a press during the stop of recording " << recording
                                          << " started another recording";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->isEnabled(); }, kFinishTimeoutMs))
        << "the last recording was not finished";
    std::printf("longest of %d stops: %lld ms\n", kRecordings, static_cast<long long>(longestStopMs));

    const QStringList recorded = QDir(videoFolder()).entryList({QStringLiteral("*.avi")}, QDir::Files);
    ASSERT_EQ(recorded.size(), kRecordings);
    for (const QString& name : recorded)
        ASSERT_GE(framesReadBack(name), 1) << name.toStdString();
}

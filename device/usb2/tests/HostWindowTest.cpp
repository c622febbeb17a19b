#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/StateRoot.h>
#include <Gui/Action.h>
#include <Gui/CameraList.h>
#include <Gui/CameraSession.h>
#include <Gui/ImageDocument.h>
#include <Gui/MainWindow.h>
#include <platform/Clock.h>

#include "ShownFrames.h"
#include "Usb2TestHost.h"
#include "WindowSystemInput.h"

using namespace Usb2Test;

namespace {

// How long the GUI thread may stand still at once while cameras are switched: a bound on a
// hang, not on speed. That the window turns while a camera opens is judged by what it shows
// meanwhile (the wait cursor and the status line) and by the sensor's start-up pauses, which
// must all be taken off the GUI thread; the longest stall is printed. On two cores beside
// memory-copying and spinning neighbours it reached 639 ms in ten runs (the test's own
// 5 ms ticker, the sanitizer build); the bound is over ten times that.
constexpr qint64 kLongestStallBoundMs = 10000;

QPushButton* button(QWidget* parent, const QString& text)
{
    for (QPushButton* candidate : parent->findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The host window with three USB2 cameras of different models listed.
class HostWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* plugin : {"FerrioDevice", "LumboDevice", "QuessoDevice"}) {
            const ModelUnderTest& model = Usb2Test::model(plugin);
            cameras.push_back(plugCamera(model, 0));
            writeProfileFile(model, true, neutralProfile(model, true));
        }
        host.start();
        QList<Base::CameraDeviceInterface*> devices;
        for (const char* plugin : {"FerrioDevice", "LumboDevice", "QuessoDevice"}) {
            devices.append(host.device(Usb2Test::model(plugin)));
            ASSERT_NE(devices.last(), nullptr) << plugin;
        }
        window = std::make_unique<Gui::MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->setDevices(devices);
        list = window->cameraList()->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 3);
    }

    void TearDown() override { window.reset(); }

    // Opens the camera of a row as a user does: chooses it and presses Open.
    void openRow(int row)
    {
        list->setCurrentRow(row);
        button(window->cameraList(), QStringLiteral("Open"))->click();
    }

    std::vector<std::unique_ptr<outside::usb2::SimulatedCamera>> cameras;
    Host host{true};
    std::unique_ptr<Gui::MainWindow> window;
    QListWidget* list = nullptr;
};

// Counts the camera libraries' long pauses (the sensor's start-up and reset times, EEPROM
// writes: 100 ms and more) taken on the GUI thread; the few milliseconds a setter's register
// program pauses are left out.
class PausesOnTheGuiThread {
public:
    PausesOnTheGuiThread()
        : previous(platform::setSleepFunction([this](std::uint32_t ms) {
              if (ms >= kLongPauseMs && QThread::currentThread() == qApp->thread())
                  ++count;
              if (previous)
                  previous(ms);
              else
                  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          }))
    {
    }
    ~PausesOnTheGuiThread() { platform::setSleepFunction(previous); }
    int taken() const { return count; }

private:
    static constexpr std::uint32_t kLongPauseMs = 100;
    std::atomic<int> count{0};
    platform::SleepFunction previous;
};

// Ten quick switches between the cameras: the cameras' waits run off the GUI thread and the
// event loop never stands still for long; while a camera opens the wait cursor and a status
// line say so; the last camera then shows its frames and its status.
TEST_F(HostWindow, SwitchingCamerasKeepsTheWindowTurning)
{
    PausesOnTheGuiThread pauses;
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    bool busyWhileOpening = false;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor
            && window->statusBar()->currentMessage().startsWith(QStringLiteral("Opening")))
            busyWhileOpening = true;
    });
    sinceTick.start();
    ticker.start();
    for (int i = 0; i < 10; ++i) {
        openRow(i % 3);
        QTest::qWait(100);
    }
    ticker.stop();
    EXPECT_EQ(pauses.taken(), 0) << "the camera library waited for its camera on the GUI thread";
    std::printf("longest stall of the window: %lld ms\n", static_cast<long long>(longestStall));
    EXPECT_LT(longestStall, kLongestStallBoundMs) << "the window stood still for " << longestStall << " ms at once";
    EXPECT_TRUE(busyWhileOpening) << "no wait cursor and status line while a camera opened";

    Gui::CameraSession* session = window->cameraSession();
    ASSERT_NE(session, nullptr);
    const QString name = list->item(0)->text();
    EXPECT_EQ(session->cameraName(), name);
    QSignalSpy shown(session, &Gui::CameraSession::frameShown);
    ASSERT_TRUE(shown.wait(kFrameTimeoutMs)) << "the last camera shows no frame";
    EXPECT_FALSE(session->document()->imageData().isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusLabel()->text().startsWith(name); }, kFrameTimeoutMs))
        << window->statusLabel()->text().toStdString();
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty()) << window->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The Zath plug-in lists its camera without asking its library. With no Zath camera plugged
// in, a user who double-clicks it while a Ferrio camera streams sees the Ferrio camera stream
// again, and a message that names the Zath camera stays until the user closes it.
TEST(HostWindowSwitch, ACameraItsLibraryDoesNotFindLeavesTheStreamingOneStreaming)
{
    const ModelUnderTest& ferrio = model("FerrioDevice");
    const ModelUnderTest zath{"ZathDevice", "ZATHEN", nullptr, 2};
    const auto camera = plugCamera(ferrio, 0);
    writeProfileFile(ferrio, true, neutralProfile(ferrio, true));
    Host host(true);
    host.start();
    ASSERT_NE(host.device(ferrio), nullptr);
    ASSERT_NE(host.device(zath), nullptr);
    Gui::MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setDevices({host.device(ferrio), host.device(zath)});
    auto* list = window.cameraList()->findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 2);
    ASSERT_EQ(list->item(0)->text(), QStringLiteral("Ferrio-0"));
    ASSERT_EQ(list->item(1)->text(), QStringLiteral("Zath-0"));
    const auto doubleClickRow = [list](int row) {
        doubleClick(list->viewport(), list->visualItemRect(list->item(row)).center());
    };

    doubleClickRow(0);
    ASSERT_NE(window.cameraSession(), nullptr);
    ASSERT_FALSE(nextShownFrame(window.cameraSession(), 2, kFrameTimeoutMs).isNull());

    doubleClickRow(1);
    Gui::CameraSession* session = window.cameraSession();
    ASSERT_NE(session, nullptr) << "no camera streams";
    EXPECT_EQ(session->cameraName(), QStringLiteral("Ferrio-0"));
    EXPECT_TRUE(camera->isStreaming());
    EXPECT_FALSE(nextShownFrame(session, 3, kFrameTimeoutMs).isNull()) << "Ferrio-0 shows no frame again";
    EXPECT_TRUE(list->item(0)->font().bold());
    EXPECT_FALSE(list->item(1)->font().bold());
    EXPECT_EQ(window.documents().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusLabel()->text().startsWith(QStringLiteral("Ferrio-0")); },
                                kFrameTimeoutMs))
        << window.statusLabel()->text().toStdString();

    const QPointer<QMessageBox> message = window.findChild<QMessageBox*>(QStringLiteral("cameraNotOpenedMessage"));
    ASSERT_FALSE(message.isNull()) << "no message names the camera that failed";
    EXPECT_TRUE(message->isVisible()) << "the message went while Ferrio-0 streamed again";
    EXPECT_EQ(message->text(), QStringLiteral("Cannot open Zath-0.\nFerrio-0 streams again."));

    QAbstractButton* ok = message->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    leftClick(ok, ok->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return message.isNull(); }, kFrameTimeoutMs)) << "the message stays";
    EXPECT_FALSE(nextShownFrame(window.cameraSession(), 2, kFrameTimeoutMs).isNull());
}

// A USB2 camera does not record by itself: Record Video records every frame it shows into a
// Motion JPEG AVI under Videos at the preview size.
TEST_F(HostWindow, RecordVideoRecordsTheLiveFrames)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed (scripts/setup installs it)";
    openRow(2);
    ASSERT_NE(window->cameraSession(), nullptr);
    QSignalSpy shown(window->cameraSession(), &Gui::CameraSession::frameShown);
    ASSERT_TRUE(shown.wait(kFrameTimeoutMs));
    Gui::Action* record = YrGuiGetAction(QStringLiteral("RecordVideo"));
    ASSERT_NE(record, nullptr);
    shown.clear();
    record->trigger();
    ASSERT_TRUE(record->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() >= 5; }, kFrameTimeoutMs));
    const int recorded = shown.count();
    record->trigger();
    ASSERT_FALSE(record->isChecked());
    // The encoder finishes the file on its own thread; Record Video comes back with the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->isEnabled(); }, kFrameTimeoutMs)) << "the file is never finished";

    const QDir videos(Base::stateRoot() + QStringLiteral("/Videos"));
    const QStringList files = videos.entryList({QStringLiteral("*.avi")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name,width,height,nb_read_frames"), QStringLiteral("-of"),
                   QStringLiteral("csv=p=0"), videos.filePath(files.first())});
    ASSERT_TRUE(ffprobe.waitForFinished(kFrameTimeoutMs));
    const QStringList fields = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 4) << fields.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("mjpeg"));
    EXPECT_EQ(fields[1], QStringLiteral("640"));
    EXPECT_EQ(fields[2], QStringLiteral("480"));
    EXPECT_EQ(fields[3].toInt(), recorded) << "the video holds other frames than those shown";
}

}  // namespace

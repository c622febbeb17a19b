/*
 * Drives the real main window with a FakeDevice and checks what a user would notice: documents,
 * action states, messages, dialogs and the files written. Most camera tests use a fixture that
 * opens FAKE-0 first, while tests of refusal or switching build their own window and devices.
 * Frames come from another thread and recordings finish later, so such tests wait on a condition
 * with a time limit before they check. Snapshots and videos are looked up under Base::stateRoot(),
 * and host actions are fetched by name through YrGuiGetAction().
 */
#include <gtest/gtest.h>

#include <Base/AppConfig.h>
#include <Base/KitSwitch.h>
#include <Base/StateRoot.h>
#include <Gui/Action.h>
#include <Gui/CameraList.h>
#include <Gui/CameraSession.h>
#include <Gui/Docket.h>
#include <Gui/Dialogs.h>
#include <Gui/HistogramWidget.h>
#include <Gui/ImageDocument.h>
#include <Gui/ImageView.h>
#include <Gui/MainWindow.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "HostTestSupport.h"

namespace {

// An upper limit, not a delay: qWaitFor() returns as soon as its condition holds, so only a
// failing test takes this long.
constexpr int kWaitMs = 20000;
// A stopped recording writes the frames still waiting on its own: generous for a loaded machine.
constexpr int kFinishWaitMs = 120000;

// Starts each test with a visible window whose camera FAKE-0 is already open. The device is
// declared before the window, because members are destroyed in reverse order and the window holds
// a pointer to the device.
class MainWindowWithCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<Gui::MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Without an image FakeDevice::snapPhoto() fails, so tests of a failed snap clear this
        // again.
        device.snapImage = HostTest::filledImage(12, 7, Qt::magenta);
        ASSERT_TRUE(window->openCamera(&device, QStringLiteral("FAKE-0")));
    }

    // Destroys the window explicitly while the device it may still have open exists.
    void TearDown() override { window.reset(); }

    HostTest::FakeDevice device;
    std::unique_ptr<Gui::MainWindow> window;
};

}  // namespace

TEST_F(MainWindowWithCamera, TheLiveViewIsTheActiveDocumentAndGetsTheViewAsVideoWidget)
{
    ASSERT_NE(window->cameraSession(), nullptr);
    EXPECT_EQ(window->activeDocument(), window->cameraSession()->document());
    EXPECT_EQ(YrGuiGetActiveDocument(), window->activeDocument());
    EXPECT_NE(YrGuiGetActiveDocument()->dataBase(), nullptr);
    EXPECT_EQ(device.openWidget, window->activeView());
    // The text is made from the fixed values FakeDevice reports while open, 12.5 fps and 7 frames.
    // It is waited for because it need not be there as soon as the camera opens.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->statusLabel()->text() == QStringLiteral("FAKE-0: 12.5 fps, 7 frames"); }, kWaitMs));
}

TEST_F(MainWindowWithCamera, SnapOpensTheImageInANewDocument)
{
    // The argument decides whether the new document becomes the active one: true switches to it,
    // false further down leaves the current view alone.
    Gui::ImageDocument* snapshot = window->snap(true);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->documentType(), QStringLiteral("ImageDocument"));
    // QImage equality also compares the pixel format, and an image loaded from a PNG may have
    // another one than the RGB888 original. PNG is lossless, so the pixels have to match exactly.
    EXPECT_EQ(snapshot->imageData().convertToFormat(QImage::Format_RGB888), device.snapImage);
    EXPECT_EQ(window->activeDocument(), snapshot);
    ASSERT_EQ(device.snapPaths.size(), 1);
    const QFileInfo file(device.snapPaths[0]);
    EXPECT_EQ(file.absolutePath(), Base::stateRoot() + QStringLiteral("/Snapshots"));
    EXPECT_EQ(file.suffix(), QStringLiteral("png"));

    // FakeDevice notes the cursor during the call itself, so one WaitCursor entry means the busy
    // cursor was up while the device worked. The next check makes sure that it was taken down
    // again.
    EXPECT_EQ(device.snapCursors, QList<Qt::CursorShape>{Qt::WaitCursor}) << "no busy cursor while snapping";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stays";

    Gui::ImageDocument* second = window->snap(false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(window->activeDocument(), snapshot) << "a snap that stays on the current view changed it";
    // The live document and the two snapshots; the second snapshot is opened even though it is not
    // activated.
    EXPECT_EQ(window->documents().size(), 3);
}

TEST_F(MainWindowWithCamera, SnapshotSuffixIsOnlyTakenWhenItIsAPlainSuffix)
{
    // The image type comes from the device and ends up in a file name. "JPG" is accepted in lower
    // case, while an empty type, one with path characters or one of 16 letters falls back to
    // "bmp".
    const struct {
        const char* imageType;
        const char* suffix;
    } cases[] = {{"JPG", "jpg"}, {"../../evil", "bmp"}, {"", "bmp"}, {"png/x", "bmp"}, {"averyverylongone", "bmp"}};
    for (const auto& c : cases) {
        device.type = QString::fromLatin1(c.imageType);
        // Cleared so that the size check and index 0 below refer to this case's snap only.
        device.snapPaths.clear();
        window->snap(false);
        ASSERT_EQ(device.snapPaths.size(), 1);
        const QFileInfo file(device.snapPaths[0]);
        // A type such as "../../evil" pasted into the path would lead out of Snapshots, which the
        // suffix check alone might not show.
        EXPECT_EQ(file.absolutePath(), Base::stateRoot() + QStringLiteral("/Snapshots")) << c.imageType;
        EXPECT_EQ(file.suffix(), QLatin1String(c.suffix)) << c.imageType;
    }
}

TEST_F(MainWindowWithCamera, AFailedSnapOpensNothing)
{
    // A null image makes FakeDevice::snapPhoto() return false, so no file is written for the host
    // to open.
    device.snapImage = QImage();
    const int before = window->documents().size();
    EXPECT_EQ(window->snap(true), nullptr);
    EXPECT_EQ(window->documents().size(), before);
}

TEST_F(MainWindowWithCamera, HostActionsDriveTheOpenCamera)
{
    Gui::Action* snapAction = YrGuiGetAction(QStringLiteral("Snap"));
    ASSERT_NE(snapAction, nullptr);
    const int before = window->documents().size();
    // The action runs its snap before trigger() returns, so the new document can be counted at
    // once.
    snapAction->trigger();
    EXPECT_EQ(window->documents().size(), before + 1);

}

namespace {

// The video's codec, size and frame count as ffprobe reads them, one "key=value" a line.
QMap<QString, QString> probeVideo(const QString& path)
{
    QProcess ffprobe;
    // With -count_frames ffprobe reads the whole stream and reports nb_read_frames, so the count
    // comes from the frames really in the file and not from its header.
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name,width,height,nb_read_frames,r_frame_rate"), QStringLiteral("-of"),
                   QStringLiteral("default=noprint_wrappers=1"), path});
    QMap<QString, QString> values;
    // A missing program, a timeout or an error exit gives an empty map. Callers then read empty
    // strings, and their comparisons fail with a readable message.
    if (!ffprobe.waitForFinished(kWaitMs) || ffprobe.exitCode() != 0)
        return values;
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        // Lines without a key are skipped. For "width=160" the sign is at index 5, which gives the
        // key "width" and the value "160"; trimming removes a carriage return left at the end of a
        // line.
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).trimmed());
    }
    return values;
}

}  // namespace

// The device does not record by itself: Record Video records the frames the host shows
// into a Motion JPEG AVI under Videos until it is switched off.
TEST_F(MainWindowWithCamera, RecordVideoOfADeviceThatDoesNotRecordWritesTheShownFrames)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed (scripts/setup installs it)";
    Gui::Action* record = YrGuiGetAction(QStringLiteral("RecordVideo"));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->isEnabled());
    record->trigger();
    // Checked right after the trigger, because frames shown before recording has started would be
    // missing from the count.
    ASSERT_TRUE(record->isChecked()) << "recording did not start";
    constexpr int kFrames = 7;
    QSignalSpy shown(window->cameraSession(), &Gui::CameraSession::frameShown);
    for (int i = 0; i < kFrames; ++i) {
        // Hues run from 0 to 240 in steps of 40, so each frame has a colour of its own and stays
        // within the range of 0 to 359 that fromHsv() accepts.
        device.emitFramesFromThread({HostTest::filledImage(160, 120, QColor::fromHsv(i * 40, 200, 200))});
        // The next frame is sent only after this one was shown, so seven sent frames are also
        // seven shown frames, whatever the session does with frames that pile up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == i + 1; }, kWaitMs)) << "frame " << i;
    }
    record->trigger();
    EXPECT_FALSE(record->isChecked());
    // The action is unchecked at once but stays disabled while waiting frames are written. The
    // file may be read only after it is enabled again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->isEnabled(); }, kFinishWaitMs)) << "the video was not finished";

    const QStringList videos = QDir(Base::stateRoot() + QStringLiteral("/Videos"))
                                   .entryList({QStringLiteral("*.avi")}, QDir::Files);
    // Relies on a Videos folder that held no AVI before this test; a recording left there by
    // another test would break the count.
    ASSERT_EQ(videos.size(), 1);
    const QMap<QString, QString> probed =
        probeVideo(Base::stateRoot() + QStringLiteral("/Videos/") + videos.first());
    EXPECT_EQ(probed.value(QStringLiteral("codec_name")), QStringLiteral("mjpeg"));
    EXPECT_EQ(probed.value(QStringLiteral("width")), QStringLiteral("160"));
    EXPECT_EQ(probed.value(QStringLiteral("height")), QStringLiteral("120"));
    EXPECT_EQ(probed.value(QStringLiteral("nb_read_frames")), QString::number(kFrames));
}

// Frames of noise shown faster than the encoder writes them: every one of them is in the
// video, and the video runs at the rate at which they were shown.
TEST_F(MainWindowWithCamera, RecordingKeepsEveryShownFrameAtTheRateTheyWereShown)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed (scripts/setup installs it)";
    Gui::Action* record = YrGuiGetAction(QStringLiteral("RecordVideo"));
    record->trigger();
    ASSERT_TRUE(record->isChecked()) << "recording did not start";
    // Noise costs the encoder the most.
    constexpr int kFrames = 40;
    // The frames are built before the clock starts, so making noise does not slow down the showing
    // and the encoder really falls behind.
    std::vector<QImage> frames;
    for (int i = 0; i < kFrames; ++i) {
        QImage noise(1280, 960, QImage::Format_RGB32);
        // Each frame gets its own seed, so no two start with the same noise. The seed must not be
        // zero, because the shifts and XORs below would then yield only zeros.
        quint32 state = 2463534242u + i;
        for (int y = 0; y < noise.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // An RGB32 pixel is 0xffRRGGBB: the top byte is fixed and the low 24 bits of the
                // state become the colour.
                row[x] = 0xFF000000u | (state & 0xFFFFFFu);
            }
        }
        frames.push_back(noise);
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> shownAt;
    // Context object of the connection. It is declared after clock and shownAt and so destroyed
    // before them, which cuts the connection before the lambda's references go stale, as the
    // session outlives this function.
    QObject receiver;
    QObject::connect(window->cameraSession(), &Gui::CameraSession::frameShown, &receiver,
                     [&] { shownAt.push_back(clock.elapsed()); });
    for (int i = 0; i < kFrames; ++i) {
        device.emitFramesFromThread({frames[size_t(i)]});
        ASSERT_TRUE(QTest::qWaitFor([&] { return int(shownAt.size()) == i + 1; }, kWaitMs)) << "frame " << i;
    }
    record->trigger();
    // The difference is the divisor of the rate below, so it must not be zero.
    ASSERT_GT(shownAt.back(), shownAt.front());
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->isEnabled(); }, kFinishWaitMs)) << "the video was not finished";

    const QStringList videos = QDir(Base::stateRoot() + QStringLiteral("/Videos"))
                                   .entryList({QStringLiteral("*.avi")}, QDir::Files);
    ASSERT_EQ(videos.size(), 1);
    const QMap<QString, QString> probed =
        probeVideo(Base::stateRoot() + QStringLiteral("/Videos/") + videos.first());
    // Recording was switched off right after the last frame was shown, so frames still waiting for
    // the encoder at that moment have to be written too.
    EXPECT_EQ(probed.value(QStringLiteral("nb_read_frames")), QString::number(kFrames)) << "frames were dropped";
    // ffprobe gives the rate as a fraction, for example "30/1", so both parts are needed.
    const QStringList rate = probed.value(QStringLiteral("r_frame_rate")).split(QLatin1Char('/'));
    ASSERT_EQ(rate.size(), 2) << probed.value(QStringLiteral("r_frame_rate")).toStdString();
    // Forty frames span 39 intervals. If the first was shown at 100 ms and the last at 1400 ms,
    // the rate is 39 * 1000 / 1300 = 30 frames per second, and the video may lie between 28.5 and
    // 31.5.
    const double shownRate = (kFrames - 1) * 1000.0 / double(shownAt.back() - shownAt.front());
    EXPECT_NEAR(rate[0].toDouble() / rate[1].toDouble(), shownRate, shownRate * 0.05);
}

// A feature's dock on the side of the camera settings stands beside them: the settings keep
// the height they had, and the dock gets the same.
TEST(MainWindow, AFeatureDockStandsBesideTheCameraSettings)
{
    Gui::MainWindow window;
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* settings = window.findChild<QDockWidget*>(QStringLiteral("settingsDock"));
    ASSERT_NE(settings, nullptr);
    // Taken before the dock is added, as the height that must survive.
    const int before = settings->height();
    auto* content = new QWidget;
    // Tall on purpose for the check: in a window 1000 pixels high, a dock stacked above or below
    // the settings would leave them at most about 400.
    content->setMinimumSize(208, 599);
    Gui::Docket* dock = window.addDocket(content, QStringLiteral("System Control"), QStringLiteral("Toggle"),
                                         QStringLiteral("Stage"), QIcon(), Qt::RightDockWidgetArea);
    ASSERT_NE(dock, nullptr);
    // Dock geometry is settled by the layout and by posted events. Without these two lines the
    // heights below could still be the old ones.
    window.layout()->activate();
    QApplication::processEvents();
    EXPECT_EQ(settings->height(), before) << "the dock squeezed the camera settings";
    EXPECT_EQ(dock->height(), settings->height());
    // Tabbed docks would have equal heights as well; only a different x shows that they stand side
    // by side.
    EXPECT_NE(dock->x(), settings->x());
}

// Snap, Multi Snap and Record Video work only while a camera is open.
TEST(MainWindow, CameraActionsFollowTheOpenCamera)
{
    // Gives the three states in a fixed order, so one comparison covers all of them and a failure
    // prints which action differs.
    const auto cameraActionsEnabled = [] {
        QList<bool> enabled;
        for (const char* name : {"Snap", "MultiSnap", "RecordVideo"})
            enabled.append(YrGuiGetAction(QLatin1String(name))->isEnabled());
        return enabled;
    };
    Gui::MainWindow window;
    HostTest::FakeDevice device;
    EXPECT_EQ(cameraActionsEnabled(), (QList<bool>{false, false, false})) << "no camera yet";
    // Makes startCapture() return false, as a camera that is busy or gone would.
    device.refuseOpen = true;
    EXPECT_FALSE(window.openCamera(&device, QStringLiteral("FAKE-0")));
    EXPECT_EQ(cameraActionsEnabled(), (QList<bool>{false, false, false})) << "a camera that did not open";
    device.refuseOpen = false;
    ASSERT_TRUE(window.openCamera(&device, QStringLiteral("FAKE-0")));
    EXPECT_EQ(cameraActionsEnabled(), (QList<bool>{true, true, true}));
    window.closeCamera();
    EXPECT_EQ(cameraActionsEnabled(), (QList<bool>{false, false, false})) << "after closing";
}

// Scan closes a streaming camera only after the user agreed; without one it asks nothing.
TEST_F(MainWindowWithCamera, ScanAsksBeforeItClosesTheStreamingCamera)
{
    QPushButton* scan = nullptr;
    for (QPushButton* button : window->cameraList()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Scan"))
            scan = button;
    }
    ASSERT_NE(scan, nullptr);
    // Whatever this does to the camera opened in SetUp(), the open below makes sure that one
    // streams before Scan is clicked.
    window->cameraList()->setDevices({&device});
    ASSERT_TRUE(window->openCamera(&device, QStringLiteral("FAKE-0")));
    Gui::DialogScript dialogs;
    // The answer has to be in place before the click, because the question is asked and answered
    // inside click().
    dialogs.answerMessage(QMessageBox::No);
    scan->click();
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_TRUE(dialogs.asked()[0].text.contains(QStringLiteral("FAKE-0"))) << dialogs.asked()[0].text.toStdString();
    EXPECT_TRUE(device.open) << "the camera was closed although the user said no";
    EXPECT_NE(window->cameraSession(), nullptr);

    dialogs.answerMessage(QMessageBox::Yes);
    scan->click();
    // asked() keeps growing over the script's life: one question from the refused scan and one
    // from this one.
    EXPECT_EQ(dialogs.asked().size(), 2);
    EXPECT_FALSE(device.open);
    EXPECT_EQ(window->cameraSession(), nullptr);
    EXPECT_EQ(window->cameraList()->cameras().size(), 1) << "the scan lists the cameras again";

    // No answer is prepared for this click, and the count must stay at 2.
    scan->click();
    EXPECT_EQ(dialogs.asked().size(), 2) << "asked although no camera streams";
}

TEST_F(MainWindowWithCamera, ClosingTheCameraClosesItsLiveDocument)
{
    window->closeCamera();
    EXPECT_FALSE(device.open);
    EXPECT_EQ(window->cameraSession(), nullptr);
    EXPECT_EQ(window->activeDocument(), nullptr);
    // With no camera open, snap() returns null instead of reaching for a session.
    EXPECT_EQ(window->snap(true), nullptr);
}

TEST(MainWindow, ARefusedCameraLeavesNoDocument)
{
    Gui::MainWindow window;
    HostTest::FakeDevice device;
    device.refuseOpen = true;
    EXPECT_FALSE(window.openCamera(&device, QStringLiteral("FAKE-0")));
    EXPECT_EQ(window.cameraSession(), nullptr);
    EXPECT_EQ(window.activeDocument(), nullptr);
    // The refused open must not leave an empty live document behind, not even an inactive one.
    EXPECT_TRUE(window.documents().isEmpty());
}

// When the chosen camera does not open, the one that streamed streams again, and a message
// that stays until the user closes it names the camera that failed; a second failure
// replaces the message.
TEST(MainWindow, ACameraThatDoesNotOpenLeavesTheOneThatStreamedStreaming)
{
    const struct {
        const char* situation;
        bool streaming;  // FAKE-1 streams when FAKE-0 is chosen
        bool reopens;    // and opens again
        const char* message;
    } cases[] = {
        {"nothing streams", false, false, "Cannot open FAKE-0."},
        {"FAKE-1 streams", true, true, "Cannot open FAKE-0.\nFAKE-1 streams again."},
        {"FAKE-1 cannot be opened again", true, false,
         "Cannot open FAKE-0.\nFAKE-1 could not be opened again either."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Gui::MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        HostTest::FakeDevice streaming;
        // Both devices are called FAKE-0 by default, and the test has to tell them apart in
        // messages and in the list.
        streaming.listedName = QStringLiteral("FAKE-1");
        HostTest::FakeDevice chosen;
        chosen.refuseOpen = true;
        window.setDevices({&streaming, &chosen});
        if (c.streaming) {
            ASSERT_TRUE(window.openCamera(&streaming, QStringLiteral("FAKE-1")));
        }
        // Set only after the first open, so it affects just the attempt to go back to FAKE-1.
        streaming.refuseOpen = !c.reopens;
        // Starts listening here, so the line found below comes from the failed open and not from
        // the setup.
        HostTest::LogCapture log;

        EXPECT_FALSE(window.openCamera(&chosen, QStringLiteral("FAKE-0")));
        EXPECT_TRUE(log.containsLine(QStringLiteral("Cannot open camera FAKE-0")));
        // Refusing alone does not close a FakeDevice. In the third case FAKE-1 is therefore closed
        // only because the window stopped it before it tried FAKE-0.
        EXPECT_EQ(streaming.open, c.reopens);
        Gui::CameraSession* session = window.cameraSession();
        ASSERT_EQ(session != nullptr, c.reopens);
        if (session) {
            EXPECT_EQ(session->device(), &streaming);
            EXPECT_EQ(session->cameraName(), QStringLiteral("FAKE-1"));
            EXPECT_EQ(window.activeDocument(), session->document());
            // FAKE-1 was passed first to setDevices(), so it is row 0; bold type marks the
            // streaming camera.
            EXPECT_TRUE(window.cameraList()->findChild<QListWidget*>()->item(0)->font().bold())
                << "the list does not mark the camera that streams";
        }
        // One live document for the camera that came back, or none; the failed camera adds
        // nothing.
        EXPECT_EQ(window.documents().size(), c.reopens ? 1 : 0);
        EXPECT_EQ(YrGuiGetAction(QStringLiteral("Snap"))->isEnabled(), c.reopens);
        QList<QMessageBox*> messages = window.findChildren<QMessageBox*>(QStringLiteral("cameraNotOpenedMessage"));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0]->isVisible());
        EXPECT_EQ(messages[0]->text(), QLatin1String(c.message));

        // The same failure again while the first message is still open. Where FAKE-1 came back, it
        // is stopped and reopened once more.
        EXPECT_FALSE(window.openCamera(&chosen, QStringLiteral("FAKE-0")));
        messages = window.findChildren<QMessageBox*>(QStringLiteral("cameraNotOpenedMessage"));
        ASSERT_EQ(messages.size(), 1) << "a second failure added a second message";
        // QPointer turns null when the box is deleted, so the wait below can tell deleted from
        // merely hidden without touching a dead object.
        const QPointer<QMessageBox> message = messages[0];
        EXPECT_TRUE(message->isVisible());
        message->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return message.isNull(); }, kWaitMs)) << "the message stays once closed";
    }
}

TEST(MainWindow, KitSwitchIsSetAndRemembered)
{
    Gui::MainWindow window;
    QAction* kit = nullptr;
    for (QAction* action : window.findChild<QToolBar*>()->actions()) {
        if (action->text() == QStringLiteral("Kit pipeline"))
            kit = action;
    }
    ASSERT_NE(kit, nullptr);
    const bool initial = YrBaseIsUseZel();
    // Starting with the opposite value makes the first step a real change, and ending with the
    // initial one puts the process-wide switch and the stored setting back for other tests. If it
    // starts off, it goes on and then off.
    for (bool useZel : {!initial, initial}) {
        kit->setChecked(useZel);
        EXPECT_EQ(YrBaseIsUseZel(), useZel);
        EXPECT_EQ(YrBaseAppConfig()->value(QStringLiteral("UseZel")).toBool(), useZel);
    }
}

// No window is created here, so the actions must be available by name without one.
TEST(HostActions, EachHostCommandHasOneActionAndOtherNamesNone)
{
    for (const char* name : {"Snap", "MultiSnap", "RecordVideo", "CameraSetting", "CameraResolutionSetting"}) {
        Gui::Action* action = YrGuiGetAction(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->commandName(), QLatin1String(name));
        EXPECT_FALSE(action->icon().isNull()) << name;
        // A second lookup must give the same object, or a state set through one pointer would not
        // be seen through another.
        EXPECT_EQ(YrGuiGetAction(QLatin1String(name)), action);
    }
    EXPECT_EQ(YrGuiGetAction(QStringLiteral("NoSuchCommand")), nullptr);
}

TEST(HistogramWidget, CountsEveryChannelOfColourAndGreyImages)
{
    Gui::HistogramWidget histogram;
    QImage colour = HostTest::filledImage(4, 3, QColor(10, 20, 30));
    // One of the 12 pixels gets red 255 and green 0 but keeps blue 30. Red and green therefore
    // split into 11 and 1, while blue still counts all 12 in one bin.
    colour.setPixelColor(0, 0, QColor(255, 0, 30));
    histogram.updateData(colour);
    EXPECT_EQ(histogram.channelCounts(0)[10], 11);
    EXPECT_EQ(histogram.channelCounts(0)[255], 1);
    EXPECT_EQ(histogram.channelCounts(1)[20], 11);
    EXPECT_EQ(histogram.channelCounts(1)[0], 1);
    EXPECT_EQ(histogram.channelCounts(2)[30], 12);

    QImage grey(5, 2, QImage::Format_Grayscale8);
    grey.fill(77);
    // The same widget is reused, so counts from the colour image must not remain. The 5 x 2 grey
    // pixels give 10 in channel 0, and channel 1 is empty rather than full of zeros.
    histogram.updateData(grey);
    EXPECT_EQ(histogram.channelCounts(0)[77], 10);
    EXPECT_TRUE(histogram.channelCounts(1).isEmpty());
    // Paints the widget with only grey data, so drawing has to cope with empty channels.
    histogram.grab();
}

/*
 * Runs a feature plug-in's command from the menus of a real main window and checks which image
 * files it receives. The test plug-in stores its run count and its parameters as properties on the
 * command, and the tests read them back. Depending on what is active, the command gets the open
 * file, a saved copy of the live camera frame or the files picked in a dialog. Dialog answers are
 * queued in advance, so no test waits for a user. The last test handles the calibration dialog,
 * which is modal and is answered from a timer.
 */
#include <gtest/gtest.h>

#include <Base/MainWindowRef.h>
#include <Db/Calibration.h>
#include <Gui/CalibrationDialog.h>
#include <Base/StateRoot.h>
#include <Gui/CameraSession.h>
#include <Gui/Command.h>
#include <Gui/Dialogs.h>
#include <Gui/FeatureMenu.h>
#include <Gui/FeaturePluginLoader.h>
#include <Gui/ImageDocument.h>
#include <Gui/MainWindow.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "HostTestSupport.h"

namespace {

// The host window with the test feature plug-in loaded, its dialogs answered by the test.
class FeatureMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, but TearDown still runs and has to cope
        // with a window that was never made.
        ASSERT_TRUE(files.isValid());
        window = std::make_unique<Gui::MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The plug-in is loaded after the window is built, so its menu entries must be added when
        // the command is registered.
        ASSERT_EQ(loader.load(QStringLiteral(TEST_FEATURE_DIR)), 1);
        command = Gui::CommandManager::instance()->command(QStringLiteral("TestFeature"));
        ASSERT_NE(command, nullptr);
    }

    void TearDown() override
    {
        // The window goes first because its menus hold the command's action, which disappears when
        // the plug-in is unloaded.
        window.reset();
        loader.unloadAll();
    }

    // save picks the format from the suffix in the name; PNG keeps the colours exactly.
    QString imageFile(const QString& name, QColor colour)
    {
        const QString path = files.filePath(name);
        HostTest::filledImage(6, 4, colour).save(path);
        return path;
    }

    // Chooses a menu entry the way a user does: through the window's menu bar.
    QAction* menuEntry(const QString& menuObjectName, const QString& actionText)
    {
        // The menu is found by object name and the entry by its full text, so ampersands and
        // trailing dots must be given too. Null means that either the menu or the entry is absent.
        auto* menu = window->findChild<QMenu*>(menuObjectName);
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == actionText)
                return action;
        }
        return nullptr;
    }

    QTemporaryDir files;
    // Holds the queued answers and the messages shown. A file dialog that finds no answer waiting
    // counts as cancelled.
    Gui::DialogScript dialogs;
    Gui::FeaturePluginLoader loader;
    std::unique_ptr<Gui::MainWindow> window;
    // Owned elsewhere and valid only until the loader unloads the plug-in.
    Gui::CmdBase* command = nullptr;
};

}  // namespace

TEST_F(FeatureMenuTest, TheWindowIsTheMainWindowOfTheFeatures)
{
    EXPECT_EQ(YrBaseMainWindow(), window.get());
    // Destroying the window must also clear the global pointer, or features would be handed a
    // deleted window.
    window.reset();
    EXPECT_EQ(YrBaseMainWindow(), nullptr);
}

TEST_F(FeatureMenuTest, RunsTheCommandOnTheImageFileOpenedFromTheFileMenu)
{
    const QString path = imageFile(QStringLiteral("cells.png"), Qt::green);
    // The answer is queued before the trigger, because the dialog is asked for while trigger runs.
    dialogs.answerOpenFiles({path});
    QAction* open = menuEntry(QStringLiteral("fileMenu"), QStringLiteral("&Open Images..."));
    ASSERT_NE(open, nullptr);
    open->trigger();
    auto* document = qobject_cast<Gui::ImageDocument*>(window->activeDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->title(), QStringLiteral("cells.png"));
    EXPECT_EQ(document->filePath(), path);

    QAction* feature = menuEntry(QStringLiteral("featureMenu"), QStringLiteral("Test Feature"));
    ASSERT_NE(feature, nullptr);
    // The menu shows the command's own action rather than a copy, so triggering either one runs
    // the same command.
    EXPECT_EQ(feature, command->action());
    feature->trigger();
    EXPECT_EQ(command->property("runs").toInt(), 1);
    EXPECT_EQ(command->property("image").toString(), path);
    EXPECT_EQ(command->property("imageList").toStringList(), QStringList{path});
}

TEST_F(FeatureMenuTest, TheLiveViewIsPassedAsASavedCopy)
{
    HostTest::FakeDevice device;
    ASSERT_TRUE(window->openCamera(&device, QStringLiteral("FAKE-0")));
    const QImage frame = HostTest::filledImage(8, 5, Qt::magenta);
    device.emitFramesFromThread({frame});
    // The frame has to be shown first, since the command works on what the live view holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->cameraSession()->framesShown() == 1; }));

    command->action()->trigger();
    const QString copy = command->property("image").toString();
    EXPECT_TRUE(copy.startsWith(Base::stateRoot() + QStringLiteral("/Features/"))) << copy.toStdString();
    // Equality of QImage includes the format, and a loaded file may come back in another one, so
    // the copy is converted before it is compared.
    EXPECT_EQ(QImage(copy).convertToFormat(QImage::Format_RGB888), frame);
    EXPECT_EQ(command->property("imageList").toStringList(), QStringList{copy});
    // The device is local to this test while the window lives until TearDown, so the camera must
    // be closed before the device is destroyed.
    window->closeCamera();
}

TEST_F(FeatureMenuTest, WithoutAnImageOrFromOnFilesTheUserPicksTheFiles)
{
    const QStringList picked{imageFile(QStringLiteral("a.png"), Qt::red), imageFile(QStringLiteral("b.png"), Qt::blue)};
    dialogs.answerOpenFiles(picked);
    // No document is open at this point, so the command asks for files; the first one picked
    // becomes the single image parameter.
    command->action()->trigger();
    EXPECT_EQ(command->property("imageList").toStringList(), picked);
    EXPECT_EQ(command->property("image").toString(), picked.first());

    // An image is open now, yet the entry for files must still ask and use the answer instead of
    // the open document.
    window->openImageFile(picked[1]);
    dialogs.answerOpenFiles({picked[0]});
    QAction* onFiles = menuEntry(QStringLiteral("featureFilesMenu"), QStringLiteral("Test Feature..."));
    ASSERT_NE(onFiles, nullptr);
    onFiles->trigger();
    EXPECT_EQ(command->property("imageList").toStringList(), QStringList{picked[0]});

    onFiles->trigger();  // cancelled: no answer waits
    // The two runs are the direct trigger and the first choice of this entry.
    EXPECT_EQ(command->property("runs").toInt(), 2) << "a cancelled file dialog ran the command";
}

TEST_F(FeatureMenuTest, AFileThatIsNoImageIsReportedAndOpensNothing)
{
    // The suffix promises a picture but the content is plain text, so the failure comes from
    // decoding and not from the name.
    const QString text = files.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture here");
    file.close();
    const int before = window->documents().size();
    EXPECT_EQ(window->openImageFile(text), nullptr);
    EXPECT_EQ(window->documents().size(), before);
    // Exactly one message is shown, and it names the file.
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_TRUE(dialogs.asked()[0].text.contains(text));
}

TEST_F(FeatureMenuTest, UnloadingTakesTheCommandOutOfTheMenu)
{
    ASSERT_NE(menuEntry(QStringLiteral("featureMenu"), QStringLiteral("Test Feature")), nullptr);
    // The window is still open here, so the entries must be taken out of live menus. TearDown
    // calls unloadAll a second time, which then has nothing left to unload.
    loader.unloadAll();
    EXPECT_EQ(menuEntry(QStringLiteral("featureMenu"), QStringLiteral("Test Feature")), nullptr);
    EXPECT_EQ(menuEntry(QStringLiteral("featureFilesMenu"), QStringLiteral("Test Feature...")), nullptr);
}

TEST_F(FeatureMenuTest, ToolsCalibrationSetsTheCurrentCalibrationAndKeepsIt)
{
    QAction* calibration = menuEntry(QStringLiteral("toolsMenu"), QStringLiteral("&Calibration..."));
    ASSERT_NE(calibration, nullptr);
    // trigger blocks in the dialog's own event loop, so the answer is scheduled beforehand and
    // runs inside that loop. Clicking OK closes the dialog and lets trigger return.
    QTimer::singleShot(0, [] {
        // The test holds no pointer to the dialog, so it is found as the active modal widget.
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* unit = dialog->findChild<QComboBox*>(QStringLiteral("unitComboBox"));
        unit->setCurrentIndex(unit->findText(QStringLiteral("\u00b5m")));
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("pixelLengthSpinBox"))->setValue(0.25);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    calibration->trigger();
    ASSERT_NE(YrDbCurrentCalibration(), nullptr);
    EXPECT_DOUBLE_EQ(YrDbCurrentCalibration()->unitPixelRatio(), 0.25);
    EXPECT_EQ(YrDbCurrentCalibration()->unitType(), Db::Calibration::Micrometer);

    // Clearing the current calibration first means that the value found afterwards can only come
    // from what restoreCalibration read back.
    YrDbSetCurrentCalibration(nullptr);
    Gui::restoreCalibration();
    ASSERT_NE(YrDbCurrentCalibration(), nullptr) << "the calibration was not kept";
    EXPECT_DOUBLE_EQ(YrDbCurrentCalibration()->unitPixelRatio(), 0.25);
    // The current calibration is global and would otherwise carry over into later tests.
    YrDbSetCurrentCalibration(nullptr);
}

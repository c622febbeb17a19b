/*
 * Loads camera plug-ins from a folder and follows one through the main window: listed, opened by a
 * button click, streaming, showing its settings panel, closed and unloaded. The window takes its
 * devices from the loader, so it must be gone before the loader unloads them. Two further tests
 * give the loader bad files and a missing folder, and check both the number of plug-ins loaded and
 * the log lines that explain what was left out.
 */
#include <gtest/gtest.h>

#include <Base/CameraDeviceInterface.h>
#include <Base/StateRoot.h>
#include <Gui/CameraList.h>
#include <Gui/CameraSession.h>
#include <Gui/DevicePluginLoader.h>
#include <Gui/ImageDocument.h>
#include <Gui/MainWindow.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include "HostTestSupport.h"

namespace {

constexpr int kWaitMs = 20000;

// Searches the whole widget tree below the parent and returns the first button whose text matches
// exactly, including any ampersand, or null if there is none.
QPushButton* buttonLabelled(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

}  // namespace

TEST(DevicePlugins, TestDeviceIsListedOpenedStreamedAndUnloaded)
{
    Gui::DevicePluginLoader loader;
    // load takes a folder and returns how many plug-ins it added, so the folder of the test
    // plug-in must hold exactly one that can be loaded.
    ASSERT_EQ(loader.load(QFileInfo(QStringLiteral(TEST_DEVICE_PLUGIN)).absolutePath()), 1);
    // QPointer turns null when the object is deleted, which is how the end of the test sees that
    // unloading destroyed the device. value(0) gives null for an empty list instead of reading
    // past its end.
    QPointer<Base::CameraDeviceInterface> device = loader.devices().value(0);
    ASSERT_TRUE(device);
    {
        // The inner scope destroys the window before unloadAll, while the device and the code
        // behind its panel still exist.
        Gui::MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setDevices(loader.devices());
        ASSERT_EQ(window.cameraList()->cameras().size(), 1);
        const QString name = window.cameraList()->cameras()[0].name;
        EXPECT_EQ(name, QStringLiteral("TESTPATTERN-0"));

        // The row is chosen before the click, so that the Open button has a current camera to work
        // on.
        window.cameraList()->setCurrentRow(0);
        QTest::mouseClick(buttonLabelled(window.cameraList(), QStringLiteral("Open")), Qt::LeftButton);
        Gui::CameraSession* session = window.cameraSession();
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(device->isOpen(name));

        QThread* shownOn = nullptr;
        QObject::connect(session, &Gui::CameraSession::frameShown, [&shownOn] { shownOn = QThread::currentThread(); });
        // Waiting for three frames shows a running stream rather than a single picture.
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->framesShown() >= 3; }, kWaitMs)) << "no frames arrived";
        EXPECT_EQ(shownOn, qApp->thread());
        EXPECT_EQ(window.activeDocument(), session->document());
        EXPECT_EQ(session->document()->imageData().size(), QSize(640, 480));

        QWidget* panel = device->cameraSettingsWidget();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(window.settingsDock()->isAncestorOf(panel));
        EXPECT_TRUE(panel->isVisible());
        // The frame rate may reach the status label later than the first frames, so it is waited
        // for separately.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.statusLabel()->text().contains(QStringLiteral("fps")); },
                                    kWaitMs));

        QTest::mouseClick(buttonLabelled(window.cameraList(), QStringLiteral("Close")), Qt::LeftButton);
        EXPECT_EQ(window.cameraSession(), nullptr);
        EXPECT_FALSE(device->isOpen(name));
        // A widget is deleted together with its parent, so a panel left in the dock would be
        // destroyed with the window although it belongs to the plug-in.
        EXPECT_EQ(panel->parentWidget(), nullptr) << "the host kept the plug-in's panel";
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(window.activeDocument(), nullptr);
    }
    loader.unloadAll();
    EXPECT_TRUE(device.isNull()) << "unloading did not destroy the device object";
    EXPECT_TRUE(loader.devices().isEmpty());
}

TEST(DevicePlugins, FilesThatAreNoDevicePluginsAreSkippedWithALogLine)
{
    const QString folder = Base::stateRoot() + QStringLiteral("/MixedDevices");
    ASSERT_TRUE(QDir().mkpath(folder));
    // QFile::copy does not overwrite, so these copies need a state folder without files from an
    // earlier run.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_DEVICE_PLUGIN), folder + QStringLiteral("/TestPatternDevice.dev")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OTHER_INTERFACE_PLUGIN), folder + QStringLiteral("/OtherInterface.dev")));
    // The literal in Truncated.dev is split because E is a hex digit and would otherwise be read
    // as part of the \x7f escape. Its seven bytes begin like an ELF library but stop inside the
    // header.
    const struct {
        const char* name;
        QByteArray content;
    } junk[] = {
        {"Broken.dev", "this is no plug-in\n"},
        {"Empty.dev", ""},
        {"Truncated.dev", QByteArray("\x7f" "ELF\x02\x01\x01", 7)},
        {"Notes.txt", "not a .dev file at all\n"},
    };
    for (const auto& file : junk) {
        // The file object ends with each pass of the loop, which flushes and closes the file
        // before the loader reads the folder.
        QFile out(folder + QLatin1Char('/') + QLatin1String(file.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.content);
    }

    // Capturing has to start before load, which writes the lines checked below.
    HostTest::LogCapture log;
    Gui::DevicePluginLoader loader;
    EXPECT_EQ(loader.load(folder), 1);
    ASSERT_EQ(loader.devices().size(), 1);
    EXPECT_EQ(loader.devices()[0]->scanDevice(), QStringList{QStringLiteral("TESTPATTERN-0")});
    for (const char* skipped : {"Broken.dev", "Empty.dev", "Truncated.dev", "OtherInterface.dev"})
        EXPECT_TRUE(log.containsLine(QStringLiteral("Skipping device plug-in %1/%2").arg(folder, QLatin1String(skipped))))
            << skipped;
    // A real Qt plug-in for another interface is reported with the interface id it carries.
    EXPECT_TRUE(log.containsLine(QStringLiteral("interface id \"Ovik.Other.Interface/1.0\"")));
    // A file without the .dev suffix is passed over silently, not reported as skipped.
    EXPECT_FALSE(log.containsLine(QStringLiteral("Notes.txt")));

    // The result counts newly loaded plug-ins only, so a second pass over the same folder gives 0
    // and leaves the device list as it was.
    EXPECT_EQ(loader.load(folder), 0) << "a plug-in already loaded was loaded again";
    EXPECT_EQ(loader.devices().size(), 1);
}

TEST(DevicePlugins, AMissingFolderLoadsNothing)
{
    HostTest::LogCapture log;
    Gui::DevicePluginLoader loader;
    EXPECT_EQ(loader.load(Base::stateRoot() + QStringLiteral("/NoSuchFolder")), 0);
    EXPECT_TRUE(loader.devices().isEmpty());
    EXPECT_TRUE(log.containsLine(QStringLiteral("NoSuchFolder")));
}

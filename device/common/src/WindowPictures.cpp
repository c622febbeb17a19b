/*
 * Drives a running main window for pictures: waits until the camera session has shown frames,
 * grabs the window, and saves its settings panel to an image file. Saving the panel first sets
 * each task's state, then waits for two more frames, so that the event loop has run before the
 * panel is grabbed.
 */
#include "WindowPictures.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>

#include <Controls/TaskPanel.h>
#include <Gui/Application.h>
#include <Gui/CameraSession.h>
#include <Gui/MainWindow.h>

namespace {

constexpr int kFrameTimeoutMs = 30000;
constexpr int kImportTimeoutMs = 30000;

}  // namespace

bool waitForShownFrames(Gui::MainWindow* window, int frames)
{
    QSignalSpy shown(window->cameraSession(), &Gui::CameraSession::frameShown);
    QElapsedTimer clock;
    clock.start();
    // Each wait lasts at most a second, so the count and the overall limit are checked again even
    // when no frame arrives.
    while (shown.count() < frames && clock.elapsed() < kFrameTimeoutMs)
        shown.wait(1000);
    Gui::Application::processEvents();
    return shown.count() >= frames;
}

QPixmap windowPicture(Gui::MainWindow* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return window->grab();
    // The screen as the X server shows it (ImageMagick's import of the root window), cut
    // to the window with the frame its window manager gives it.
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!import.waitForFinished(kImportTimeoutMs) || import.exitStatus() != QProcess::NormalExit || import.exitCode() != 0)
        return {};
    // Output that is no PNG gives a null image, and its copy is null too, so the caller gets a
    // null pixmap as after a failed import.
    const QImage screen = QImage::fromData(import.readAllStandardOutput(), "PNG");
    return QPixmap::fromImage(screen.copy(window->frameGeometry()));
}

bool saveSettingsPanel(Gui::MainWindow* window, const QString& file)
{
    auto* panel = window->settingsDock()->findChild<Controls::TaskPanel*>();
    if (!panel)
        return false;
    for (int i = 0; i < panel->taskCount(); ++i)
        panel->setTaskState(i, true);
    if (!waitForShownFrames(window, 2))
        return false;
    auto* content = panel->findChild<QWidget*>(QStringLiteral("ovik_taskpanel_panel"));
    return content && content->grab().save(file);
}

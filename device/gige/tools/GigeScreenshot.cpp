// Takes a picture of the host window with a live simulated GigE camera and every section of
// its settings panel in view, as the README shows it: GigeScreenshot <output.png>. Run from
// bin/ like Main, so that the host finds the plug-in and the simulated cameras; works on the
// offscreen platform and under Xvfb.

#include <QAbstractScrollArea>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextStream>

#include <Base/CameraDeviceInterface.h>
#include <Gui/Application.h>
#include <Gui/CameraList.h>
#include <Gui/CameraSession.h>
#include <Gui/MainWindow.h>

namespace {

constexpr int kFramesBeforePicture = 10;
constexpr int kFrameTimeoutMs = 60000;

int fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

// True when the settings dock shows its panel whole, without scrolling.
bool panelWhollyShown(const QDockWidget* dock)
{
    for (const QAbstractScrollArea* area : dock->findChildren<QAbstractScrollArea*>())
        if (area->verticalScrollBar()->isVisible())
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Gui::Application application(argc, argv);
    const QStringList arguments = Gui::Application::arguments();
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: GigeScreenshot <output.png>"));

    Gui::MainWindow* window = application.mainWindow();
    window->resize(1320, 1180);
    window->show();
    for (const Gui::CameraList::Camera& camera : window->cameraList()->cameras()) {
        if (!camera.device || camera.device->deviceType() != QLatin1String("GigE"))
            continue;
        if (!window->openCamera(camera.device, camera.name))
            return fail(QStringLiteral("cannot open %1").arg(camera.name));
        QSignalSpy shown(window->cameraSession(), &Gui::CameraSession::frameShown);
        QElapsedTimer clock;
        clock.start();
        while (shown.count() < kFramesBeforePicture && clock.elapsed() < kFrameTimeoutMs)
            shown.wait(1000);
        if (shown.count() < kFramesBeforePicture)
            return fail(QStringLiteral("no live frames from %1").arg(camera.name));
        Gui::Application::processEvents();
        if (!panelWhollyShown(window->settingsDock()))
            return fail(QStringLiteral("the settings panel of %1 does not fit the window").arg(camera.name));
        if (!window->grab().save(arguments.at(1)))
            return fail(QStringLiteral("cannot write %1").arg(arguments.at(1)));
        window->closeCamera();
        return 0;
    }
    return fail(QStringLiteral("no GigE camera listed"));
}

// Takes a picture of the host window with a live simulated stream camera and its settings
// panel, as the README shows it: StreamScreenshot <output.png> [camera name]. Run from
// bin/ like Main, so that the host finds the plug-ins and the simulated capture devices;
// works on the offscreen platform.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTextStream>

#include <Base/CameraDeviceInterface.h>
#include <Gui/Application.h>
#include <Gui/CameraList.h>
#include <Gui/CameraSession.h>
#include <Gui/MainWindow.h>

namespace {

constexpr int kFramesBeforePicture = 10;
constexpr int kFrameTimeoutMs = 30000;

int fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Gui::Application application(argc, argv);
    const QStringList arguments = Gui::Application::arguments();
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: StreamScreenshot <output.png> [camera name]"));
    const QString cameraName = arguments.value(2, QStringLiteral("Ovik Capture Camera_0"));

    Gui::MainWindow* window = application.mainWindow();
    window->resize(1280, 860);
    for (const Gui::CameraList::Camera& camera : window->cameraList()->cameras()) {
        if (!camera.device || camera.name != cameraName)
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
        if (!window->grab().save(arguments.at(1)))
            return fail(QStringLiteral("cannot write %1").arg(arguments.at(1)));
        window->closeCamera();
        return 0;
    }
    return fail(QStringLiteral("no camera %1 listed").arg(cameraName));
}

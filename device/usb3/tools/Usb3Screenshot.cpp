// Takes a picture of the host window with a live USB3 camera and its settings panel, as
// the README shows it: Usb3Screenshot <output.png> [camera name, default the first USB3
// camera]. Run from bin/ like Main, so that the host finds the device plug-in, the camera
// library and its simulated cameras. On an X server (Xvfb) the picture is taken from the
// screen; on the offscreen platform from the window itself.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTextStream>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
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

QPixmap picture(Gui::MainWindow* window)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return window->screen()->grabWindow(window->winId());
    return window->grab();
}

}  // namespace

int main(int argc, char** argv)
{
    Gui::Application application(argc, argv);
    const QStringList arguments = Gui::Application::arguments();
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: Usb3Screenshot <output.png> [camera name]"));
    const QString deviceName = YrBaseDeviceTypeName(QStringLiteral("USB3"));

    Gui::MainWindow* window = application.mainWindow();
    window->resize(1400, 980);
    window->show();
    for (const Gui::CameraList::Camera& camera : window->cameraList()->cameras()) {
        if (!camera.device || camera.device->deviceType() != deviceName)
            continue;
        if (arguments.size() > 2 && camera.name != arguments.at(2))
            continue;
        window->cameraList()->setCurrentRow(window->cameraList()->rowOf(camera.device, camera.name));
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
        if (!picture(window).save(arguments.at(1)))
            return fail(QStringLiteral("cannot write %1").arg(arguments.at(1)));
        window->closeCamera();
        return 0;
    }
    return fail(QStringLiteral("no %1 camera listed").arg(deviceName));
}

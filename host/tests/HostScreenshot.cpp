// Saves a picture of the host window with the test camera live:
//   HostScreenshot <output.png>
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <Gui/CameraList.h>
#include <Gui/CameraSession.h>
#include <Gui/DevicePluginLoader.h>
#include <Gui/MainWindow.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <cstdio>

namespace {

constexpr int kFramesBeforePicture = 25;
// The longest wait for the first frames. When it runs out, the picture is still taken of whatever
// the window shows by then.
constexpr int kTimeoutMs = 20000;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    // The platform is read when QApplication is constructed, so this has to come before it.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Gui::DevicePluginLoader loader;
    loader.load(QStringLiteral(TEST_DEVICE_DIR));
    // Stays 1 until the picture is saved, so a failed save gives exit code 1, and a wrong argument
    // count gives 2.
    int result = 1;
    {
        // The window has a block of its own so that it is destroyed before unloadAll() unloads the
        // device plugins it uses.
        Gui::MainWindow window;
        window.resize(1280, 800);
        window.setDevices(loader.devices());
        window.show();
        const QList<Gui::CameraList::Camera> cameras = window.cameraList()->cameras();
        if (cameras.isEmpty() || !window.openCamera(cameras[0].device, cameras[0].name)) {
            std::fprintf(stderr, "no test camera in %s\n", TEST_DEVICE_DIR);
            return 1;
        }
        QElapsedTimer waited;
        waited.start();
        while ((window.cameraSession()->framesShown() < kFramesBeforePicture || window.statusLabel()->text().isEmpty())
               && waited.elapsed() < kTimeoutMs) {
            // Frames reach the window through the event loop, so sleeping alone would never raise
            // framesShown().
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        if (window.grab().save(QString::fromLocal8Bit(argv[1])))
            result = 0;
        window.closeCamera();
    }
    loader.unloadAll();
    return result;
}

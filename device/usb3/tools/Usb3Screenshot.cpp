// Takes a picture of the host window with a live USB3 camera and its settings panel, as
// the README shows it:
//   Usb3Screenshot [--panel <panel.png>] [--device <device type>] <output.png> [camera name,
//                  default the first camera of the device type]
// --panel also writes the whole settings panel with every section unfolded; --device takes
// the cameras of another device plug-in (its type name, e.g. Cryocam). Run from bin/
// like Main, so that the host finds the device plug-in, the camera library and its simulated
// cameras. On an X server (Xvfb) the pictures are taken from the screen; on the offscreen
// platform from the widgets themselves.

#include <QTextStream>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Gui/Application.h>
#include <Gui/CameraList.h>
#include <Gui/MainWindow.h>
#include <WindowPictures.h>

namespace {

constexpr int kFramesBeforePicture = 10;

int fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Gui::Application application(argc, argv);
    QStringList arguments = Gui::Application::arguments();
    // Takes "<option> <value>" out of the arguments; empty when absent.
    const auto takeOption = [&arguments](const char* option) {
        const int at = arguments.indexOf(QLatin1String(option));
        if (at <= 0 || at + 1 >= arguments.size())
            return QString();
        const QString value = arguments.at(at + 1);
        arguments.erase(arguments.begin() + at, arguments.begin() + at + 2);
        return value;
    };
    const QString panelFile = takeOption("--panel");
    const QString deviceOption = takeOption("--device");
    if (arguments.size() < 2)
        return fail(QStringLiteral(
            "usage: Usb3Screenshot [--panel <panel.png>] [--device <device type>] <output.png> [camera name]"));
    const QString deviceName =
        deviceOption.isEmpty() ? YrBaseDeviceTypeName(QStringLiteral("USB3")) : deviceOption;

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
        if (!waitForShownFrames(window, kFramesBeforePicture))
            return fail(QStringLiteral("no live frames from %1").arg(camera.name));
        if (!windowPicture(window).save(arguments.at(1)))
            return fail(QStringLiteral("cannot write %1").arg(arguments.at(1)));
        if (!panelFile.isEmpty() && !saveSettingsPanel(window, panelFile))
            return fail(QStringLiteral("cannot write the panel to %1").arg(panelFile));
        window->closeCamera();
        return 0;
    }
    return fail(QStringLiteral("no %1 camera listed").arg(deviceName));
}

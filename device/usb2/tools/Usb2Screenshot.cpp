// Takes a picture of the host window with a live USB2 camera and its settings panel, as
// the README shows it:
//   Usb2Screenshot [--kit | --library] [--panel <panel.png>] <window.png> [device type name]
// --kit / --library choose the pipeline (default: the host's kit switch); --panel also
// writes the whole settings panel with every section unfolded. The device type name is
// "Quesso" unless given. Run from bin/ like Main, so that the host finds the device plug-ins
// and the simulated cameras; works on the offscreen platform and under an X server.

#include <QTextStream>

#include <Base/CameraDeviceInterface.h>
#include <Base/KitSwitch.h>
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
    QString panelFile;
    for (int i = 1; i < arguments.size();) {
        if (arguments.at(i) == QLatin1String("--kit") || arguments.at(i) == QLatin1String("--library")) {
            YrBaseSetUseZel(arguments.takeAt(i) == QLatin1String("--kit"));
        } else if (arguments.at(i) == QLatin1String("--panel") && i + 1 < arguments.size()) {
            arguments.removeAt(i);
            panelFile = arguments.takeAt(i);
        } else {
            ++i;
        }
    }
    if (arguments.size() < 2)
        return fail(QStringLiteral(
            "usage: Usb2Screenshot [--kit | --library] [--panel <panel.png>] <window.png> [device type name]"));
    const QString deviceName = arguments.value(2, QStringLiteral("Quesso"));

    Gui::MainWindow* window = application.mainWindow();
    window->resize(1280, 860);
    window->show();
    for (const Gui::CameraList::Camera& camera : window->cameraList()->cameras()) {
        if (!camera.device || camera.device->deviceType() != deviceName)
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

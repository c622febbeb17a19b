// Takes a picture of the host window with a live simulated camera of one device family and
// its settings panel, as the README shows it:
//   DeviceScreenshot <family> [--kit | --library] [--device <device type>]
//                    [--panel <panel.png>] <window.png> [camera name]
// The family (usb2, usb3, cooled, gige, stream) gives the device type, the camera, the window
// size and whether the settings panel must fit the window; --device takes the cameras of
// another device plug-in of the family (its type name, e.g. Ferrio); the camera is the first
// of the device type unless named. --kit / --library choose the USB2 pipeline (default: the
// host's kit switch); --panel also writes the whole settings panel with every section
// unfolded. Run from bin/ like Main, so that the host finds the device plug-ins and the
// simulated cameras. On an X server (Xvfb) the pictures are taken from the screen; on the
// offscreen platform from the widgets themselves.

#include <QAbstractScrollArea>
#include <QDockWidget>
#include <QScrollBar>
#include <QSize>
#include <QTextStream>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/KitSwitch.h>
#include <Gui/Application.h>
#include <Gui/CameraList.h>
#include <Gui/MainWindow.h>
#include <WindowPictures.h>

namespace {

constexpr int kFramesBeforePicture = 10;
constexpr auto kUsage = "usage: DeviceScreenshot <usb2 | usb3 | cooled | gige | stream> [--kit | --library] "
                        "[--device <device type>] [--panel <panel.png>] <window.png> [camera name]";

struct Family {
    const char* name;
    const char* deviceType;  // a device type word or name
    const char* camera;      // empty: the first camera of the device type
    QSize windowSize;
    bool panelMustFit;       // every section of the panel in view without scrolling
};

constexpr Family kFamilies[] = {
    {"usb2", "QUESSA", "", {1280, 860}, false},
    {"usb3", "USB3", "", {1400, 980}, false},
    {"cooled", "KELOCAMERA", "", {1400, 980}, false},
    {"gige", "GigE", "", {1320, 1180}, true},
    {"stream", "WDM Camera", "Ovik Capture Camera_0", {1280, 860}, false},
};

int fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

const Family* familyNamed(const QString& name)
{
    for (const Family& family : kFamilies) {
        if (name == QLatin1String(family.name))
            return &family;
    }
    return nullptr;
}

// True when the settings dock shows its panel whole, without scrolling.
bool panelWhollyShown(const QDockWidget* dock)
{
    for (const QAbstractScrollArea* area : dock->findChildren<QAbstractScrollArea*>())
        if (area->verticalScrollBar()->isVisible())
            return false;
    return true;
}

// Takes "<option> <value>" out of the arguments; empty when absent.
QString takeOption(QStringList& arguments, const char* option)
{
    const int at = arguments.indexOf(QLatin1String(option));
    if (at <= 0 || at + 1 >= arguments.size())
        return QString();
    const QString value = arguments.at(at + 1);
    arguments.erase(arguments.begin() + at, arguments.begin() + at + 2);
    return value;
}

// Takes --kit or --library out of the arguments and sets the kit switch by it.
void takePipelineChoice(QStringList& arguments)
{
    const struct {
        const char* option;
        bool useKit;
    } kChoices[] = {{"--kit", true}, {"--library", false}};
    for (const auto& choice : kChoices) {
        if (arguments.removeAll(QLatin1String(choice.option)) > 0)
            YrBaseSetUseZel(choice.useKit);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Gui::Application application(argc, argv);
    QStringList arguments = Gui::Application::arguments();
    takePipelineChoice(arguments);
    const QString panelFile = takeOption(arguments, "--panel");
    const QString deviceOption = takeOption(arguments, "--device");
    const Family* family = familyNamed(arguments.value(1));
    if (arguments.size() < 3 || !family)
        return fail(QLatin1String(kUsage));
    const QString pictureFile = arguments.at(2);
    const QString deviceName = YrBaseDeviceTypeName(deviceOption.isEmpty() ? QLatin1String(family->deviceType) : deviceOption);
    const QString cameraName = arguments.value(3, QLatin1String(family->camera));

    Gui::MainWindow* window = application.mainWindow();
    window->resize(family->windowSize);
    window->show();
    for (const Gui::CameraList::Camera& camera : window->cameraList()->cameras()) {
        if (!camera.device || camera.device->deviceType() != deviceName)
            continue;
        if (!cameraName.isEmpty() && camera.name != cameraName)
            continue;
        window->cameraList()->setCurrentRow(window->cameraList()->rowOf(camera.device, camera.name));
        if (!window->openCamera(camera.device, camera.name))
            return fail(QStringLiteral("cannot open %1").arg(camera.name));
        if (!waitForShownFrames(window, kFramesBeforePicture))
            return fail(QStringLiteral("no live frames from %1").arg(camera.name));
        if (family->panelMustFit && !panelWhollyShown(window->settingsDock()))
            return fail(QStringLiteral("the settings panel of %1 does not fit the window").arg(camera.name));
        if (!windowPicture(window).save(pictureFile))
            return fail(QStringLiteral("cannot write %1").arg(pictureFile));
        if (!panelFile.isEmpty() && !saveSettingsPanel(window, panelFile))
            return fail(QStringLiteral("cannot write the panel to %1").arg(panelFile));
        window->closeCamera();
        return 0;
    }
    return fail(QStringLiteral("no %1 camera %2 listed").arg(deviceName, cameraName).trimmed());
}

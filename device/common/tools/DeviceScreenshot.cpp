// Takes a picture of the host window with a live simulated camera of one device family and
// its settings panel, as the README shows it:
//   DeviceScreenshot <family> [--kit | --library] [--device <device type>]
//                    [--set <control>=<value>]... [--panel <panel.png>] <window.png> [camera name]
// The family (usb2, usb3, cooled, gige, stream) gives the device type, the camera, the window
// size and whether the settings panel must fit the window; --device takes the cameras of
// another device plug-in of the family (its type name, e.g. Ferrio); the camera is the first
// of the device type unless named. --kit / --library choose the USB2 pipeline (default: the
// host's kit switch); --set moves a control of the settings panel (by its object name: a
// check box or button to 1 or 0, a spin box or slider to the value), in the order given,
// before the picture; --panel also writes the whole settings panel with every section
// unfolded. Run from bin/ like Main, so that the host finds the device plug-ins and the
// simulated cameras. On an X server (Xvfb) the pictures are taken from the screen; on the
// offscreen platform from the widgets themselves.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QScrollBar>
#include <QSize>
#include <QSlider>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/KitSwitch.h>
#include <Gui/Application.h>
#include <Gui/CameraList.h>
#include <Gui/MainWindow.h>
#include <WindowPictures.h>

namespace {

constexpr int kFramesBeforePicture = 10;
// Panels refresh the values a camera moves itself (automatic exposure and white balance)
// every 500 ms: the picture shows them after their refreshes, not before the first.
constexpr int kPanelRefreshesMs = 1200;
constexpr auto kUsage = "usage: DeviceScreenshot <usb2 | usb3 | cooled | gige | stream> [--kit | --library] "
                        "[--device <device type>] [--set <control>=<value>]... [--panel <panel.png>] <window.png> "
                        "[camera name]";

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

// Takes every "--set <control>=<value>" out of the arguments, in their order.
QStringList takeSettings(QStringList& arguments)
{
    QStringList settings;
    for (QString setting = takeOption(arguments, "--set"); !setting.isEmpty(); setting = takeOption(arguments, "--set"))
        settings << setting;
    return settings;
}

// Moves a control of the settings panel as a user does: a check box or button is clicked
// when it is not already as asked, a spin box or slider takes the value. False when the
// panel has no such control.
bool setPanelControl(QWidget* panel, const QString& setting)
{
    const QString name = setting.section(QLatin1Char('='), 0, 0);
    const QString value = setting.section(QLatin1Char('='), 1);
    QWidget* control = panel ? panel->findChild<QWidget*>(name) : nullptr;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (button->isChecked() != (value != QLatin1String("0")))
            button->click();
        return true;
    }
    if (auto* box = qobject_cast<QDoubleSpinBox*>(control)) {
        box->setValue(value.toDouble());
        return true;
    }
    if (auto* box = qobject_cast<QSpinBox*>(control)) {
        box->setValue(value.toInt());
        return true;
    }
    auto* slider = qobject_cast<QSlider*>(control);
    if (!slider && control)
        slider = control->findChild<QSlider*>();
    if (!slider)
        return false;
    slider->setValue(value.toInt());
    return true;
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
    const QStringList settings = takeSettings(arguments);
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
        for (const QString& setting : settings)
            if (!setPanelControl(window->settingsDock()->widget(), setting))
                return fail(QStringLiteral("no control for --set %1").arg(setting));
        if (!waitForShownFrames(window, kFramesBeforePicture))
            return fail(QStringLiteral("no live frames from %1").arg(camera.name));
        QEventLoop refreshes;
        QTimer::singleShot(kPanelRefreshesMs, &refreshes, &QEventLoop::quit);
        refreshes.exec();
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

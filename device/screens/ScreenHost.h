#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include <Gui/DevicePluginLoader.h>
#include <Gui/MainWindow.h>

class QSlider;
class QWidget;

namespace Screens {

// Generous bound for a camera's frames on a loaded machine, whatever its frame size; two of
// them stay well within the test runner's limit of 300 s per test.
inline constexpr int kFrameTimeoutMs = 90000;

// Puts into the environment the simulated cameras these tests open: every family's default
// cameras and the README's examples. Before the first plug-in loads.
void plugSimulatedCameras();

// The host window as Main shows it: the device plug-ins of the Device folder beside this
// program (bin/Device), which load the simulated cameras beside it (bin/outside).
class ScreenHost {
public:
    ScreenHost();
    ~ScreenHost();

    Gui::MainWindow& window() { return *mainWindow; }
    QStringList listedCameras() const;
    // The first listed camera whose name starts with the prefix; empty when none does.
    QString cameraStartingWith(const QString& prefix) const;
    // Picks the camera in the camera list and clicks Open, as a user does.
    bool openByClicking(const QString& name);
    // The settings panel of the open camera, or null.
    QWidget* panel() const;
    // The panel's slider of that name, or the slider inside the panel's control of that name.
    QSlider* slider(const QString& name) const;
    // Turns the panel's check box (or checkable group box) of that name on or off with the
    // keyboard, as a user does; false when there is no such box or it did not turn.
    bool setChecked(const QString& name, bool on);
    // Types the text into the panel's spin box of that name over its value and presses
    // Enter; false when there is no such spin box or it is disabled.
    bool type(const QString& name, const QString& text);
    // Clicks the panel's button of that name; false when there is none or it is disabled.
    bool click(const QString& name);
    // Holds Page Up (or Page Down) on the slider until it has moved a quarter of its range
    // or reached its end; the number of steps it moved.
    int pageSlider(QSlider* slider, bool up);

    // Waits until `count` more frames were shown and gives the one on view; on time-out a
    // null image and the reason in `failure`.
    QImage nextShownFrame(int count, int timeoutMs, QString* failure);
    // Waits until the shown picture no longer changes its mean level (automatic exposure
    // and white balance have settled), within kFrameTimeoutMs in all; null image and a
    // reason when frames stop coming or the picture keeps changing. `framesFirst` frames are
    // let through before the first look.
    QImage settledFrame(QString* failure, int framesFirst = 0);
    // Waits for the first shown frame that meets the condition, within kFrameTimeoutMs; null
    // image and a reason (with the last frame's mean level) when none does.
    QImage frameWhere(const std::function<bool(const QImage&)>& condition, QString* failure);

private:
    std::unique_ptr<Gui::DevicePluginLoader> loader;
    std::unique_ptr<Gui::MainWindow> mainWindow;
};

// Mean red, green and blue of a square of the image around a point given as fractions of
// its width and height.
struct Rgb {
    double red = 0, green = 0, blue = 0;
    double level() const { return (red + green + blue) / 3; }
};
Rgb meanAround(const QImage& image, double fx, double fy);
// Mean red, green and blue of the whole image.
Rgb meanOf(const QImage& image);
// Standard deviation of the image's levels, over every channel of every pixel.
double spreadOf(const QImage& image);

}  // namespace Screens

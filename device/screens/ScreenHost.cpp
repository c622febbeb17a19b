/*
 * Drives the main window through synthetic clicks and key presses, waits for the camera pictures
 * it shows, and measures their colour and spread. The simulated cameras are chosen through
 * environment variables, so plugSimulatedCameras has to run before a ScreenHost is built, whose
 * constructor loads the plug-ins. A camera must then be opened before panel controls can be found
 * or frames awaited. The frame waits all go through nextShownFrame, which runs the event loop and
 * hands out RGB888 images, the byte layout that the measuring functions at the end read directly.
 */
#include "ScreenHost.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <Gui/CameraList.h>
#include <Gui/CameraSession.h>
#include <Gui/ImageDocument.h>

namespace Screens {

namespace {

// Frames between two looks at a settling picture, and the change of mean level under
// which it counts as settled.
constexpr int kSettleStep = 4;
constexpr double kSettledLevelChange = 1.5;
// Page Up presses at most, for a slider that does not keep the value a press gives it.
constexpr int kMostPagePresses = 100;
// Rows and columns between two pixels that a whole-image figure looks at.
constexpr int kSampleStep = 4;

QListWidget* cameraListWidget(Gui::MainWindow& window)
{
    return window.cameraList()->findChild<QListWidget*>();
}

// The text must match exactly, including case and any mnemonic ampersand; with several matches the
// first one found wins.
QPushButton* buttonNamed(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

}  // namespace

void plugSimulatedCameras()
{
    // USB2, USB3 and stream-capture cameras: each family's default set. GigE: the default
    // camera and the README's two. Cooled: the default three and the README's Sarn-2C.
    unsetenv("OVIK_SIMULATED_USB2");
    unsetenv("OVIK_SIMULATED_USB3");
    unsetenv("OVIK_SIMULATED_CAPTURE");
    // The last argument overwrites a value already in the environment, so the set of cameras does
    // not depend on the shell that started the program.
    setenv("OVIK_SIMULATED_GIGE", "JX472DK;JX716DW;JX284DK", 1);
    setenv("OVIK_SIMULATED_COOLED", "10110:0;40500:0;20100:0;31200:0", 1);
}

ScreenHost::ScreenHost()
    : loader(std::make_unique<Gui::DevicePluginLoader>())
    , mainWindow(std::make_unique<Gui::MainWindow>())
{
    mainWindow->resize(1280, 860);
    loader->load(Gui::DevicePluginLoader::defaultFolder());
    mainWindow->setDevices(loader->devices());
    mainWindow->show();
}

ScreenHost::~ScreenHost()
{
    // As the host ends: the window gives the panel back before the plug-ins unload.
    mainWindow->closeCamera();
    // Members are destroyed only after this body ends, so without the explicit reset the window
    // would still be alive while unloadAll runs.
    mainWindow.reset();
    loader->unloadAll();
}

QStringList ScreenHost::listedCameras() const
{
    QStringList names;
    for (const Gui::CameraList::Camera& camera : mainWindow->cameraList()->cameras())
        names << camera.name;
    return names;
}

QString ScreenHost::cameraStartingWith(const QString& prefix) const
{
    for (const QString& name : listedCameras())
        if (name.startsWith(prefix))
            return name;
    return {};
}

// Goes through the list's own widgets, so a wrong name, a missing button or a click that selects
// nothing gives false. The name must match a list entry exactly; of duplicates the first is taken.
bool ScreenHost::openByClicking(const QString& name)
{
    QListWidget* list = cameraListWidget(*mainWindow);
    QPushButton* open = buttonNamed(mainWindow->cameraList(), QStringLiteral("Open"));
    const QList<QListWidgetItem*> items = list != nullptr ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>{};
    if (items.isEmpty() || open == nullptr)
        return false;
    // visualItemRect gives viewport coordinates; for a row scrolled out of view they would lie
    // outside it and the click would miss.
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    if (list->currentItem() != items.first())
        return false;
    QTest::mouseClick(open, Qt::LeftButton);
    return mainWindow->cameraSession() != nullptr;
}

QWidget* ScreenHost::panel() const
{
    return mainWindow->settingsDock()->widget();
}

QSlider* ScreenHost::slider(const QString& name) const
{
    QWidget* settings = panel();
    QWidget* control = settings != nullptr ? settings->findChild<QWidget*>(name) : nullptr;
    if (control == nullptr)
        return nullptr;
    // The name may belong to the slider itself or to a composite control around it, so the cast is
    // tried before the search inside.
    if (auto* itself = qobject_cast<QSlider*>(control))
        return itself;
    return control->findChild<QSlider*>();
}

namespace {

// A template because QCheckBox and QGroupBox share no base class with isChecked. Space toggles, so
// it is sent only when the state differs, and the state is read again afterwards to tell whether
// the key took effect.
template <typename Box>
bool setBoxChecked(Box* box, bool on)
{
    if (box->isChecked() != on) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
    return box->isChecked() == on;
}

}  // namespace

bool ScreenHost::setChecked(const QString& name, bool on)
{
    QWidget* settings = panel();
    if (settings == nullptr)
        return false;
    if (auto* box = settings->findChild<QCheckBox*>(name))
        return setBoxChecked(box, on);
    auto* group = settings->findChild<QGroupBox*>(name);
    return group != nullptr && group->isCheckable() && setBoxChecked(group, on);
}

bool ScreenHost::type(const QString& name, const QString& text)
{
    QWidget* settings = panel();
    auto* box = settings != nullptr ? settings->findChild<QAbstractSpinBox*>(name) : nullptr;
    if (box == nullptr || !box->isEnabled())
        return false;
    box->setFocus();
    // Selects the whole value so that the typed text replaces it instead of being inserted into
    // it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    // Return commits the text. The result true means only that the keys were sent; the box may
    // still hold another value, for instance when the text is out of its range.
    QTest::keyClick(box, Qt::Key_Return);
    return true;
}

bool ScreenHost::click(const QString& name)
{
    QWidget* settings = panel();
    auto* button = settings != nullptr ? settings->findChild<QAbstractButton*>(name) : nullptr;
    if (button == nullptr || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

int ScreenHost::pageSlider(QSlider* slider, bool up)
{
    const int start = slider->value();
    // A range of 0 to 100 gives 25: with a page step of 10, three presses move 30 and 30 is
    // returned. Ranges below 4 would divide to 0, hence at least 1.
    const int wanted = std::max(1, (slider->maximum() - slider->minimum()) / 4);
    const int end = up ? slider->maximum() : slider->minimum();
    slider->setFocus();
    for (int press = 0; press < kMostPagePresses && std::abs(slider->value() - start) < wanted && slider->value() != end;
         ++press) {
        const int before = slider->value();
        QTest::keyClick(slider, up ? Qt::Key_PageUp : Qt::Key_PageDown);
        // A press without effect would go on having none, so stop here.
        if (slider->value() == before)
            break;
    }
    return std::abs(slider->value() - start);
}

// The spy counts only frames shown after it is made, so earlier ones never satisfy the count.
// `failure` is written without a null check and must point to a string.
QImage ScreenHost::nextShownFrame(int count, int timeoutMs, QString* failure)
{
    Gui::CameraSession* session = mainWindow->cameraSession();
    if (session == nullptr) {
        *failure = QStringLiteral("no camera is open");
        return {};
    }
    QSignalSpy shown(session, &Gui::CameraSession::frameShown);
    QElapsedTimer clock;
    clock.start();
    while (shown.count() < count && clock.elapsed() < timeoutMs)
        shown.wait(500);
    if (shown.count() < count) {
        *failure = QStringLiteral("%1 of %2 frames shown within %3 s (status: \"%4\")")
                       .arg(shown.count())
                       .arg(count)
                       .arg(timeoutMs / 1000)
                       .arg(mainWindow->statusLabel()->text());
        return {};
    }
    // meanOverRect and spreadOf step three bytes per pixel, which holds only for this format.
    return session->document()->imageData().convertToFormat(QImage::Format_RGB888);
}

// Compares pictures kSettleStep frames apart. Mean levels of 100, 104 and 105 differ by 4, then by
// 1, so the third picture is returned. All waits share one clock.
QImage ScreenHost::settledFrame(QString* failure, int framesFirst)
{
    QElapsedTimer clock;
    clock.start();
    const auto timeLeft = [&clock] { return int(std::max<qint64>(0, kFrameTimeoutMs - clock.elapsed())); };
    QImage earlier = nextShownFrame(framesFirst + kSettleStep, timeLeft(), failure);
    while (!earlier.isNull() && timeLeft() > 0) {
        QImage later = nextShownFrame(kSettleStep, timeLeft(), failure);
        // A null picture is tested first and returned as it is, with the reason nextShownFrame
        // already gave.
        if (later.isNull() || std::abs(meanOf(later).level() - meanOf(earlier).level()) <= kSettledLevelChange)
            return later;
        earlier = later;
    }
    if (!earlier.isNull())
        *failure = QStringLiteral("the picture was still changing after %1 s").arg(kFrameTimeoutMs / 1000);
    return {};
}

QImage ScreenHost::frameWhere(const std::function<bool(const QImage&)>& condition, QString* failure)
{
    QElapsedTimer clock;
    clock.start();
    QImage last;
    while (clock.elapsed() < kFrameTimeoutMs) {
        QImage frame = nextShownFrame(1, int(kFrameTimeoutMs - clock.elapsed()), failure);
        if (frame.isNull())
            return {};
        if (condition(frame))
            return frame;
        last = std::move(frame);
    }
    *failure = QStringLiteral("no frame as wanted within %1 s; the last one's mean level %2")
                   .arg(kFrameTimeoutMs / 1000)
                   .arg(last.isNull() ? -1.0 : meanOf(last).level());
    return {};
}

namespace {

// The mean colour of the pixels of [left, right] x [top, bottom] on every step-th row and column.
Rgb meanOverRect(const QImage& image, int left, int top, int right, int bottom, int step)
{
    Rgb sum;
    int pixels = 0;
    // Clamping lets a square reach over the image's edge; only the part inside counts.
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); y += step) {
        const uchar* row = image.constScanLine(y);
        for (int x = std::max(0, left); x <= std::min(image.width() - 1, right); x += step) {
            sum.red += row[3 * x];
            sum.green += row[3 * x + 1];
            sum.blue += row[3 * x + 2];
            ++pixels;
        }
    }
    // A null image or a rectangle wholly outside leaves no pixels, and the result stays black.
    if (pixels > 0) {
        sum.red /= pixels;
        sum.green /= pixels;
        sum.blue /= pixels;
    }
    return sum;
}

}  // namespace

Rgb meanAround(const QImage& image, double fx, double fy)
{
    // A short side of 1000 gives a radius of 25, a square of 51 x 51 pixels; small images keep at
    // least 7 x 7.
    const int radius = std::max(3, std::min(image.width(), image.height()) / 40);
    const int cx = int(fx * image.width());
    const int cy = int(fy * image.height());
    return meanOverRect(image, cx - radius, cy - radius, cx + radius, cy + radius, 1);
}

Rgb meanOf(const QImage& image)
{
    // Every fourth row and column: plenty for a mean, quick for large frames.
    return meanOverRect(image, 0, 0, image.width() - 1, image.height() - 1, kSampleStep);
}

// Measures each channel against the one mean level of all three, so an even tint counts as spread
// too: a flat (240, 230, 210) has mean 226.7 and spread about 12.5. Expects RGB888, as
// nextShownFrame returns.
double spreadOf(const QImage& image)
{
    const double mean = meanOf(image).level();
    double squares = 0;
    int levels = 0;
    for (int y = 0; y < image.height(); y += kSampleStep) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); x += kSampleStep)
            for (int channel = 0; channel < 3; ++channel, ++levels)
                squares += (row[3 * x + channel] - mean) * (row[3 * x + channel] - mean);
    }
    return levels > 0 ? std::sqrt(squares / levels) : 0.0;
}

}  // namespace Screens

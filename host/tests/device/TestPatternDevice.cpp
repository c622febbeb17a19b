/*
 * Draws a synthetic camera picture on a thread of its own and emits each frame through
 * updateFrame. startCapture resets the counters and starts the thread; run then draws, stores,
 * counts and emits a frame and pauses, until stopCapture clears the running flag, wakes it and
 * joins it. The mutex guards the state that run shares with the query methods, and it is released
 * while drawing and emitting. The slider's speed reaches the thread separately, through an atomic.
 */
#include "TestPatternDevice.h"

#include <Base/DeviceType.h>
#include <Controls/SpinBoxSlider.h>
#include <Controls/TaskPanel.h>

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <chrono>

namespace TestDevice {

namespace {

constexpr char kDeviceType[] = "TESTPATTERN";
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The pause after a frame, not the whole cycle: drawing time comes on top, so the rate stays below
// 25 frames per second.
constexpr auto kFramePeriod = std::chrono::milliseconds(40);
// 15 stamps span 14 intervals, so fps averages over a little more than half a second.
constexpr size_t kStampsHeld = 15;

// Colour bars under a grey ramp, a band that moves with the frame number and the frame
// number in binary as a row of black and white squares along the bottom.
QImage renderPattern(long frame, int speed)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    static const QColor kBars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    constexpr int kBarCount = sizeof(kBars) / sizeof(kBars[0]);
    QPainter painter(&image);
    // The extra pixel of width closes gaps left by integer division. Bar 2 starts at 182 and bar 3
    // at 274, so a width of 91 would leave column 273 unpainted, and the image's memory starts
    // uninitialised. The last bar ends exactly at 548 + 92 = 640.
    for (int i = 0; i < kBarCount; ++i)
        painter.fillRect(QRect(i * kWidth / kBarCount, 0, kWidth / kBarCount + 1, kHeight), kBars[i]);
    QLinearGradient ramp(0, 0, kWidth, 0);
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    painter.fillRect(QRect(0, 0, kWidth, kHeight / 6), ramp);
    // At speed 4, frame 200 puts the band at 800 % 640 = 160. Speed 0 keeps it at the left edge.
    const int bandX = static_cast<int>((frame * speed) % kWidth);
    painter.fillRect(QRect(bandX, kHeight / 3, 48, kHeight / 3), QColor(32, 32, 32));
    // Bit 0 is the rightmost square, so the row reads as an ordinary binary number: frame 5 has
    // white squares at x = 616 and x = 568. Sixteen bits repeat after 65536 frames.
    for (int bit = 0; bit < 16; ++bit) {
        const bool set = (frame >> bit) & 1;
        painter.fillRect(QRect(kWidth - 24 * (bit + 1), kHeight - 24, 20, 20), set ? Qt::white : Qt::black);
    }
    return image;
}

}  // namespace

TestPatternDevice::TestPatternDevice()
{
    panel = new Controls::TaskPanel;
    auto* page = new QWidget;
    page->setWindowTitle(QStringLiteral("Pattern"));
    auto* layout = new QVBoxLayout(page);
    speedControl = new Controls::SpinBoxSlider(page);
    speedControl->setObjectName(QStringLiteral("speedSpinBoxSlider"));
    speedControl->setLabelText(QStringLiteral("Speed"));
    speedControl->setRange(0, 32);
    speedControl->setValue(speed);
    layout->addWidget(speedControl);
    panel->addTask(page, QStringLiteral("Pattern"));
    // Connected after setValue, so setting the initial value does not come back through this slot.
    connect(speedControl, &Controls::SpinBoxSlider::valueChanged, this, [this](int value) { speed = value; });
}

TestPatternDevice::~TestPatternDevice()
{
    // The thread must be joined before the members it uses go away; destroying a joinable
    // std::thread would also end the program. Without a running capture this does nothing.
    stopCapture(cameraName());
    // The QPointer is null if the panel has already been deleted elsewhere, for instance by a
    // parent widget, and deleting null is harmless.
    delete panel;
}

QString TestPatternDevice::deviceType()
{
    return YrBaseDeviceTypeName(QLatin1String(kDeviceType));
}

QStringList TestPatternDevice::scanDevice()
{
    // A scan ends a running capture.
    stopCapture(cameraName());
    return {cameraName()};
}

void TestPatternDevice::cameraSetting(const QString&, const QWidget*) {}

void TestPatternDevice::cameraResolution(const QString&, const QWidget*) {}

bool TestPatternDevice::isListed(const QString& name) const
{
    return name == YrBaseDeviceTypeName(QLatin1String(kDeviceType)) + QStringLiteral("-0");
}

bool TestPatternDevice::startCapture(const QString& name, QWidget*)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!isListed(name) || running)
        return false;
    // Set before the thread starts, or run could find it false and leave at once. The new thread
    // waits for the mutex until this method returns.
    running = true;
    frameCount = 0;
    stamps.clear();
    clock.start();
    frameThread = std::thread(&TestPatternDevice::run, this);
    return true;
}

bool TestPatternDevice::stopCapture(const QString& name)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!isListed(name) || !running)
            return false;
        running = false;
    }
    // Notified and joined without the mutex, because run needs it to wake and finish; holding it
    // here would deadlock. For the same reason of joining, this must not be called on the frame
    // thread itself.
    stopRequested.notify_all();
    frameThread.join();
    std::lock_guard<std::mutex> lock(mutex);
    // Cleared only after the join, since a frame being drawn when the stop came is still counted
    // and emitted.
    frameCount = 0;
    stamps.clear();
    return true;
}

void TestPatternDevice::run()
{
    long frame = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (running) {
        lock.unlock();
        const QImage image = renderPattern(frame++, speed);
        lock.lock();
        latestFrame = image;
        ++frameCount;
        stamps.push_back(clock.elapsed());
        if (stamps.size() > kStampsHeld)
            stamps.pop_front();
        lock.unlock();
        // Emitted unlocked, so a slot called directly on this thread can use isOpen, frames or fps
        // without deadlock.
        emit updateFrame(image);
        lock.lock();
        // The predicate is checked before waiting, so a stop made during drawing or emitting ends
        // the loop without the pause.
        stopRequested.wait_for(lock, kFramePeriod, [this] { return !running; });
    }
}

bool TestPatternDevice::startRecord(const QString&, const QString&, double)
{
    return false;
}

bool TestPatternDevice::stopRecord(const QString&)
{
    return false;
}

bool TestPatternDevice::isOpen(const QString& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    return isListed(name) && running;
}

bool TestPatternDevice::isRecord(const QString&)
{
    return true;
}

QWidget* TestPatternDevice::cameraSettingsWidget()
{
    return panel;
}

bool TestPatternDevice::snapPhoto(const QString& path)
{
    // Held while the file is written, so the frame thread waits if it needs the mutex meanwhile.
    std::lock_guard<std::mutex> lock(mutex);
    return running && !latestFrame.isNull() && latestFrame.save(path);
}

double TestPatternDevice::fps(const QString& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!isListed(name) || !running)
        return 0.0;
    // Too few stamps, or stamps within one millisecond, give no measurable interval; 1.0 stands in
    // and avoids a division by zero.
    if (stamps.size() < 2 || stamps.back() == stamps.front())
        return 1.0;
    // Intervals over elapsed milliseconds: 15 stamps spanning 588 ms give 14 * 1000 / 588, about
    // 23.8.
    return (stamps.size() - 1) * 1000.0 / double(stamps.back() - stamps.front());
}

long TestPatternDevice::frames(const QString& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    return isListed(name) && running ? frameCount : 0;
}

QString TestPatternDevice::imageType()
{
    return QStringLiteral("png");
}

QString TestPatternDevice::cameraName()
{
    return YrBaseDeviceTypeName(QLatin1String(kDeviceType)) + QStringLiteral("-0");
}

}  // namespace TestDevice

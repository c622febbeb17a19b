/*
 * Helpers that let the host tests run without a real camera: a log recorder, a scripted device and
 * a maker of plain images. The device keeps what the host asked of it in public fields that tests
 * set and read. Its frames leave from a short-lived thread, either in the signal itself or through
 * the shared image queue.
 */
#include "HostTestSupport.h"

#include <Base/ImageQueue.h>
#include <Base/Log.h>

#include <QApplication>
#include <QCursor>

#include <thread>

namespace HostTest {

LogCapture::LogCapture()
{
    Base::setLogObserver([this](int level, const QString& text) {
        QMutexLocker lock(&mutex);
        lines.push_back({level, text});
    });
}

LogCapture::~LogCapture()
{
    Base::setLogObserver({});
}

std::vector<LogLine> LogCapture::taken()
{
    // The copy is made under the lock, so containsLine() can walk it while other threads go on
    // logging.
    QMutexLocker lock(&mutex);
    return lines;
}

bool LogCapture::containsLine(const QString& part)
{
    for (const LogLine& line : taken()) {
        if (line.text.contains(part))
            return true;
    }
    return false;
}

bool FakeDevice::startCapture(const QString& name, QWidget* widget)
{
    if (refuseOpen || open || name != cameraName())
        return false;
    open = true;
    openWidget = widget;
    return true;
}

bool FakeDevice::stopCapture(const QString& name)
{
    if (!open || name != cameraName())
        return false;
    open = false;
    return true;
}

bool FakeDevice::snapPhoto(const QString& path)
{
    snapPaths.append(path);
    // Null when no override cursor is set, which is recorded as ArrowCursor.
    const QCursor* cursor = QApplication::overrideCursor();
    snapCursors.append(cursor ? cursor->shape() : Qt::ArrowCursor);
    return !snapImage.isNull() && snapImage.save(path, "PNG");
}

void FakeDevice::emitFramesFromThread(const QList<QImage>& images)
{
    std::thread camera([this, images] {
        for (const QImage& image : images)
            emit updateFrame(image);
    });
    // After this the signals have been emitted, but a receiver with a queued connection handles
    // them only once its event loop runs.
    camera.join();
}

void FakeDevice::queueFramesFromThread(const QList<QImage>& images)
{
    std::thread camera([this, images] {
        for (const QImage& image : images)
            YrBaseImageQueue()->pushOne(image);
        emit updateFrame();
    });
    camera.join();
}

QImage filledImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

}  // namespace HostTest

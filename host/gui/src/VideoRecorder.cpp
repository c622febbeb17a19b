/*
 * Encodes frames into a Motion JPEG AVI on a worker thread fed through a bounded queue. add() puts
 * frames into waiting, encodeLoop() takes them out and hands them to write(), and closeFile()
 * completes the file once ending is set and the queue is empty. mutex covers the queue and the
 * frame times; writer, written and failed are the worker's own.
 */
#include "VideoRecorder.h"

#include <QFile>

#include "AviFrameRate.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace Gui {

namespace {

// What frames may take while they wait for the encoder; beyond it, add() waits.
constexpr qint64 kMaxWaitingBytes = 512 * 1024 * 1024;

}  // namespace

// The thread starts in the initialiser list; encoder is the last member, so what encodeLoop() uses
// is constructed by then.
VideoRecorder::VideoRecorder(const QString& path, double framesPerSecond)
    : file(path)
    , rate(framesPerSecond)
    , encoder([this] { encodeLoop(); })
{
}

VideoRecorder::~VideoRecorder()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        endTaking();
    }
    if (encoder.joinable())
        encoder.join();
}

void VideoRecorder::add(const QImage& frame, qint64 shownAtMs)
{
    if (frame.isNull())
        return;
    std::unique_lock<std::mutex> lock(mutex);
    // The check comes before adding, so one frame may pass the budget: with frames of 8,294,400
    // bytes and a stalled encoder, the 65th still enters at 530,841,600 bytes and the 66th waits.
    spaceFrees.wait(lock, [this] { return ending || waitingBytes < kMaxWaitingBytes; });
    if (ending)
        return;
    if (added++ == 0)
        firstShownMs = shownAtMs;
    lastShownMs = shownAtMs;
    waitingBytes += frame.sizeInBytes();
    waiting.push_back(frame);
    frameWaits.notify_one();
}

void VideoRecorder::finish(std::function<void(int frames)> finished)
{
    std::lock_guard<std::mutex> lock(mutex);
    whenFinished = std::move(finished);
    endTaking();
}

void VideoRecorder::endTaking()
{
    ending = true;
    frameWaits.notify_one();
    spaceFrees.notify_all();
}

// On the encoding thread, once every frame is written.
int VideoRecorder::closeFile()
{
    if (writer)
        writer->release();
    if (failed)
        return -1;
    std::lock_guard<std::mutex> lock(mutex);
    // The gaps between frames count, not the frames: 31 frames over 2000 ms give 30 * 1000 / 2000
    // = 15 per second.
    if (added > 1 && lastShownMs > firstShownMs && written > 0
        && !setAviFrameRate(file, (added - 1) * 1000.0 / double(lastShownMs - firstShownMs)))
        return -1;
    return written;
}

void VideoRecorder::encodeLoop()
{
    for (;;) {
        QImage frame;
        {
            std::unique_lock<std::mutex> lock(mutex);
            frameWaits.wait(lock, [this] { return ending || !waiting.empty(); });
            if (waiting.empty())
                break;
            frame = std::move(waiting.front());
            waiting.pop_front();
            waitingBytes -= frame.sizeInBytes();
            spaceFrees.notify_all();
        }
        // After a failure the queue is still drained, so that add() does not block on a full one.
        if (!failed && write(frame))
            ++written;
    }
    const int frames = closeFile();
    std::function<void(int)> finished;
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = std::move(whenFinished);
    }
    if (finished)
        finished(frames);
}

bool VideoRecorder::write(const QImage& frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    // QImage pads rows to four bytes, so the row length is passed along: 641 pixels take 1924
    // bytes, not 1923.
    const cv::Mat pixels(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                         static_cast<std::size_t>(rgb.bytesPerLine()));
    if (!writer) {
        writer = std::make_unique<cv::VideoWriter>(QFile::encodeName(file).toStdString(),
                                                   cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), rate,
                                                   cv::Size(rgb.width(), rgb.height()));
        if (!writer->isOpened()) {
            failed = true;
            return false;
        }
        frameWidth = rgb.width();
        frameHeight = rgb.height();
    }
    cv::Mat bgr;
    cv::cvtColor(pixels, bgr, cv::COLOR_RGB2BGR);
    if (bgr.cols != frameWidth || bgr.rows != frameHeight)
        cv::resize(bgr, bgr, cv::Size(frameWidth, frameHeight), 0, 0, cv::INTER_AREA);
    writer->write(bgr);
    return true;
}

}  // namespace Gui

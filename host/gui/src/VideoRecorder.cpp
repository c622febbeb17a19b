#include "VideoRecorder.h"

#include <QFile>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace Gui {

namespace {

// Frames that may wait for the encoder; more are dropped.
constexpr std::size_t kMaxWaitingFrames = 8;

}  // namespace

VideoRecorder::VideoRecorder(const QString& path, double framesPerSecond)
    : file(path)
    , rate(framesPerSecond)
    , encoder([this] { encodeLoop(); })
{
}

VideoRecorder::~VideoRecorder()
{
    finish();
}

void VideoRecorder::add(const QImage& frame)
{
    if (frame.isNull())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (ending || waiting.size() >= kMaxWaitingFrames)
        return;
    waiting.push_back(frame);
    frameWaits.notify_one();
}

int VideoRecorder::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
        frameWaits.notify_one();
    }
    if (encoder.joinable())
        encoder.join();
    return failed ? -1 : written;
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
        }
        if (!failed && write(frame))
            ++written;
    }
    if (writer)
        writer->release();
}

bool VideoRecorder::write(const QImage& frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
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

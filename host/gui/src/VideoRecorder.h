#pragma once

#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace cv {
class VideoWriter;
}

namespace Gui {

// Records the live frames of a camera that does not record by itself into an AVI file:
// Motion JPEG through OpenCV's VideoWriter, encoded on a thread of its own so that the
// GUI thread only hands frames over. The first frame fixes the video's size; later frames
// of another size are scaled to it. While the encoder lags a few frames behind, new ones
// are dropped.
class VideoRecorder {
public:
    VideoRecorder(const QString& path, double framesPerSecond);
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    QString path() const { return file; }
    void add(const QImage& frame);
    // Writes what waits, closes the file and returns the number of frames in it; -1 when
    // the file could not be written.
    int finish();

private:
    void encodeLoop();
    bool write(const QImage& frame);

    const QString file;
    const double rate;
    // The encoding thread's own until it ends:
    std::unique_ptr<cv::VideoWriter> writer;
    int frameWidth = 0;
    int frameHeight = 0;
    int written = 0;
    bool failed = false;

    std::mutex mutex;  // guards waiting and ending
    std::condition_variable frameWaits;
    std::deque<QImage> waiting;
    bool ending = false;
    std::thread encoder;
};

}  // namespace Gui

#pragma once

#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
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
// of another size are scaled to it. Every frame handed over is recorded: while the encoder
// lags more than a memory budget behind, add() waits for it. The video's rate is the rate
// at which the frames were handed over, from their times. Finishing returns at once: the
// encoding thread writes what still waits and closes the file, and only the destructor
// waits for it.
class VideoRecorder {
public:
    // framesPerSecond: the rate of a video of fewer than two frames.
    VideoRecorder(const QString& path, double framesPerSecond);
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    QString path() const { return file; }
    // shownAtMs: when the frame was shown, in milliseconds of any one clock.
    void add(const QImage& frame, qint64 shownAtMs);
    // Takes no further frame. The encoding thread writes what waits, closes the file and
    // then calls `finished` with the number of frames in it (-1 when the file could not be
    // written), on that thread.
    void finish(std::function<void(int frames)> finished);

private:
    // With the mutex held.
    void endTaking();
    void encodeLoop();
    bool write(const QImage& frame);
    int closeFile();

    const QString file;
    const double rate;
    // The encoding thread's own until it ends:
    std::unique_ptr<cv::VideoWriter> writer;
    int frameWidth = 0;
    int frameHeight = 0;
    int written = 0;
    bool failed = false;

    std::mutex mutex;  // guards everything below
    std::condition_variable frameWaits;
    std::condition_variable spaceFrees;
    std::deque<QImage> waiting;
    qint64 waitingBytes = 0;
    int added = 0;
    qint64 firstShownMs = 0;
    qint64 lastShownMs = 0;
    bool ending = false;
    std::function<void(int frames)> whenFinished;
    std::thread encoder;
};

}  // namespace Gui

// The host's recorder of live frames: a stop hands the frames still waiting to the encoding
// thread and returns at once; that thread writes them all, closes the file and then reports.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <future>

#include "VideoRecorder.h"

namespace {

constexpr int kFrames = 24;
constexpr int kWidth = 1280;
constexpr int kHeight = 960;

TEST(VideoRecorder, FinishReturnsBeforeTheWaitingFramesAreWrittenAndAllOfThemAreWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Gui::VideoRecorder recorder(folder.filePath(QStringLiteral("video.avi")), 10.0);
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    for (int i = 0; i < kFrames; ++i) {
        frame.fill(QColor(i * 10, 255 - i * 10, 128));
        recorder.add(frame, i * 100);
    }
    std::atomic<bool> reported{false};
    std::promise<int> written;
    recorder.finish([&](int frames) {
        reported = true;
        written.set_value(frames);
    });
    // Encoding frames of this size takes the encoder far longer than the stop takes to return.
    EXPECT_FALSE(reported) << "the stop waited for the encoder to write the frames";
    std::future<int> frames = written.get_future();
    ASSERT_EQ(frames.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    EXPECT_EQ(frames.get(), kFrames);
}

}  // namespace

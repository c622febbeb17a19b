// Image files and AVI recordings of new-model cameras, read back by independent tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <outside/usb3/EncoderSim.h>
#include <outside/usb3/Scene.h>
#include <platform/ManualClock.h>

#include "FileChecks.h"
#include "NewModelFixture.h"
#include "SmallDisk.h"
#include "ToolOutput.h"

namespace fs = std::filesystem;
using namespace vantri::testing;
using namespace outside::usb3;

namespace {

// Bits of the file type mask, so that one capture can be asked for several files: 1 | 2 | 4 | 8 =
// 15 requests all four.
constexpr int kJpeg = 1, kBmp = 2, kRaw = 4, kPng = 8;

// Splits the work between the frame callback, which processes and records, and the test body,
// which asks for recordings through toRecord and follows progress through the counters. The two
// run at the same time, hence the atomics.
class NewModelFiles : public NewModelFixture {
protected:
    // Streaming is not started here: tests that need frames call streamAndRecord(), and the others
    // work on an open camera that is not playing.
    void SetUp() override
    {
        NewModelFixture::SetUp();
        listAndOpen();
    }

    // Streams with every frame processed; recordFrames() records some of them.
    void streamAndRecord()
    {
        // The receiver is in place before CameraPlay, so the first frame already passes through
        // it.
        setFrameReceiver(id, [this](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
            // A frame that could not be processed returns before frames.add(), so the waiter
            // counts processed frames only.
            unsigned char* rgb = library->CameraISP(cameraId, frame, info);
            if (!rgb)
                return;
            // The count goes down only on success; a refused frame leaves it as it was and the
            // next frame is tried in its place.
            if (toRecord > 0) {
                const int result = library->CameraRecordFrame(cameraId, rgb, info);
                int none = 0;
                if (result == 1) {
                    ++recorded;
                    --toRecord;
                } else {
                    // Stores the result only while the field still holds 0, so later failures
                    // cannot hide the first. The exchange writes the current value into its first
                    // argument when it does not match, which is why none is a fresh local for each
                    // frame.
                    firstRecordFailure.compare_exchange_strong(none, result);
                }
            }
            // Comes after the recording step, so a test woken by this count sees the counters
            // already updated for that frame.
            frames.add();
        });
        ASSERT_EQ(library->CameraPlay(id), 1);
    }

    // Records the next `count` frames.
    void recordFrames(int count)
    {
        // Must be read before toRecord is set. Were it the other way round, the callback could
        // record a frame in between, the target would be one too high and the loop would wait for
        // a frame that nobody records.
        const int target = recorded + count;
        toRecord = count;
        // Wakes for each frame and looks again; a failure ends the loop early instead of waiting
        // for a target that can no longer be reached.
        while (recorded < target && firstRecordFailure == 0)
            ASSERT_TRUE(frames.waitFor(frames.count() + 1));
        ASSERT_EQ(firstRecordFailure.load(), 0);
    }

    FrameWaiter frames;
    std::atomic<int> toRecord{0};
    std::atomic<int> recorded{0};
    std::atomic<int> firstRecordFailure{0};
};

// A disk that fills up while recording: the frame that cannot be written answers the file
// error and ends the recording, and the file holds every frame answered with 1.
TEST_F(NewModelFiles, AFullDiskEndsTheRecordingAndLeavesAWholeFile)
{
    SmallDisk disk(128 * 1024);
    if (!disk.whyNot().empty())
        GTEST_SKIP() << disk.whyNot();
    platform::ManualClock clock(1000);
    streamAndRecord();
    ASSERT_TRUE(frames.waitFor(2));
    ASSERT_EQ(library->CameraStartRecordVideo(id, (disk.folder() + "/clip").c_str()), 1);
    // A practically endless request: the recording has to end through the disk, not through the
    // count. The 10000 frames bound the loop should the disk never fill.
    toRecord = std::numeric_limits<int>::max();
    for (int frame = 0; frame < 10000 && firstRecordFailure == 0; ++frame)
        ASSERT_TRUE(frames.waitFor(frames.count() + 1)) << "frames while recording";
    // Cleared before stopping so that no further frame is offered to a recording that has already
    // ended.
    toRecord = 0;
    ASSERT_EQ(library->CameraStop(id), 1);
    EXPECT_EQ(firstRecordFailure.load(), -1300) << "the write that did not fit";
    EXPECT_EQ(library->CameraStopRecordVideo(id), -10) << "the recording ended with it";
    EXPECT_EQ(liveEncoders(), 0) << "the file was finished";
    const std::vector<std::string> files = filesIn(disk.folder(), ".avi");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GT(recorded.load(), 0);
    // The independent count must equal the number of 1 answers: lower would mean an accepted frame
    // was lost, higher that the refused one got in.
    EXPECT_EQ(ffprobeFrameCount(files[0]), recorded.load()) << "every frame written, and only those";
}

TEST_F(NewModelFiles, CaptureAtAnotherSizeWritesRawBmpJpegAndPngAndThePreviewGoesOn)
{
    streamAndRecord();
    ASSERT_TRUE(frames.waitFor(2));
    // Selects size 1 for captures only. The reads with a last argument of 1 and of 0 show the
    // capture at 32x24 while the preview keeps its width of 64.
    ASSERT_EQ(library->CameraSetImageSizeSel(id, 1, 1), 1);
    int roi = -1, x = -1, y = -1, width = 0, height = 0;
    ASSERT_EQ(library->CameraGetImageSize(id, &roi, &x, &y, &width, &height, 1), 1);
    ASSERT_EQ(width, 32);
    ASSERT_EQ(height, 24);

    const std::string path = freshFolder("new-capture") + "/still";
    // Leaves only the calls made by the capture in the journal, which the QuickROI check below
    // relies on.
    camera->clearJournal();
    ASSERT_EQ(library->CameraCaptureFile(id, path.c_str(), kJpeg | kBmp | kRaw | kPng, 95), 1);
    const cv::Mat expected = topDown(expectedBgr(config.scene, HALIX_BAYER_RG8, 32, 24), 32, 24);
    expectImageFiles(path, expected);
    const std::string formats =
        toolOutput("identify -format '%m %w %h %x ' '" + path + ".bmp' '" + path + ".png' '" + path + ".jpg'");
    // The optional digit accepts BMP variants such as BMP3. Only the JPEG is required to carry a
    // resolution of 300.
    EXPECT_TRUE(std::regex_search(formats, std::regex("^BMP\\d? 32 24 .* PNG 32 24 .* JPEG 32 24 300"))) << formats;
    EXPECT_EQ(fileBytes(path + ".raw"), renderRaw(config.scene, HALIX_BAYER_RG8, 32, 24));

    // The capture switched to its resolution and back: QuickROI 1, then 0.
    std::vector<std::string> choices;
    for (const NewModelCall& call : camera->calls("SetParam", tqcam::kConfigText))
        choices.push_back(call.text);
    // The first and last choices are compared, so further switches between them would be accepted.
    ASSERT_GE(choices.size(), 2u);
    EXPECT_EQ(choices.front(), "QuickROI=32x24");
    EXPECT_EQ(choices.back(), "QuickROI=64x48");

    // Counted from after the capture, so frames delivered earlier cannot satisfy the wait.
    const int before = frames.count();
    EXPECT_TRUE(frames.waitFor(before + 3)) << "the preview streams again";
    ASSERT_EQ(library->CameraGetImageSize(id, &roi, &x, &y, &width, &height, 0), 1);
    EXPECT_EQ(width, 64);
}

TEST_F(NewModelFiles, SixteenBitRawFilesHoldTheUpperByteFirst)
{
    ASSERT_EQ(library->CameraSetMediaType(id, 33), 1);
    EXPECT_EQ(camera->configValue("Source"), "RAW16");
    streamAndRecord();
    ASSERT_TRUE(frames.waitFor(1));
    const std::string path = freshFolder("new-capture-16") + "/still";
    ASSERT_EQ(library->CameraCaptureFile(id, path.c_str(), kRaw, 90), 1);
    const std::vector<uint8_t> raw = fileBytes(path + ".raw");
    ASSERT_EQ(raw.size(), 64u * 48u * 2u);
    const RawFormat format{Cfa::RG, 16, RawFormat::Layout::Word};
    // The first two samples, one from the interior and the last. Index 64 * 20 + 33 = 1313 gives
    // column 1313 % 64 = 33 and row 1313 / 64 = 20, and its bytes are at 2626 and 2627.
    for (int at : {0, 1, 64 * 20 + 33, 64 * 48 - 1}) {
        const uint16_t sample = sampleAt(config.scene, format, at % 64, at / 64, 64, 48);
        // A sample of 0x1234 has to appear in the file as 0x12, then 0x34.
        EXPECT_EQ(raw[static_cast<size_t>(at) * 2], sample >> 8) << at;
        EXPECT_EQ(raw[static_cast<size_t>(at) * 2 + 1], sample & 0xFF) << at;
    }
}

// Uses /dev/full, which can be opened but fails writes for lack of space, to tell a failed write
// from a failed creation.
TEST_F(NewModelFiles, CaptureFailuresAreKeptAndReportedAsFailures)
{
    streamAndRecord();
    ASSERT_TRUE(frames.waitFor(1));
    const std::string folder = freshFolder("new-capture-failures");
    // A RAW file whose write fails: a later JPEG does not turn the result into success.
    fs::create_symlink("/dev/full", folder + "/full.raw");
    EXPECT_EQ(library->CameraCaptureFile(id, (folder + "/full").c_str(), kRaw | kJpeg, 90), HALIX_RAW_WRITE_FAILED);
    EXPECT_TRUE(fs::exists(folder + "/full.jpg"));
    // PNG failures are reported: a file that cannot be written, one that cannot be created.
    fs::create_symlink("/dev/full", folder + "/png.png");
    EXPECT_EQ(library->CameraCaptureFile(id, (folder + "/png").c_str(), kPng, 90), HALIX_RAW_WRITE_FAILED);
    // A directory that already has the file's name makes the opening itself fail, so the answer is
    // the create error and not the write error. PNG shares both codes with RAW.
    fs::create_directory(folder + "/dir.png");
    EXPECT_EQ(library->CameraCaptureFile(id, (folder + "/dir").c_str(), kPng, 90), HALIX_RAW_CREATE_FAILED);
    // A capture that obtains no frame of its size is not a success.
    // Every wait for a frame times out (1000 ms and the exposure of 10 ms).
    camera->clearJournal();
    // 1010 is the timeout the library passes, 1000 + 10, and selects which GetFrame calls fail.
    // The journal count below shows three such attempts before the capture gives up.
    camera->fail("GetFrame", 1010, -1000);
    EXPECT_EQ(library->CameraCaptureFile(id, (folder + "/none").c_str(), kBmp, 90), HALIX_NO_VALID_FRAME);
    EXPECT_FALSE(fs::exists(folder + "/none.bmp"));
    EXPECT_EQ(camera->calls("GetFrame", 1010).size(), 3u);
    camera->fail("GetFrame", 1010, 1);

    ASSERT_EQ(library->CameraStop(id), 1);
    EXPECT_EQ(library->CameraCaptureFile(id, (folder + "/stopped").c_str(), kBmp, 90), 0) << "not playing";
}

TEST_F(NewModelFiles, SaveCurrentImageWritesTheCallersFrame)
{
    const std::string path = freshFolder("new-save") + "/frame";
    // A width of 3 makes row padding visible: 3 * 3 = 9 bytes are padded to 12, two rows take 24,
    // and with 54 bytes of BMP headers the file has 78.
    const std::vector<uint8_t> bgr = expectedBgr(config.scene, HALIX_BAYER_RG8, 3, 2);
    HalixFrameInfo info{};
    info.word[HALIX_FRAME_FORMAT] = HALIX_RGB24;
    info.word[HALIX_FRAME_WIDTH] = 3;
    info.word[HALIX_FRAME_HEIGHT] = 2;
    std::vector<uint8_t> data = bgr;
    ASSERT_EQ(library->CameraSaveBMPFile(id, path.c_str(), data.data(), &info), 1);
    EXPECT_EQ(fs::file_size(path + ".bmp"), 78u) << "rows padded to four bytes";
    EXPECT_EQ(cv::norm(cv::imread(path + ".bmp"), topDown(bgr, 3, 2), cv::NORM_INF), 0.0);
    EXPECT_EQ(library->CameraSaveCurrentImage(id, path.c_str(), data.data(), &info, kRaw, 0), -4) << "RGB is no raw";
    EXPECT_EQ(library->CameraSaveCurrentImage(id, path.c_str(), nullptr, &info, kBmp, 0), -4);
    EXPECT_EQ(library->CameraSaveCurrentImage(id + 1, path.c_str(), data.data(), &info, kBmp, 0), -1100);
}

TEST_F(NewModelFiles, AThreeSecondRecordingGivesAnAviThatFfprobeCounts)
{
    platform::ManualClock clock(1000);
    // Fixes the reported rate at 25 frames a second, so the 75 frames recorded below should last
    // 75 / 25 = 3 seconds.
    patchRecord(tqcam::kFrameStatistics, tqcam::statistics::kRate, bytesOf(25.0f));
    const std::string folder = freshFolder("new-record");
    streamAndRecord();
    ASSERT_TRUE(frames.waitFor(2));
    // The path ends in a slash and names no file, so the library makes up the name; the pattern
    // below expects the camera's name and a 14-digit time.
    ASSERT_EQ(library->CameraStartRecordVideo(id, (folder + "/").c_str()), 1);
    EXPECT_EQ(library->CameraStartRecordVideo(id, (folder + "/").c_str()), -11) << "already recording";
    recordFrames(75);
    ASSERT_EQ(library->CameraStopRecordVideo(id), 1);
    EXPECT_EQ(library->CameraStopRecordVideo(id), -10);

    const std::vector<std::string> files = filesIn(folder, ".avi");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(fs::path(files[0]).filename().string(), std::regex("CAM-Dravo-A@0-20\\d{12}\\.avi")))
        << files[0];
    EXPECT_EQ(ffprobeFrameCount(files[0]), 75);
    const std::string duration =
        toolOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + files[0] + "'");
    // An empty answer is read as 0, so a missing duration fails the comparison instead of making
    // stod throw. The tolerance of 0.05 s is little more than one frame of 0.04 s.
    EXPECT_NEAR(std::stod(duration.empty() ? "0" : duration), 3.0, 0.05);
    cv::VideoCapture video(files[0]);
    cv::Mat first;
    ASSERT_TRUE(video.read(first));
    EXPECT_EQ(first.size(), cv::Size(64, 48));
    float rate = 0;
    ASSERT_EQ(library->CameraGetRecordRate(id, &rate), 1);
    EXPECT_EQ(rate, 25.0f);
}

TEST_F(NewModelFiles, RollOversWithinOneSecondGetFilesOfTheirOwn)
{
    platform::ManualClock clock(1000);
    const std::string folder = freshFolder("new-rollover");
    streamAndRecord();
    EXPECT_EQ(library->CameraSetRecordFileSize(id, 1), -4);
    // The limit of 2 is small enough for eight frames to spread over at least three files, while 1
    // is refused.
    ASSERT_EQ(library->CameraSetRecordFileSize(id, 2), 1);
    ASSERT_EQ(library->CameraStartRecordVideoEx(id, (folder + "/clip").c_str()), 1);
    recordFrames(8);
    ASSERT_EQ(library->CameraStopRecordVideo(id), 1);
    const std::vector<std::string> files = filesIn(folder, ".avi");
    ASSERT_GE(files.size(), 3u);
    int total = 0;
    int empty = 0;
    for (const std::string& file : files) {
        EXPECT_TRUE(std::regex_match(fs::path(file).filename().string(), std::regex("clip-20\\d{12}(-\\d+)?\\.avi")))
            << file;
        const int count = ffprobeFrameCount(file);
        // Counts below one, negative ones included, mark the file as empty, and the max below
        // keeps a negative count from lowering the total.
        empty += count < 1 ? 1 : 0;
        total += std::max(count, 0);
    }
    EXPECT_LE(empty, 1) << "only the file opened by the last roll-over may have no frame yet";
    EXPECT_EQ(total, recorded.load()) << "no file was overwritten";
}

TEST_F(NewModelFiles, RecordingPathsBeyondThePlatformLimitAreRefused)
{
    platform::ManualClock clock(1000);
    const std::string folder = freshFolder("new-record-long");
    // 5000 characters exceed the 4096 of Linux's PATH_MAX even without the folder. Both refusals
    // must come before an encoder is opened.
    EXPECT_EQ(library->CameraStartRecordVideoEx(id, (folder + "/" + std::string(5000, 'n')).c_str()), -4);
    EXPECT_EQ(library->CameraStartRecordVideoEx(id, ""), -4);
    EXPECT_TRUE(encoderOpens().empty());
    EXPECT_EQ(library->CameraStopRecordVideo(id), -10) << "nothing started";
}

TEST_F(NewModelFiles, FramesOfAnotherSizeThanTheRecordingAreRefused)
{
    platform::ManualClock clock(1000);
    const std::string folder = freshFolder("new-record-size");
    ASSERT_EQ(library->CameraStartRecordVideoEx(id, (folder + "/clip").c_str()), 1);
    // Nothing streams here; the frames are handed in directly. This buffer has 32 * 24 * 3 = 2304
    // bytes against 9216 for a 64x48 frame, so the size must be checked before the pixels are
    // read.
    std::vector<uint8_t> small(32 * 24 * 3);
    HalixFrameInfo info{};
    info.word[HALIX_FRAME_FORMAT] = HALIX_RGB24;
    info.word[HALIX_FRAME_WIDTH] = 32;
    info.word[HALIX_FRAME_HEIGHT] = 24;
    EXPECT_EQ(library->CameraRecordFrame(id, small.data(), &info), -4);
    std::vector<uint8_t> whole(64 * 48 * 3);
    info.word[HALIX_FRAME_WIDTH] = 64;
    info.word[HALIX_FRAME_HEIGHT] = 48;
    // The refused frame must not end the recording: the next one of the right size is accepted and
    // is the only one in the file.
    EXPECT_EQ(library->CameraRecordFrame(id, whole.data(), &info), 1);
    ASSERT_EQ(library->CameraStopRecordVideo(id), 1);
    EXPECT_EQ(ffprobeFrameCount(filesIn(folder, ".avi").at(0)), 1);
}

TEST_F(NewModelFiles, CloseWhileRecordingFinishesTheFile)
{
    platform::ManualClock clock(1000);
    const std::string folder = freshFolder("new-record-close");
    streamAndRecord();
    ASSERT_EQ(library->CameraStartRecordVideoEx(id, (folder + "/clip").c_str()), 1);
    recordFrames(5);
    // Closes the camera with neither CameraStop nor CameraStopRecordVideo before it, so the close
    // alone has to finish the file and release the encoder.
    ASSERT_EQ(library->CameraUnInit(id), 1);
    const std::vector<std::string> files = filesIn(folder, ".avi");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ffprobeFrameCount(files[0]), recorded.load());
    EXPECT_EQ(liveEncoders(), 0);
}

}  // namespace

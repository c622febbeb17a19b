// Image files and AVI recordings of legacy-model cameras, read back by independent tools.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <regex>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <outside/usb3/EncoderSim.h>
#include <outside/usb3/Scene.h>
#include <platform/Clock.h>
#include <platform/DiskSpace.h>
#include <platform/ManualClock.h>
#include <platform/MessageBox.h>

#include "FileChecks.h"
#include "FrameWaiter.h"
#include "SmallDisk.h"
#include "Usb3Library.h"
#include "ToolOutput.h"

namespace fs = std::filesystem;
using namespace vantri::testing;
using namespace outside::usb3;

namespace {

// The tests write stills and recordings from a simulated camera and read them back with OpenCV,
// ImageMagick and ffprobe. The fixture opens the camera before each test; the shared frame
// callback processes every frame and, while a flag is up, records it and counts the ones the
// library accepted. A test starts a recording, raises the flag, waits for frames, lowers the flag
// and stops, after which the accepted count must equal the number of frames found in the files.
// The remaining tests provoke failures, check their codes, or read settings back.
class LegacyFiles : public ::testing::Test {
protected:
    // A failed ASSERT in here keeps GoogleTest from running the test body, so the tests can rely
    // on an open camera.
    void SetUp() override
    {
        camera = plugLegacyCamera("Sim", config);
        HalixDeviceInfo list[1]{};
        int count = 1;
        ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
        ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, config.friendlyName.c_str(), nullptr, &id), 1);
    }

    // Streams with every frame processed and, while `recording` is set, recorded.
    void streamAndRecord()
    {
        setFrameReceiver(id, [this](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
            unsigned char* rgb = library.Halix1_CameraISP(cameraId, frame, info);
            // Without a processed image there is nothing to record, and the frame is not counted
            // either.
            if (!rgb)
                return;
            if (recording) {
                const int result = library.Halix1_CameraRecordFrame(cameraId, rgb, info);
                // Keeps only the first failure: the exchange succeeds just while the stored value
                // is 0. When a disk fills up, -1300 is stored, and the -1 answers of later frames
                // leave it alone. The variable is new for each frame because a failed exchange
                // overwrites it.
                int none = 0;
                if (result == 1)
                    ++recorded;
                else
                    firstRecordFailure.compare_exchange_strong(none, result);
            }
            // Added last, so a test that has waited for a frame also knows that its recording
            // attempt is over.
            frames.add();
        });
        // A failed ASSERT leaves only this method, not the test that called it.
        ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    }

    // What the frame callback uses goes after the library, which stops its threads first.
    FrameWaiter frames;
    std::atomic<bool> recording{false};
    // Counts only frames answered with 1, which makes it the expected number of frames in the
    // files.
    std::atomic<int> recorded{0};
    std::atomic<int> firstRecordFailure{0};
    Usb3Library library;
    LegacyCameraConfig config = testCamera();
    std::shared_ptr<SimulatedLegacyCamera> camera;
    int id = 0;
};

TEST_F(LegacyFiles, CaptureAtAnotherResolutionWritesEveryFileTypeAndStreamingGoesOn)
{
    streamAndRecord();
    ASSERT_TRUE(frames.waitFor(2));
    // The last argument picks which size is meant: 1 is the size for captures, 0 the one for the
    // preview. The checks with 1 give 32 x 24, and the one with 0 at the end still gives a width
    // of 64.
    ASSERT_EQ(library.Halix1_CameraSetImageSizeSel(id, 1, 1), 1);
    int roi = -1, x = -1, y = -1, width = 0, height = 0;
    ASSERT_EQ(library.Halix1_CameraGetImageSize(id, &roi, &x, &y, &width, &height, 1), 1);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 24);

    const std::string folder = freshFolder("legacy-capture");
    const std::string path = folder + "/still";
    // The four bits ask for all four file types in one call, each with its own extension added to
    // the path.
    ASSERT_EQ(library.Halix1_CameraCaptureFile(id, path.c_str(), 1 | 2 | 4 | 8, 95), 1);
    const cv::Mat expected = topDown(expectedBgr(config.scene, HALIX_BAYER_RG8, 32, 24), 32, 24);
    expectImageFiles(path, expected);
    const std::string formats =
        toolOutput("identify -format '%m %w %h ' '" + path + ".bmp' '" + path + ".png' '" + path + ".jpg'");
    // The digit after BMP is optional because identify may name the variant of the format there.
    EXPECT_TRUE(std::regex_match(formats, std::regex("BMP\\d? 32 24 PNG 32 24 JPEG 32 24 "))) << formats;
    // One byte per pixel and no header, so 32 x 24 gives 768 bytes.
    EXPECT_EQ(fs::file_size(path + ".RAW"), 32u * 24u);
    std::ifstream raw(path + ".RAW", std::ios::binary);
    const std::vector<uint8_t> rawBytes((std::istreambuf_iterator<char>(raw)), {});
    EXPECT_EQ(rawBytes, renderRaw(config.scene, HALIX_BAYER_RG8, 32, 24));

    // Counted after the capture returned, so the three frames waited for show that the stream
    // survived the change of size.
    const int before = frames.count();
    EXPECT_TRUE(frames.waitFor(before + 3)) << "the preview streams again";
    ASSERT_EQ(library.Halix1_CameraGetImageSize(id, &roi, &x, &y, &width, &height, 0), 1);
    EXPECT_EQ(width, 64);
}

TEST_F(LegacyFiles, CaptureChecksTheFolderAndReportsTheFirstFailedFile)
{
    streamAndRecord();
    ASSERT_TRUE(frames.waitFor(1));
    EXPECT_EQ(library.Halix1_CameraCaptureFile(id, "/no/such/folder/still", 2, 90), -4);
    const std::string folder = freshFolder("legacy-failed-capture");
    // A directory that bears the name of the JPEG file makes exactly this one file impossible to
    // write.
    fs::create_directory(folder + "/still.jpg");
    platform::MessageBoxCapture boxes;
    EXPECT_EQ(library.Halix1_CameraCaptureFile(id, (folder + "/still").c_str(), 1 | 2, 90), -1300)
        << "the JPEG cannot be written, the BMP can";
    EXPECT_TRUE(fs::exists(folder + "/still.bmp"));
    ASSERT_EQ(library.Halix1_CameraStop(id), 1);
    // Capturing needs a playing camera; once stopped, the answer is -1103 although the folder is
    // there.
    EXPECT_EQ(library.Halix1_CameraCaptureFile(id, (folder + "/still").c_str(), 2, 90), -1103);
}

TEST_F(LegacyFiles, RecordingGivesAnAviWhoseFramesFfprobeCounts)
{
    platform::ManualClock clock(1000);
    const std::string folder = freshFolder("legacy-record");
    streamAndRecord();
    ASSERT_TRUE(frames.waitFor(2));
    // The path ends in a slash and holds no file name, so the library builds one itself: CAM, the
    // friendly name and a time stamp of 14 digits.
    ASSERT_EQ(library.Halix1_CameraStartRecordVideo(id, (folder + "/").c_str()), 1);
    recording = true;
    // Relative to the current count, since frames have been arriving all along.
    ASSERT_TRUE(frames.waitFor(frames.count() + 12));
    recording = false;
    ASSERT_EQ(library.Halix1_CameraStopRecordVideo(id), 1);

    const std::vector<std::string> files = filesIn(folder, ".avi");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(fs::path(files[0]).filename().string(), std::regex("CAM-USB3 Camera@0-20\\d{12}\\.avi")))
        << files[0];
    // Equal even if a frame was in hand when the flag went down: a frame that comes after the stop
    // is not answered with 1 and so is not counted.
    EXPECT_EQ(ffprobeFrameCount(files[0]), recorded.load());
    cv::VideoCapture video(files[0]);
    ASSERT_TRUE(video.isOpened());
    cv::Mat first;
    ASSERT_TRUE(video.read(first));
    EXPECT_EQ(first.size(), cv::Size(64, 48));
    const std::vector<EncoderOpen> opens = encoderOpens();
    ASSERT_EQ(opens.size(), 1u);
    // The manual clock is never advanced here, so no exact rate can be expected, only that the
    // encoder is given at least 1.
    EXPECT_GE(opens[0].framesPerSecond, 1.0f);
    // The quality used when none has been set.
    EXPECT_EQ(opens[0].quality, 30);
}

// The image rate by the clock seam, which moves only where the test moves it: 12 frames
// 100 ms apart read 10 fps, a recording started then has 10 fps in its file, and more than
// a second without frames reads 0.
TEST_F(LegacyFiles, FrameRateFollowsTheFramesAndTheRecordingCarriesIt)
{
    platform::ManualClock clock(1000);
    // Sleeps take a millisecond of real time, so the library's threads keep going although the
    // manual clock stands still.
    platform::setSleepFunction([](uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    const std::unique_ptr<void, void (*)(void*)> restoreSleep(nullptr, [](void*) { platform::setSleepFunction({}); });
    std::atomic<int> paced{0};
    std::atomic<bool> endFrames{false};
    std::atomic<bool> framesEnded{false};
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        unsigned char* rgb = library.Halix1_CameraISP(cameraId, frame, info);
        if (recording && rgb && library.Halix1_CameraRecordFrame(cameraId, rgb, info) == 1)
            ++recorded;
        // Every frame's bookkeeping follows its callback.
        if (paced < 12) {
            ++paced;
            // Moved inside the callback, so the library finds each of the first 12 frames 100 ms
            // after the one before: 12 frames in 1200 ms make 10 a second.
            clock.advance(100);
        }
        if (endFrames) {
            // Called from the callback, before the next read can begin, so the frame in hand is
            // the last good one. The huge count keeps every later read failing.
            camera->failFrames(-1000, std::numeric_limits<int>::max());
            framesEnded = true;
        }
        frames.add();
    });
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    // Two more than the 12 paced frames. Callbacks run one after another, so by then the
    // bookkeeping of the twelfth is done.
    ASSERT_TRUE(frames.waitFor(14));
    float rate = -1.0f;
    ASSERT_EQ(library.Halix1_CameraGetRecordRate(id, &rate), 1);
    EXPECT_FLOAT_EQ(rate, 10.0f) << "12 frames 100 ms apart";

    const std::string path = freshFolder("legacy-rate") + "/rate.avi";
    // Takes the complete file name as it stands, without adding a time stamp.
    ASSERT_EQ(library.Halix1_CameraStartRecordVideoEx(id, path.c_str()), 1);
    recording = true;
    ASSERT_TRUE(waitUntil([&] { return recorded >= 5; })) << "frames recorded";
    recording = false;
    ASSERT_EQ(library.Halix1_CameraStopRecordVideo(id), 1);
    EXPECT_EQ(toolOutput("ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" +
                         path + "'"),
              "10/1");

    endFrames = true;
    // Once a read after the last frame failed, that frame's bookkeeping is done.
    ASSERT_TRUE(waitUntil([&] { return framesEnded && camera->frameFailuresLeft() < std::numeric_limits<int>::max(); }))
        << "frames end";
    // Just over the one second after which the rate reads 0.
    clock.advance(1100);
    // Polled, because the rate need not have dropped by the first query.
    EXPECT_TRUE(waitUntil([&] {
        library.Halix1_CameraGetRecordRate(id, &rate);
        return rate == 0.0f;
    })) << "1.1 s without frames, rate " << rate;
    EXPECT_EQ(library.Halix1_CameraStop(id), 1);
}

TEST_F(LegacyFiles, SmallSizeLimitRollsTheRecordingOverIntoSeveralFiles)
{
    platform::ManualClock clock(1000);
    const std::string folder = freshFolder("legacy-rollover");
    streamAndRecord();
    // The smallest limit the library takes, as 0 is refused, so a handful of frames is enough for
    // several files.
    ASSERT_EQ(library.Halix1_CameraSetRecordFileSize(id, 1), 1);
    ASSERT_EQ(library.Halix1_CameraStartRecordVideo(id, (folder + "/clip").c_str()), 1);
    recording = true;
    ASSERT_TRUE(frames.waitFor(frames.count() + 6));
    recording = false;
    ASSERT_EQ(library.Halix1_CameraStopRecordVideo(id), 1);
    const std::vector<std::string> files = filesIn(folder, ".avi");
    ASSERT_GE(files.size(), 3u);
    int total = 0;
    int empty = 0;
    for (const std::string& file : files) {
        // Files opened within the same second share their time stamp, so a number may follow it to
        // keep the names apart.
        EXPECT_TRUE(std::regex_match(fs::path(file).filename().string(), std::regex("clip-20\\d{12}(-\\d+)?\\.avi")))
            << file;
        const int count = ffprobeFrameCount(file);
        empty += count < 1 ? 1 : 0;
        // A file without frames may give a count below 0, which must not reduce the sum.
        total += std::max(count, 0);
    }
    EXPECT_LE(empty, 1) << "only the file opened by the last roll-over may have no frame yet";
    EXPECT_EQ(total, recorded.load());
}

TEST_F(LegacyFiles, RecordingFailuresAnswerTheirCodes)
{
    platform::ManualClock clock(1000);
    const std::string folder = freshFolder("legacy-record-failures");
    streamAndRecord();
    EXPECT_EQ(library.Halix1_CameraStartRecordVideo(id, "/no/such/folder/clip"), -4);
    // The folder is checked before any encoder is opened.
    EXPECT_TRUE(encoderOpens().empty());

    // The encoder's own error 5 shows up in the message box, while the caller gets -1300.
    setEncoderBehaviour(EncoderBehaviour{5, false});
    platform::MessageBoxCapture boxes;
    EXPECT_EQ(library.Halix1_CameraStartRecordVideo(id, (folder + "/clip").c_str()), -1300);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "InitEncoder err:5");
    // The failed start leaves no encoder behind.
    EXPECT_EQ(liveEncoders(), 0);

    setEncoderBehaviour(EncoderBehaviour{0, true});
    EXPECT_EQ(library.Halix1_CameraStartRecordVideo(id, (folder + "/clip").c_str()), -1301);

    setEncoderBehaviour(EncoderBehaviour{});
    ASSERT_EQ(library.Halix1_CameraStartRecordVideoEx(id, (folder + "/fixed.avi").c_str()), 1);
    recording = true;
    ASSERT_TRUE(frames.waitFor(frames.count() + 3));
    recording = false;
    ASSERT_EQ(library.Halix1_CameraStopRecordVideo(id), 1);
    EXPECT_EQ(filesIn(folder, ".avi"), std::vector<std::string>{folder + "/fixed.avi"});
    EXPECT_EQ(ffprobeFrameCount(folder + "/fixed.avi"), recorded.load());

    // Sixteen bytes are enough, because the call answers before it would use the picture.
    unsigned char rgb[16] = {};
    HalixFrameInfo info{};
    EXPECT_EQ(library.Halix1_CameraRecordFrame(id, rgb, &info), -1) << "not recording";
    // Still not recording, yet the answer is -4 and not -1: the null picture is checked first.
    EXPECT_EQ(library.Halix1_CameraRecordFrame(id, nullptr, &info), -4);
}

// A disk that fills up while recording: the frame that cannot be written answers the file
// error and ends the recording, and the file holds every frame answered with 1.
TEST_F(LegacyFiles, AFullDiskEndsTheRecordingAndLeavesAWholeFile)
{
    // 131072 bytes. An uncompressed frame takes 64 x 48 x 3 = 9216, so about 14 of them would fill
    // the disk; compressed ones take longer.
    SmallDisk disk(128 * 1024);
    if (!disk.whyNot().empty())
        GTEST_SKIP() << disk.whyNot();
    // The monitor's free-space check stays out of it: the write itself finds the disk full.
    platform::setFreeDiskFunction([](const std::string&) -> std::optional<uint64_t> { return uint64_t{1} << 40; });
    platform::ManualClock clock(1000);
    streamAndRecord();
    ASSERT_TRUE(frames.waitFor(2));
    const std::string path = disk.folder() + "/clip.avi";
    ASSERT_EQ(library.Halix1_CameraStartRecordVideoEx(id, path.c_str()), 1);
    recording = true;
    // Ends at the first refused frame; the bound of 10000 only keeps the test finite if none is
    // refused.
    for (int frame = 0; frame < 10000 && firstRecordFailure == 0; ++frame)
        ASSERT_TRUE(frames.waitFor(frames.count() + 1)) << "frames while recording";
    recording = false;
    // Stopped before the checks, so the counts no longer change.
    ASSERT_EQ(library.Halix1_CameraStop(id), 1);
    platform::setFreeDiskFunction({});
    EXPECT_EQ(firstRecordFailure.load(), -1300) << "the write that did not fit";
    EXPECT_EQ(liveEncoders(), 0) << "the file was finished";
    // A full-size picture with matching dimensions, so the -1 below can only be about the
    // recording state.
    unsigned char rgb[64 * 48 * 3] = {};
    HalixFrameInfo info{};
    info.word[HALIX_FRAME_WIDTH] = 64;
    info.word[HALIX_FRAME_HEIGHT] = 48;
    EXPECT_EQ(library.Halix1_CameraRecordFrame(id, rgb, &info), -1) << "no longer recording";
    EXPECT_GT(recorded.load(), 0);
    EXPECT_EQ(ffprobeFrameCount(path), recorded.load()) << "every frame written, and only those";
}

TEST_F(LegacyFiles, SettingsOfRecordingAndFiles)
{
    EXPECT_EQ(library.Halix1_CameraSetPictureDPI(id, 0), -4);
    EXPECT_EQ(library.Halix1_CameraSetPictureDPI(id, 600), 1);
    // 10000 is the highest quality taken. The two refused values after it leave the setting alone,
    // as the read-back shows.
    EXPECT_EQ(library.Halix1_CameraSetRecordAVIQuality(id, 10000), 1);
    EXPECT_EQ(library.Halix1_CameraSetRecordAVIQuality(id, 10001), -4);
    EXPECT_EQ(library.Halix1_CameraSetRecordAVIQuality(id, -1), -4);
    int quality = 0;
    EXPECT_EQ(library.Halix1_CameraGetRecordAVIQuality(id, &quality), 1);
    EXPECT_EQ(quality, 10000);
    EXPECT_EQ(library.Halix1_CameraSetRecordEncoder(id, 3), 1);
    EXPECT_EQ(library.Halix1_CameraSetRecordFileSize(id, 0), -4);
    int size = 0;
    EXPECT_EQ(library.Halix1_CameraGetRecordFileSize(id, &size), 1);
    // The value from before, since the 0 was refused.
    EXPECT_EQ(size, 2048);
    // Read while the library is still loaded, so the settings must reach the file when they are
    // set and not at unload.
    std::ifstream ini(library.folder() + "/VANTRI_VORERE.ini");
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("Quality=10000"), std::string::npos) << text;
    EXPECT_NE(text.find("Encoder=3"), std::string::npos) << text;
}

}  // namespace

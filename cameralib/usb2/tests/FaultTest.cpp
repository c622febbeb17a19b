/*
 * Makes the simulated camera lose data, fall silent, fail requests or vanish, and checks what the
 * client of the library gets to see. Every test starts with a camera plugged and the library
 * initialised, and starts the stream itself if it needs one. Faults are ordered from the camera
 * before the call or the frames they are to hit. The last two tests also look at the EEPROM, for
 * its write protection and for table entries that lie outside the frame.
 */
#include "CameraFixture.h"
#include "BoundedWait.h"

namespace tqvorere::testing {
namespace {

class Faults : public CameraTest {
protected:
    void SetUp() override
    {
        camera = plug(build, 0);
        library = std::make_unique<CameraLibrary>(build.path);
        ASSERT_EQ(library->CameraInit(&FrameRecorder::callback, build.smallIndex, window.handle(), 1, window.handle()), 1);
    }
    // Runs after the test body, even one that a failed ASSERT cut short. A recorder local to the
    // body is gone by then, so frames still arriving find no active recorder and are ignored.
    void TearDown() override
    {
        if (library) {
            library->CameraStop();
            library->CameraUnInit();
        }
    }

    const Build& build = buildNamed("Ferrio");
    // Declared before the library, so it is destroyed after it and the device outlasts the code
    // using it.
    std::unique_ptr<outside::usb2::SimulatedCamera> camera;
    std::unique_ptr<CameraLibrary> library;
};

TEST_F(Faults, LostAndShortTransfersDropOnlyTheirFrames)
{
    FrameRecorder recorder(640, 480);
    ASSERT_EQ(library->CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitFor(3));
    // The byte counts used below are all smaller than one frame of 640 * 480 = 307200 bytes.
    camera->injectLostData(100000, 5000);   // wrong final length
    camera->injectLostData(0, 100000);      // a frame's end without its beginning: resynchronise
    camera->injectLostData(0, 100000);
    camera->injectShortTransfer(150000);
    camera->injectShortTransfer(200000);
    camera->injectReadError();
    const size_t seen = recorder.frameNumbers().size();
    ASSERT_TRUE(recorder.waitFor(seen + 10)) << "streaming goes on after the faults";
    EXPECT_EQ(recorder.misplacedRows(), 0) << "no damaged frame reaches the client";
    const auto numbers = recorder.frameNumbers();
    // Gaps are allowed, since damaged frames are dropped, but a repeated or older frame is not.
    // The numbers have 16 bits, so the run must be too short for them to wrap.
    for (size_t i = 1; i < numbers.size(); ++i)
        ASSERT_GT(numbers[i], numbers[i - 1]);
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(Faults, SilenceTimesTheReadOutAndTheNextFrameArrives)
{
    camera->injectSilence(2500);
    std::vector<uint8_t> raw(640 * 480);
    EXPECT_EQ(library->CameraSnap(raw.data(), 0), 1) << "a read after the time-out gets the next frame";
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(Faults, UnplugMidStreamStopsFramesAndEverythingEndsCleanly)
{
    FrameRecorder recorder(640, 480);
    // Counted before CameraPlay, so a capture thread that outlived the shutdown would make the
    // final count too high.
    const int threadsBefore = threadCount();
    ASSERT_EQ(library->CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitFor(3));
    camera->injectUnplug(120000);
    // Frames stop; the capture thread keeps trying without spinning the processor.
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return !camera->isPlugged(); }, "the cable pulled mid-frame"));
    EXPECT_EQ(library->CameraStop(), 1);
    std::vector<uint8_t> raw(640 * 480);
    EXPECT_EQ(library->CameraSnap(raw.data(), 0), -1) << "the device is gone";
    EXPECT_EQ(library->CameraCaptureFile(stateFile("gone").c_str(), 4, 80, build.smallIndex), 0)
        << "not streaming any more";
    EXPECT_EQ(library->CameraUnInit(), 1);
    // Closes the library before the threads are counted. TearDown then finds a null pointer and
    // does not stop it a second time.
    library.reset();
    EXPECT_EQ(threadCount(), threadsBefore);
}

TEST_F(Faults, FailedRequestsAreReported)
{
    // Only one request fails, so the second read succeeds. The state started at 0, so 0xFF shows
    // that the failed call wrote it.
    camera->failRequests(1);
    unsigned char state = 0;
    EXPECT_EQ(library->CameraReadGpio(&state), -1);
    EXPECT_EQ(state, 0xFF);
    EXPECT_EQ(library->CameraReadGpio(&state), 1);
    camera->answerBadStatus(1);
    char serial[8] = {};
    EXPECT_EQ(library->CameraReadSN(serial, 8), 0);
    EXPECT_EQ(library->CameraReadSN(serial, 8), 1);
    // The eight characters fill the array with no terminating zero, so the length is passed
    // explicitly.
    EXPECT_EQ(std::string(serial, 8), "SIM-QUAR");
}

TEST_F(Faults, SerialNumberAndLotDateRoundTripAndProtectionCloses)
{
    // The text has 33 characters and is refused as too long.
    EXPECT_EQ(library->CameraWriteSN("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345!", 33), 0);
    EXPECT_EQ(library->CameraWriteSN("XYZ", 3), 1);
    EXPECT_FALSE(camera->eepromWritable());
    char back[4] = {1, 1, 1, 1};
    EXPECT_EQ(library->CameraReadSN(back, 3), 1);
    EXPECT_EQ(std::string(back, 3), "XYZ");
    EXPECT_EQ(back[3], 1) << "an odd length stores no byte past it";
    // A word holds two characters, the earlier one in the high byte. The third character stands
    // alone at 0x2402 as 0x5A00, with a zero low byte.
    EXPECT_EQ(camera->eepromWord(0x2402), 'Z' << 8);
    uint16_t year = 0;
    unsigned char month = 0, day = 0;
    EXPECT_EQ(library->CameraReadBN(&year, &month, &day), 1);
    EXPECT_EQ(year, 2012);
    EXPECT_EQ(month, 5);
    EXPECT_EQ(day, 14);
    camera->answerBadStatus(2);
    EXPECT_EQ(library->CameraWriteLotDate(), 0);
    EXPECT_FALSE(camera->eepromWritable()) << "a failed write still closes the EEPROM";
    camera->setEepromWord(0x3FF0, 0xFFFF);
    EXPECT_EQ(library->CameraReadBN(&year, &month, &day), 0) << "erased";
}

TEST_F(Faults, StoredDeadPixelsOutsideTheFrameAreClamped)
{
    // SetUp has already initialised the library, so it is closed and opened again to make it read
    // the table written in between.
    library->CameraUnInit();
    camera->setEepromWord(0x24C0, 0xAA22);
    camera->setEepromWord(0x24C4 + 4 * 4, 0x0404);
    camera->setEepromWord(0x24C6 + 4 * 4, 2);
    // Used as stored, this entry would point to byte 60000 * 640 + 60000 = 38460000 of a frame of
    // 307200 bytes. The second entry, (100, 100), lies inside.
    camera->setEepromWord(0x2500 + 400 * 4, 60000);
    camera->setEepromWord(0x2500 + 400 * 4 + 2, 60000);
    camera->setEepromWord(0x2500 + 400 * 4 + 4, 100);
    camera->setEepromWord(0x2500 + 400 * 4 + 6, 100);
    ASSERT_EQ(library->CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    std::vector<uint8_t> raw(640 * 480), rgb(640 * 480 * 3);
    ASSERT_EQ(library->CameraSnap(raw.data(), 0), 1);
    // Correction changes pixels, so the comparison shows that it does not happen in the caller's
    // buffer.
    const std::vector<uint8_t> copy = raw;
    EXPECT_EQ(library->CameraImageProcess(raw.data(), rgb.data()), 1);
    EXPECT_EQ(raw, copy) << "the caller's frame is not written";
}

}  // namespace
}  // namespace tqvorere::testing

// The record operations, suspension, the live buffers, frame rates and the flash registers,
// through the exported functions against the simulated camera.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GigeTestBench.h"

using namespace gigetest;
using Settings = outside::gige::SimulatedCamera::Settings;

namespace {

constexpr int kUntouched = -5;

// A command frame the camera received: its 4-byte tag and the 4 bytes of its body.
struct Command {
    std::string tag;
    std::vector<uint8_t> body;
    bool operator==(const Command& other) const { return tag == other.tag && body == other.body; }
};

std::ostream& operator<<(std::ostream& out, const Command& command)
{
    out << command.tag << " {";
    for (uint8_t byte : command.body)
        out << ' ' << int(byte);
    return out << " }";
}

std::string tagOf(const std::vector<uint8_t>& frame)
{
    std::string tag(frame.begin() + 14, frame.begin() + 18);
    if (tag[3] < ' ')
        tag = "ZZZ+" + std::to_string(int(tag[3]));
    return tag;
}

// The "ZZZ" command frames with a body, in the order received.
std::vector<Command> commandsAfter(Bench& bench)
{
    bench.sync();
    std::vector<Command> commands;
    for (const auto& frame : bench.camera().requests())
        if (frame.size() == 22 && frame[14] == 'Z' && frame[15] == 'Z' && frame[16] == 'Z' && frame[17] != '\\')
            commands.push_back({tagOf(frame), std::vector<uint8_t>(frame.begin() + 18, frame.end())});
    return commands;
}

// Camera register writes ("ZV"), each as its bytes from the length field on.
std::vector<std::vector<uint8_t>> registerWriteFramesAfter(Bench& bench)
{
    bench.sync();
    std::vector<std::vector<uint8_t>> writes;
    for (const auto& frame : bench.camera().requests())
        if (frame.size() >= 18 && frame[14] == 'Z' && frame[15] == 'V')
            writes.emplace_back(frame.begin() + 12, frame.end());
    return writes;
}

void openQuietly(Bench& bench)
{
    ASSERT_TRUE(openAndInitialise());
    bench.sync();
    bench.camera().clearLog();
}

Bench slowBench(const std::string& model)
{
    return Bench(std::vector<Settings>{slowCamera(model)});
}

}  // namespace

TEST(GainInfo, RecordGoesThroughTheSettersAndGettersOfItsType)
{
    const struct {
        const char* model;
        YR_GainInfo set;
        YR_STATUS setStatus;
        YR_GainInfo read;
        YR_STATUS readStatus;
    } cases[] = {
        {"JX716DK", {1, 0, 600, 2, {5, 100, 100, 120, 90}}, YR_SUCCESS, {1, 0, 630, 1, {5, 100, 100, 120, 90}},
         YR_SUCCESS},
        // The range is brought into 1 to 15; type 4 reads its gains back from the codes it sent.
        {"JX248DW", {0, 1, 20, 0, {3, 3, 3, 3, 3}}, YR_ERR_PARAM, {0, 1, 15, 1, {3, 3, 3, 3, 3}}, YR_SUCCESS},
        {"JX472DK", {1, 1, 64, 16, {16, 16, 16, 40, 20}}, YR_SUCCESS, {1, 1, 64, 16, {16, 16, 16, 40, 20}},
         YR_SUCCESS},
        // A gain out of the range changes no gain (kUntouched: the gains held before).
        {"JX472DW", {1, 0, 64, 16, {16, 16, 16, 100, 20}}, YR_ERR_PARAM,
         {1, 0, 64, 16, {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}}, YR_SUCCESS},
        // Type 13 has no gains: its record reads empty with the maximum 1.
        {"JX263DW", {1, 1, 10, 1, {1, 1, 1, 1, 1}}, YR_ERR_NO_DEVICE | YR_ERR_PARAM, {0, 0, 1, 0, {0, 0, 0, 0, 0}},
         YR_ERR_NO_DEVICE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Bench bench = slowBench(c.model);
        openQuietly(bench);
        YR_GainValue before{};
        YR_GetGainValue(&before, 0);
        EXPECT_EQ(YR_SetGainInfo(c.set, 0), c.setStatus);
        YR_GainInfo read{kUntouched, kUntouched, kUntouched, kUntouched, {kUntouched}};
        EXPECT_EQ(YR_GetGainInfo(&read, 0), c.readStatus);
        EXPECT_EQ(read.enable, c.read.enable);
        EXPECT_EQ(read.autoGain, c.read.autoGain);
        EXPECT_EQ(read.maximum, c.read.maximum);
        EXPECT_EQ(read.minimum, c.read.minimum);
        const int32_t held[5] = {before.global, before.g1, before.g2, before.r, before.b};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(read.gain[i], c.read.gain[i] == kUntouched ? held[i] : c.read.gain[i]) << "gain " << i;
    }
}

TEST(ExposureInfo, RecordGoesThroughTheSettersAndGettersOfItsType)
{
    const struct {
        const char* model;
        YR_ExposureInfo set;
        YR_STATUS setStatus;
        YR_ExposureInfo read;  // the reserved words stay as the caller had them
    } cases[] = {
        // The range is the type's whatever the record holds; the value is kept within it.
        {"JX716DW", {1, 0, 10, 5, 500, {}}, YR_SUCCESS, {1, 0, 32765, 1, 500, {}}},
        {"JX716DK", {0, 1, 10, 5, 40000, {}}, YR_SUCCESS, {0, 1, 32765, 1, 32765, {}}},
        {"JX284DK", {1, 1, 0, 0, 70000, {}}, YR_SUCCESS, {1, 1, 65535, 1, 65535, {}}},
        {"JX251DK", {0, 0, 0, 0, 300, {}}, YR_SUCCESS, {0, 0, 65535, 1, 300, {}}},
        // Type 13 takes no exposure value: the record reads the flags, and nothing after the
        // range that fails.
        {"JX263DW", {1, 1, 0, 0, 300, {}}, YR_ERR_NO_DEVICE, {1, 1, kUntouched, kUntouched, kUntouched, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Bench bench = slowBench(c.model);
        openQuietly(bench);
        EXPECT_EQ(YR_SetExposureInfo(c.set, 0), c.setStatus);
        YR_ExposureInfo read{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched,
                             {kUntouched, kUntouched, kUntouched, kUntouched}};
        EXPECT_EQ(YR_GetExposureInfo(&read, 0), YR_SUCCESS) << "always";
        EXPECT_EQ(read.enable, c.read.enable);
        EXPECT_EQ(read.autoExposure, c.read.autoExposure);
        EXPECT_EQ(read.maximum, c.read.maximum);
        EXPECT_EQ(read.minimum, c.read.minimum);
        EXPECT_EQ(read.value, c.read.value);
        for (int reserved : read.reserved)
            EXPECT_EQ(reserved, kUntouched) << "reserved words are not written";
    }
}

// The snapshot record: stored with its exposure time and trigger frequency brought into
// their ranges, then applied (mode, debounce, exposure time, trigger period and count, I/O).
TEST(SnapInfo, RecordIsKeptWithinItsRangesAndAppliedInOrder)
{
    const struct {
        const char* model;
        YR_SnapInfo set;
        std::vector<Command> commands;
        YR_SnapInfo read;
        int imageCountMaximum;
    } cases[] = {
        // Type 7 at its full width of 2592 triggers at most 14 times a second.
        {"JX472DK",
         {0, 1, 20, 3000000, 50, 3, 9, 9, 9, 9, 1, 1},
         {{"ZZZ^", {0x00, 0x00, 0x20, 0x11}},
          {"ZZZ]", {0x00, 0x00, 0x00, 20}},
          {"ZZZ+1", {0x00, 0x01, 0x17, 0x04}},  // 1000000 / 14 microseconds
          {"ZZZ+2", {0x00, 0x00, 0x00, 0x03}},
          {"ZZZ^", {0x00, 0x00, 0x20, 0x11}}},
         {0, 1, 20, 2000000, 14, 3, 2000000, 10, 14, 1, 1, 1},
         14},
        // Preview: the trigger state reads 0; a negative image count goes out as 0.
        {"JX716DW",
         {1, 2, 5, 5, 0, -2, 0, 0, 0, 0, 3, 0},
         {{"ZZZ^", {0x80, 0x00, 0x10, 0x00}},
          {"ZZZ]", {0x00, 0x00, 0x00, 0x05}},
          {"ZZZ+1", {0x00, 0x0F, 0x42, 0x40}},  // 1000000 microseconds
          {"ZZZ+2", {0x00, 0x00, 0x00, 0x00}},
          {"ZZZ^", {0x80, 0x00, 0x10, 0x00}}},
         {1, 0, 5, 10, 1, -2, 2000000, 10, 100, 1, 3, 0},
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Bench bench = slowBench(c.model);
        openQuietly(bench);
        EXPECT_EQ(YR_SetSnapInfo(c.set, 0), YR_SUCCESS);
        EXPECT_EQ(commandsAfter(bench), c.commands);
        YR_SnapInfo read{};
        ASSERT_EQ(YR_GetSnapInfo(&read, 0), YR_SUCCESS);
        const int32_t* got = &read.mode;
        const int32_t* expected = &c.read.mode;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(got[i], expected[i]) << "word " << i << " of the record";
        int frequency = kUntouched, count = kUntouched;
        ASSERT_EQ(YR_GetSnapTrigFreqImgCount(&frequency, &count, 0), YR_SUCCESS);
        EXPECT_EQ(frequency, c.read.triggerFrequency);
        EXPECT_EQ(count, c.read.imageCount);
        YR_Range countRange{};
        ASSERT_EQ(YR_GetTrigImgCountRange(&countRange, 0), YR_SUCCESS);
        EXPECT_EQ(countRange.maximum, c.imageCountMaximum);
        EXPECT_EQ(countRange.minimum, 0);
    }
}

TEST(SnapInfo, DebounceTimeIsSentAndKept)
{
    Bench bench = slowBench("JX472DK");
    openQuietly(bench);
    int time = kUntouched;
    ASSERT_EQ(YR_GetSnapDebounceTime(&time, 0), YR_SUCCESS);
    EXPECT_EQ(time, 20) << "the parameter file's default";

    EXPECT_EQ(YR_SetSnapDebounceTime(300, 0), YR_SUCCESS);

    EXPECT_EQ(commandsAfter(bench), (std::vector<Command>{{"ZZZ]", {0x00, 0x00, 0x01, 0x2C}}}));
    ASSERT_EQ(YR_GetSnapDebounceTime(&time, 0), YR_SUCCESS);
    EXPECT_EQ(time, 300);
    YR_SnapInfo snap{};
    ASSERT_EQ(YR_GetSnapInfo(&snap, 0), YR_SUCCESS);
    EXPECT_EQ(snap.debounceTime, 300);
    EXPECT_EQ(YR_GetSnapDebounceTime(nullptr, 0), YR_ERR_PARAM);
    EXPECT_EQ(YR_GetSnapDebounceTime(&time, YR_MAX_DEVICES), YR_ERR_PARAM);
}

// Suspension holds the capture thread between frames; flags that share a bit with the
// suspension in force return at once; 0 resumes.
TEST(Suspend, HoldsAndResumesCapture)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    FrameSink sink(0);
    EXPECT_EQ(YR_SuspendCapture(1, 0), YR_ERR_FAILED) << "no capture thread";
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    const struct {
        int flags;
        YR_STATUS status;
        bool framesFlow;
    } steps[] = {
        {0, YR_SUCCESS, true}, {1, YR_SUCCESS, false}, {3, YR_SUCCESS, false},
        {2, YR_SUCCESS, false}, {0, YR_SUCCESS, true},  {4, YR_SUCCESS, false},
        {0, YR_SUCCESS, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE("flags " + std::to_string(step.flags));
        EXPECT_EQ(YR_SuspendCapture(step.flags, 0), step.status);
        const int before = sink.frames();
        if (step.framesFlow) {
            EXPECT_TRUE(sink.waitForFrames(before + 2)) << "frames stopped";
        } else {
            ASSERT_TRUE(waitForFramesSent(bench.camera(), 3));
            EXPECT_EQ(sink.frames(), before) << "a frame came while suspended";
        }
    }
    EXPECT_EQ(YR_StopCapture(0), YR_SUCCESS);
    EXPECT_EQ(YR_SuspendCapture(1, 0), YR_ERR_FAILED) << "stopped";
    EXPECT_EQ(YR_SuspendCapture(0, 0), YR_ERR_FAILED) << "stopped";
}

// The live buffers: the reassembled raw frame (not written for the grey types that store
// their packets straight into the processed image) and the processed image.
TEST(LiveBuffers, RawAndProcessedFramesByType)
{
    const struct {
        const char* model;
        int width, height;
        bool rawWritten;
        int channels;
    } cases[] = {{"JX716DK", 752, 480, true, 3}, {"JX716DW", 752, 480, false, 1}, {"JX251DW", 1280, 1024, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Bench bench(c.model);
        YR_FrameInfo info{};
        ASSERT_EQ(YR_GetRawData(&info, 0), YR_SUCCESS);
        EXPECT_EQ(info.data, nullptr) << "no buffers before capture is prepared";
        ASSERT_TRUE(openAndInitialise());
        FrameSink sink(0);
        ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
        ASSERT_TRUE(sink.waitForSettledFrames(bench.camera())) << "no frames";
        ASSERT_EQ(YR_StopCapture(0), YR_SUCCESS);

        ASSERT_EQ(YR_GetRawData(&info, 0), YR_SUCCESS);
        ASSERT_NE(info.data, nullptr);
        ASSERT_EQ(info.width, c.width);
        ASSERT_EQ(info.height, c.height);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.index, 0);
        const size_t pixels = size_t(c.width) * size_t(c.height);
        const std::vector<uint8_t> raw(info.data, info.data + pixels);
        if (c.rawWritten)
            EXPECT_TRUE(raw == bench.camera().lastRawFrame()) << "the raw frame the camera sent";
        else
            EXPECT_EQ(raw, std::vector<uint8_t>(raw.size(), 0)) << "not written";

        ASSERT_EQ(YR_GetRGBData(&info, 0), YR_SUCCESS);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_TRUE(std::vector<uint8_t>(info.data, info.data + pixels * size_t(c.channels)) == sink.lastFrame())
            << "the frame delivered last";
    }
}

// The frame rate is the count of frames in a window of more than 2000 ms, halved (whole
// frames): the first frame after the window's end closes it.
TEST(FrameRate, FramesInEachWindowHalved)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    ASSERT_EQ(YR_SetPreviewSnapMode(0, 0, 0), YR_SUCCESS);
    bench.sync();  // the camera sends only triggered frames
    // The windows move the clock on faster than heartbeats come: without heartbeats the
    // watchdog cannot take the jumps for a lost link.
    bench.camera().setHeartbeats(false);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    // The thread counts a frame in the window after its callback: the time moves on only
    // once the frame is counted.
    const auto completed = [] {
        int frames = 0, lost = 0, damaged = 0;
        YR_GetTestInfo(&frames, &lost, &damaged, 0);
        return frames;
    };
    const auto trigger = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            const int before = completed();
            ASSERT_EQ(YR_SnapSWTrigger(0), YR_SUCCESS);
            ASSERT_TRUE(waitUntil([&] { return completed() > before; }, "a frame for a trigger"));
        }
    };
    const struct {
        int framesInWindow;  // counting the one that closed the window before
        double rate;
    } windows[] = {{4, 2.0}, {7, 3.0}, {1, 0.0}};
    double rate = -1;
    bool first = true;
    for (const auto& window : windows) {
        trigger(window.framesInWindow - (first ? 0 : 1));
        first = false;
        bench.time.advance(2001);
        trigger(1);
        ASSERT_EQ(YR_GetFrameRate(&rate, 0), YR_SUCCESS);
        EXPECT_EQ(rate, window.rate) << window.framesInWindow << " frames in the window";
    }
    YR_StopCapture(0);
}

TEST(FrameRate, MaximumFromTheCameraRegister)
{
    const struct {
        const char* model;
        bool silent;
        YR_STATUS status;
        int value;
    } cases[] = {{"JX472DK", false, YR_SUCCESS, 15},
                 {"JX716DW", true, YR_ERR_TIMEOUT, 14},
                 {"JX251DK", false, YR_ERR_NOT_SUPPORTED, kUntouched}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Bench bench = slowBench(c.model);
        openQuietly(bench);
        if (c.silent)
            bench.camera().ignoreRequests(1);
        int value = kUntouched;
        EXPECT_EQ(YR_GetMaxFrameRate(&value, 0), c.status);
        EXPECT_EQ(value, c.value);
    }
}

// Global reset release and flash: camera registers 0x5A13 and 0x5A10, written as given.
TEST(Flash, RegistersWrittenAsTheyAreGiven)
{
    using Frames = std::vector<std::vector<uint8_t>>;
    const struct {
        int grr, flash;
        Frames writes;
    } cases[] = {
        {1, 7,
         {{0x00, 0x08, 'Z', 'V', 0x5A, 0x13, 0x00, 0x00, 0x00, 0x01},
          {0x00, 0x08, 'Z', 'V', 0x5A, 0x10, 0x00, 0x00, 0x00, 0x07}}},
        {0x12345, 0xABCDE,
         {{0x00, 0x08, 'Z', 'V', 0x5A, 0x13, 0x00, 0x01, 0x23, 0x45},
          {0x00, 0x08, 'Z', 'V', 0x5A, 0x10, 0x00, 0x0A, 0xBC, 0xDE}}},
        {-1, 0,
         {{0x00, 0x08, 'Z', 'V', 0x5A, 0x13, 0xFF, 0xFF, 0xFF, 0xFF},
          {0x00, 0x08, 'Z', 'V', 0x5A, 0x10, 0x00, 0x00, 0x00, 0x00}}},
    };
    Bench bench = slowBench("JX472DK");
    openQuietly(bench);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.grr) + ", " + std::to_string(c.flash));
        bench.camera().clearLog();
        EXPECT_EQ(YR_SetGrrMode_ExpFlash(c.grr, c.flash, 0), YR_SUCCESS);
        EXPECT_EQ(registerWriteFramesAfter(bench), c.writes);
    }
}

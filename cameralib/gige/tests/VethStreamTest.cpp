// The library on a real wire: the simulated camera runs as a program of its own on the far
// end of a veth pair; tcpdump records what crosses the link.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <outside/gige/Scene.h>
#include <platform/StateRoot.h>
#include <yrgige/Link.h>
#include <yrgige/YRGigE_WP.h>

#include "GigeTestBench.h"
#include "ProcessingReference.h"
#include "VethPair.h"

using namespace gigetest;
using ovik::testing::VethPair;

namespace {

// A program started in this process's namespace and ended when the object goes.
class LocalProgram {
public:
    explicit LocalProgram(const std::vector<std::string>& argv)
    {
        pid = fork();
        if (pid == 0) {
            std::vector<char*> arguments;
            for (const std::string& argument : argv)
                arguments.push_back(const_cast<char*>(argument.c_str()));
            arguments.push_back(nullptr);
            execv(arguments[0], arguments.data());
            _exit(127);
        }
    }
    ~LocalProgram() { stop(); }
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGINT);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

private:
    pid_t pid = -1;
};

class VethStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = ovik::testing::vethUnavailableReason(); !reason.empty())
            GTEST_SKIP() << "veth tests skipped: " << reason;
        ASSERT_TRUE(pair.create()) << pair.error();
        yrgige::setNetwork(yrgige::packetCaptureNetwork());
    }

    void TearDown() override
    {
        YR_SetCallBack(nullptr, 0);
        YR_CloseDevice(0);
        yrgige::setNetwork(nullptr);
    }

    void startCamera(const std::string& model, bool oldFirmware = false)
    {
        std::vector<std::string> argv = {GIGE_CAMERA_PROGRAM, VethPair::kPeerName, "--model", model, "--fps", "10",
                                         "--still"};
        if (oldFirmware)
            argv.push_back("--old-firmware");
        ASSERT_GT(pair.startPeerProgram(argv), 0);
    }

    // Opens device 0 once the camera program answers.
    bool openWhenReady()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const YR_STATUS status = YR_OpenDevice(0);
            if (status == YR_SUCCESS)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    VethPair pair;
};

// The frame the library delivers for the still scene in a window of the sensor.
std::vector<uint8_t> expectedColourFrame(int x0, int y0, int w, int h, bool flipRows, const char* phase,
                                         float brightness, bool gamma)
{
    outside::gige::RawLayout layout;
    layout.sensorWidth = 2592;
    layout.sensorHeight = 1944;
    layout.x0 = x0;
    layout.y0 = y0;
    layout.width = w;
    layout.height = h;
    layout.flipRows = flipRows;
    layout.filter = outside::gige::ColourFilter::RGGB;
    std::vector<uint8_t> frame = applyTable(outside::gige::renderRaw(layout, 0, false),
                                            referenceContrastTable(brightness, 0.0F));
    if (gamma)
        frame = applyTable(frame, referenceGammaTable());
    return referenceDemosaic(frame, w, h, phase);
}

// The frames of a tcpdump capture as bytes.
std::vector<std::vector<uint8_t>> capturedFrames(const std::string& file)
{
    std::vector<std::vector<uint8_t>> frames;
    FILE* dump = popen(("tcpdump -r " + file + " -nn -xx 2>/dev/null").c_str(), "r");
    if (dump == nullptr)
        return frames;
    char line[512];
    while (std::fgets(line, sizeof line, dump) != nullptr) {
        std::string text(line);
        const size_t colon = text.find(":  ");
        if (text.rfind("\t0x", 0) != 0 || colon == std::string::npos) {
            frames.emplace_back();
            continue;
        }
        std::istringstream words(text.substr(colon + 3));
        for (std::string word; words >> word;)
            for (size_t i = 0; i + 1 < word.size(); i += 2)
                frames.back().push_back(uint8_t(std::stoi(word.substr(i, 2), nullptr, 16)));
    }
    pclose(dump);
    return frames;
}

std::vector<uint8_t> withoutHeader(const std::vector<uint8_t>& frame)
{
    return std::vector<uint8_t>(frame.begin() + 12, frame.end());
}

}  // namespace

TEST_F(VethStream, ColourCameraIsFoundOpenedAndStreamsTheReferenceFrames)
{
    const std::string capture = platform::stateRoot() + "/veth.pcap";
    LocalProgram tcpdump({"/usr/bin/tcpdump", "-i", VethPair::kLocalName, "-U", "-s", "128", "-w", capture});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    startCamera("JX472DK");

    YR_DeviceInfo* list = nullptr;
    int count = 0;
    ASSERT_EQ(YR_EnumerateDevice(&list, &count), YR_SUCCESS);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(list->name, VethPair::kLocalName);
    ASSERT_TRUE(openWhenReady());
    EXPECT_EQ(YR_GetCameraType(0), 7);
    ASSERT_EQ(YR_DevCapInit(0, nullptr), YR_SUCCESS);
    ASSERT_EQ(YR_SetImageMirror(1, 0), YR_SUCCESS);
    ASSERT_EQ(YR_SetROI(976, 732, 640, 480, 0), YR_SUCCESS);
    YR_SetImageGammaStat(1, 0);
    YR_SetBrightnessFactor(0.25F, 0);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    // Frames of the old settings may still arrive at first.
    ASSERT_TRUE(sink.waitForFrames(4, 10000));
    const int settled = sink.frames();
    ASSERT_TRUE(sink.waitForFrames(settled + 2, 10000));
    EXPECT_TRUE(sink.lastFrame() == expectedColourFrame(976, 732, 640, 480, true, "GBRG", 0.25F, true));
    int frames = 0, lost = 0, damaged = 0;
    YR_GetTestInfo(&frames, &lost, &damaged, 0);
    EXPECT_EQ(lost, 0);
    YR_StopCapture(0);
    tcpdump.stop();

    const auto captured = capturedFrames(capture);
    ASSERT_GE(captured.size(), 3u);
    // The first request is the model read, from the adapter to the camera's fixed address.
    const std::vector<uint8_t>& first = captured.front();
    ASSERT_GE(first.size(), 22u);
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 6),
              (std::vector<uint8_t>{0x00, 0x12, 0x34, 0x56, 0x78, 0x9A}));
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + 6, first.begin() + 12), std::vector<uint8_t>(list->mac, list->mac + 6));
    EXPECT_EQ(withoutHeader(first), (std::vector<uint8_t>{0x00, 0x08, 'Z', 'X', 0x40, 0x00, 0, 0, 0, 8}));
    bool payloadWritten = false;
    bool startCommand = false;
    for (const auto& frame : captured) {
        payloadWritten = payloadWritten ||
                         withoutHeader(frame) == std::vector<uint8_t>{0x00, 0x08, 'Z', 'V', 0x5A, 0x12, 0x00, 0x00, 0x1C, 0x00};
        startCommand = startCommand || withoutHeader(frame) == std::vector<uint8_t>{0x00, 0x04, 'Z', 'Z', 'Z', '['};
    }
    EXPECT_TRUE(payloadWritten) << "payload of 7168 bytes";
    EXPECT_TRUE(startCommand);
}

TEST_F(VethStream, GreyCameraWithOldFirmwareStreamsInSmallPackets)
{
    startCamera("JX716DW", true);
    ASSERT_TRUE(openWhenReady());
    EXPECT_EQ(YR_GetCameraType(0), 2);
    ASSERT_EQ(YR_DevCapInit(0, nullptr), YR_SUCCESS);
    ASSERT_EQ(YR_SetImageMirror(0, 0), YR_SUCCESS);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForFrames(4, 10000));
    const int settled = sink.frames();
    ASSERT_TRUE(sink.waitForFrames(settled + 2, 10000));
    outside::gige::RawLayout layout;
    layout.sensorWidth = layout.width = 752;
    layout.sensorHeight = layout.height = 480;
    EXPECT_TRUE(sink.lastFrame() == outside::gige::renderRaw(layout, 0, false));
    EXPECT_EQ(sink.lastChannels(), 1);
    YR_StopCapture(0);
}

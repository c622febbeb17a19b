// The library on a real wire: the simulated camera runs as a program of its own on the far
// end of a veth pair; tcpdump records what crosses the link.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <outside/gige/Scene.h>
#include <platform/StateRoot.h>
#include <yrgige/Link.h>
#include <yrgige/StrayPackets.h>
#include <yrgige/YRGigE_WP.h>

#include "BoundedWait.h"
#include "GigeTestBench.h"
#include "ProcessingReference.h"
#include "VethPair.h"

using namespace gigetest;
using ovik::testing::VethPair;

namespace {

// A program started in this process's namespace and ended when the object goes; what it
// writes to its standard error is kept for waitForMessage.
class LocalProgram {
public:
    explicit LocalProgram(const std::vector<std::string>& argv)
    {
        int errorPipe[2];
        if (pipe2(errorPipe, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(errorPipe[1], STDERR_FILENO);
            std::vector<char*> arguments;
            for (const std::string& argument : argv)
                arguments.push_back(const_cast<char*>(argument.c_str()));
            arguments.push_back(nullptr);
            execv(arguments[0], arguments.data());
            _exit(127);
        }
        close(errorPipe[1]);
        errorOutput = errorPipe[0];
    }
    ~LocalProgram()
    {
        stop();
        if (errorOutput >= 0)
            close(errorOutput);
    }
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGINT);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    // Waits until the program's standard error holds `message`.
    ::testing::AssertionResult waitForMessage(const std::string& message, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (errorText.find(message) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{errorOutput, POLLIN, 0};
            if (errorOutput < 0 || left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0)
                return ::testing::AssertionFailure() << "no \"" << message << "\" within " << limit.count()
                                                     << " ms; standard error: " << errorText;
            char chunk[256];
            const ssize_t length = read(errorOutput, chunk, sizeof chunk);
            if (length <= 0)
                return ::testing::AssertionFailure() << "the program ended before \"" << message
                                                     << "\"; standard error: " << errorText;
            errorText.append(chunk, size_t(length));
        }
        return ::testing::AssertionSuccess();
    }

private:
    pid_t pid = -1;
    int errorOutput = -1;
    std::string errorText;
};

// A loaded machine reading the camera beside tcpdump may lose the first frames it is sent.
constexpr int kFrameWaitMs = 30000;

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

    void startCamera(const std::string& model, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> argv = {GIGE_CAMERA_PROGRAM, VethPair::kPeerName, "--model", model, "--fps", "10",
                                         "--still"};
        argv.insert(argv.end(), options.begin(), options.end());
        ASSERT_GT(pair.startPeerProgram(argv), 0);
    }

    // Opens device 0 once the camera program answers, however long it takes to start.
    ::testing::AssertionResult openWhenReady()
    {
        YR_STATUS status = YR_ERR_FAILED;
        const auto opened = [&] {
            status = YR_OpenDevice(0);
            return status == YR_SUCCESS;
        };
        ::testing::AssertionResult result = ovik::testing::waitUntil(opened, "an answer of the camera program");
        if (!result)
            result << " (last status " << status << ")";
        return result;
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

// Image packets of the grey camera's frames of 752 x 480 in 7168-byte payloads.
constexpr int kGreyFramePackets = 51;
constexpr int kMiddlePacket = 15;

// A second sender beside the camera, on its side of the wire: it watches the image packets
// the camera sends and, into the middle of frame after frame, sends a packet of no frame in
// progress: the last packet of the frame before sent again late, the same relabelled with
// an older id, or a middle packet relabelled with an older id; and after the last packet of
// every third frame, that packet again. Every payload it sends is changed, so a frame that
// took one in differs from the camera's. Writes the number of packets it sent to `countFile`
// and ends once it has disturbed `frames` frames (1 when kStraySenderLimit passes first).
constexpr std::chrono::seconds kStraySenderLimit{120};
int sendStrayPackets(const std::string& countFile, int frames)
{
    const int wire = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    if (wire < 0)
        return 2;
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = int(if_nametoindex(VethPair::kPeerName));
    if (bind(wire, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 3;
    timeval step{0, 100000};
    setsockopt(wire, SOL_SOCKET, SO_RCVTIMEO, &step, sizeof step);

    int sent = 0;
    const auto sendChanged = [&](std::vector<uint8_t> packet, int id) {
        packet[15] = uint8_t(id);
        for (size_t i = 18; i < packet.size(); ++i)
            packet[i] ^= 0x5A;
        if (send(wire, packet.data(), packet.size(), 0) == ssize_t(packet.size()))
            ++sent;
    };
    std::map<uint8_t, std::vector<uint8_t>> lastPackets;  // the camera's, by frame id
    std::vector<uint8_t> buffer(65536);
    int disturbed = 0;
    const auto deadline = std::chrono::steady_clock::now() + kStraySenderLimit;
    while (disturbed < frames && std::chrono::steady_clock::now() < deadline) {
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length =
            recvfrom(wire, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 18 || from.sll_pkttype != PACKET_OUTGOING || buffer[14] != 'j')
            continue;
        const std::vector<uint8_t> packet(buffer.begin(), buffer.begin() + length);
        const uint8_t id = packet[15];
        const int number = packet[16] << 8 | packet[17];
        if (number == kGreyFramePackets) {
            lastPackets[id] = packet;
            lastPackets.erase(uint8_t(id - 2));
            if (id % 3 == 0)
                sendChanged(packet, id);
        }
        const auto before = lastPackets.find(uint8_t(id - 1));
        if (number != kMiddlePacket || before == lastPackets.end())
            continue;
        switch (disturbed++ % 3) {
        case 0: sendChanged(before->second, id - 1); break;
        case 1: sendChanged(before->second, id - 3); break;
        default: sendChanged(packet, id - 2); break;
        }
    }
    std::ofstream(countFile) << sent << "\n";
    close(wire);
    return disturbed == frames ? 0 : 1;
}

int numberInFile(const std::string& file)
{
    int number = -1;
    std::ifstream(file) >> number;
    return number;
}

struct Counters {
    int frames = 0, lost = 0, damaged = 0, strays = 0;
};

Counters countersOf(int index)
{
    Counters c;
    YR_GetTestInfo(&c.frames, &c.lost, &c.damaged, index);
    c.strays = yrgige::strayPacketCount(index);
    return c;
}

}  // namespace

TEST_F(VethStream, ColourCameraIsFoundOpenedAndStreamsTheReferenceFrames)
{
    const std::string capture = platform::stateRoot() + "/veth.pcap";
    LocalProgram tcpdump({"/usr/bin/tcpdump", "-i", VethPair::kLocalName, "-U", "-s", "128", "-w", capture});
    // tcpdump says so once its capture is open on the interface.
    ASSERT_TRUE(tcpdump.waitForMessage("listening on " + std::string(VethPair::kLocalName),
                                       ovik::testing::kBoundedWaitLimit));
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
    ASSERT_TRUE(sink.waitForFrames(4, kFrameWaitMs));
    const int settled = sink.frames();
    ASSERT_TRUE(sink.waitForFrames(settled + 2, kFrameWaitMs));
    EXPECT_TRUE(sink.lastFrame() == expectedColourFrame(976, 732, 640, 480, true, "GBRG", 0.25F, true));
    int frames = 0, lost = 0, damaged = 0;
    YR_GetTestInfo(&frames, &lost, &damaged, 0);
    EXPECT_EQ(lost, 0);
    YR_StopCapture(0);
    tcpdump.stop();

    const auto captured = capturedFrames(capture);
    ASSERT_GE(captured.size(), 3u);
    // The first request is the model read, from the adapter to the camera's fixed address; the
    // camera program, started at once, may have sent a heartbeat before it.
    const auto fromAdapter = std::find_if(captured.begin(), captured.end(), [&](const std::vector<uint8_t>& frame) {
        return frame.size() >= 12 && std::equal(list->mac, list->mac + 6, frame.begin() + 6);
    });
    ASSERT_NE(fromAdapter, captured.end()) << "no frame from the adapter";
    const std::vector<uint8_t>& first = *fromAdapter;
    ASSERT_GE(first.size(), 22u);
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 6),
              (std::vector<uint8_t>{0x00, 0x12, 0x34, 0x56, 0x78, 0x9A}));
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
    startCamera("JX716DW", {"--old-firmware"});
    ASSERT_TRUE(openWhenReady());
    EXPECT_EQ(YR_GetCameraType(0), 2);
    ASSERT_EQ(YR_DevCapInit(0, nullptr), YR_SUCCESS);
    ASSERT_EQ(YR_SetImageMirror(0, 0), YR_SUCCESS);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForFrames(4, kFrameWaitMs));
    const int settled = sink.frames();
    ASSERT_TRUE(sink.waitForFrames(settled + 2, kFrameWaitMs));
    outside::gige::RawLayout layout;
    layout.sensorWidth = layout.width = 752;
    layout.sensorHeight = layout.height = 480;
    EXPECT_TRUE(sink.lastFrame() == outside::gige::renderRaw(layout, 0, false));
    EXPECT_EQ(sink.lastChannels(), 1);
    YR_StopCapture(0);
}

TEST_F(VethStream, StrayAndLostPacketsNeverReachADeliveredFrame)
{
    // Every five frames the camera loses a burst of four packets in one frame and swaps
    // middle packets in two others; a second sender adds stray packets.
    startCamera("JX716DW", {"--packet-gap-us", "150", "--wire-faults"});
    ASSERT_TRUE(openWhenReady());
    ASSERT_EQ(YR_DevCapInit(0, nullptr), YR_SUCCESS);
    ASSERT_EQ(YR_SetImageMirror(0, 0), YR_SUCCESS);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForFrames(2, kFrameWaitMs));

    const std::string countFile = platform::stateRoot() + "/stray-packets-sent";
    const pid_t sender = pair.startPeerFunction([&] { return sendStrayPackets(countFile, 30); });
    ASSERT_GT(sender, 0);
    const int senderEndMs = static_cast<int>(std::chrono::milliseconds(kStraySenderLimit).count()) + kFrameWaitMs;
    ASSERT_EQ(pair.waitPeer(sender, senderEndMs), 0) << "the stray sender did not see 30 frames of the camera";
    ASSERT_TRUE(sink.waitForFrames(sink.frames() + 2, kFrameWaitMs)) << "no frames after the stray packets";
    ASSERT_EQ(YR_StopCapture(0), YR_SUCCESS);

    outside::gige::RawLayout layout;
    layout.sensorWidth = layout.width = 752;
    layout.sensorHeight = layout.height = 480;
    const uint64_t cameraFrame = fingerprint(outside::gige::renderRaw(layout, 0, false));
    // The camera was opened with the parameter file's mirroring of rows and columns. The
    // sensor write of YR_SetImageMirror gets no reply, so on a loaded machine the camera
    // may send its first frames after the capture started still mirrored that way.
    layout.flipRows = layout.flipColumns = true;
    const uint64_t openingFrame = fingerprint(outside::gige::renderRaw(layout, 0, false));
    const std::vector<uint64_t> delivered = sink.fingerprints();
    size_t settled = 0;
    while (settled < delivered.size() && delivered[settled] == openingFrame)
        ++settled;
    EXPECT_GE(delivered.size() - settled, 20u) << "of about 33 frames the camera sent";
    for (size_t i = settled; i < delivered.size(); ++i)
        EXPECT_EQ(delivered[i], cameraFrame) << "delivered frame " << i << " differs from the camera's";

    const Counters counters = countersOf(0);
    const int sent = numberInFile(countFile);
    EXPECT_GE(counters.damaged, 1) << "every fifth frame loses a burst";
    EXPECT_EQ(counters.lost, 4 * counters.damaged) << "the camera loses bursts of four packets, nothing else";
    EXPECT_GE(counters.strays, 1);
    EXPECT_LE(counters.strays, sent) << "stray packets counted beyond those sent";
}

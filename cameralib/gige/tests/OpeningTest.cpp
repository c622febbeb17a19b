// Listing adapters, opening and identifying cameras, preparing and releasing capture.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <memory>

#include <yrgige/Link.h>
#include <yrgige/Protocol.h>

#include "CameraTypes.h"
#include "GigeTestBench.h"

using namespace gigetest;
using Settings = outside::gige::SimulatedCamera::Settings;

namespace {

// Exercises the path from adapter list to running capture on simulated cameras: enumerate, open,
// set up capture, start, stop, close. A Bench supplies the network for its scope, and the tests
// look at both the status codes and the registers and requests seen by the camera. The library
// keeps state per device index beyond a single call, so several tests check what a close, a failed
// open or another camera at the same index leaves behind. Before the camera's registers or log are
// read, bench.sync() is run, and it adds a request of its own to the log. The settings made here
// change just the reported model string, which keeps the model lookup apart from the rest of the
// camera's behaviour.
Settings reporting(const std::string& reportedModel)
{
    Settings settings = stillCamera("JX716DW");
    settings.reportedModel = reportedModel;
    return settings;
}

// Whether a request frame was a register read or write ("ZX" / "ZV") of the address.
bool isRegisterRequest(const std::vector<uint8_t>& frame, char kind, uint16_t address)
{
    // The length test comes first so that bytes 14 to 17 exist when they are read. The address is
    // sent high byte first: 0x5A00 is 0x5A, then 0x00.
    return frame.size() >= 18 && frame[14] == 'Z' && frame[15] == kind && frame[16] == (address >> 8) &&
           frame[17] == (address & 0xFF);
}

}  // namespace

TEST(Adapters, ListHoldsEveryAdapterWithItsNameDescriptionAndAddress)
{
    Bench bench(std::vector<Settings>{stillCamera("JX716DW"), stillCamera("JX284DK")});
    YR_DeviceInfo* list = nullptr;
    int count = 0;
    ASSERT_EQ(YR_EnumerateDevice(&list, &count), YR_SUCCESS);
    // Stops the test before the list is followed, since the checks below read its second node.
    ASSERT_EQ(count, 2);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->name, "sim0");
    EXPECT_STREQ(list->description, "Test adapter 0");
    const uint8_t expected[6] = {0x02, 0x00, 0x00, 0x00, 0x10, 0x01};
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(std::memcmp(list->next->mac, expected, 6), 0);
    EXPECT_EQ(list->next->next, nullptr);
}

TEST(Adapters, UnchangedAdaptersGiveTheListHandedOutBeforeAndAChangeANewOne)
{
    Bench bench(std::vector<Settings>{stillCamera("JX716DW")});
    YR_DeviceInfo* first = nullptr;
    YR_DeviceInfo* again = nullptr;
    int count = 0;
    ASSERT_EQ(YR_EnumerateDevice(&first, &count), YR_SUCCESS);
    // Pointers are compared, not contents: a fresh list with equal entries would fail here.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(YR_EnumerateDevice(&again, &count), YR_SUCCESS);
        EXPECT_EQ(again, first) << "a list of the same adapters is not made again";
    }
    bench.network->plug("sim9", "Test adapter 9", {0x02, 0, 0, 0, 0x10, 9});
    ASSERT_EQ(YR_EnumerateDevice(&again, &count), YR_SUCCESS);
    ASSERT_EQ(count, 2);
    EXPECT_NE(again, first);
    EXPECT_STREQ(again->next->name, "sim9");
    // A list handed out earlier stays as it was: a client may still hold it.
    EXPECT_STREQ(first->name, "sim0");
    // The new adapter must not be appended to the old list either, although that would make the
    // new count look right.
    EXPECT_EQ(first->next, nullptr);
}

TEST(Adapters, NoAdapterGivesAnEmptyList)
{
    Bench bench(std::vector<Settings>{});
    // The pointer and the count start with values that an empty list cannot have, which proves
    // that the call writes both. The pointer is not followed.
    YR_DeviceInfo* list = reinterpret_cast<YR_DeviceInfo*>(1);
    int count = -1;
    ASSERT_EQ(YR_EnumerateDevice(&list, &count), YR_SUCCESS);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
}

TEST(Adapters, OnlyAnEmptyVariableChoosesTheMachinesAdapters)
{
    const char* saved = std::getenv(yrgige::kSimulatedCamerasVariable);
    // Copied because the setenv and unsetenv calls below may invalidate the text getenv points to;
    // afterwards saved is compared with null and no longer read.
    const std::string previous = saved != nullptr ? saved : "";
    const struct {
        const char* setting;  // null: unset
        bool inMemory;
    } cases[] = {{nullptr, true}, {"", false}, {"JX472DK", true}};
    for (const auto& c : cases) {
        if (c.setting != nullptr)
            setenv(yrgige::kSimulatedCamerasVariable, c.setting, 1);
        else
            unsetenv(yrgige::kSimulatedCamerasVariable);
        // Drops the network in use, so that currentNetwork() chooses again from the variable as it
        // stands in this round.
        yrgige::setNetwork(nullptr);
        const auto network = yrgige::currentNetwork();
        EXPECT_EQ(dynamic_cast<yrgige::MemoryNetwork*>(network.get()) != nullptr, c.inMemory)
            << (c.setting != nullptr ? c.setting : "unset");
    }
    // The last round's choice must go too, or it would outlast the variable it was made from.
    yrgige::setNetwork(nullptr);
    if (saved != nullptr)
        setenv(yrgige::kSimulatedCamerasVariable, previous.c_str(), 1);
    else
        unsetenv(yrgige::kSimulatedCamerasVariable);
}

TEST(Opening, ModelStringsGiveTheirCameraTypes)
{
    // Numbers can't be derived from the name: up to 10 a DK model is odd and its DW partner even,
    // but from 13 on this is reversed. 11 and 12 are not covered here.
    const struct {
        const char* model;
        int type;
    } cases[] = {{"JX716DK", 1}, {"JX716DW", 2}, {"JX248DK", 3}, {"JX248DW", 4},  {"JX935DK", 5},
                 {"JX935DW", 6}, {"JX472DK", 7}, {"JX472DW", 8}, {"JX251DK", 9},  {"JX251DW", 10},
                 {"JX263DW", 13}, {"JX237DK", 14}, {"JX284DW", 15}, {"JX284DK", 16}};
    for (const auto& c : cases) {
        // A new bench for each model lets device 0 be opened again with a different reported
        // string.
        Bench bench(std::vector<Settings>{reporting(c.model)});
        ASSERT_EQ(YR_OpenDevice(0), YR_SUCCESS) << c.model;
        EXPECT_EQ(YR_GetCameraType(0), c.type) << c.model;
    }
}

TEST(Opening, AModelWithoutEntryFailsAFirstOpen)
{
    // Index 3 is opened by no other test, so its camera type is still 0.
    Bench bench(std::vector<Settings>{reporting("JX716DW"), reporting("JX716DW"), reporting("JX716DW"),
                                      reporting("KQ237DK")});
    // Four adapters are needed to reach index 3. The camera answers, but a model string without an
    // entry ends in the same code as silence. A new test that opens index 3 successfully could
    // break the check of type 0.
    EXPECT_EQ(YR_OpenDevice(3), YR_ERR_NO_ANSWER);
    EXPECT_EQ(YR_GetCameraType(3), 0);
}

TEST(ModelTable, OnlyExactEntriesOfTheGroupMatch)
{
    // The near misses differ from real entries by prefix, letter case, a trailing blank or a
    // missing rest; 0 stands for no match.
    const struct {
        const char* model;
        int type;
    } cases[] = {{"JX472DK", 7}, {"JX2ZZZZ", 0}, {"KQ237DK", 0}, {"JX472dk", 0}, {"JX472DK ", 0},
                 {"JX5", 0},     {"JX", 0},       {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(yrgige::cameraTypeOfModel(c.model), c.type) << '"' << c.model << '"';
}

TEST(Opening, OpenIsRefusedTwiceBeyondTheAdaptersAndOutsideTheTables)
{
    Bench bench("JX716DW");
    // Index 1 is within the tables but has no adapter, hence YR_ERR_FAILED; the indexes in the
    // loop below lie outside the tables and give YR_ERR_PARAM.
    EXPECT_EQ(YR_OpenDevice(1), YR_ERR_FAILED) << "index equal to the adapter count";
    ASSERT_EQ(YR_OpenDevice(0), YR_SUCCESS);
    EXPECT_EQ(YR_OpenDevice(0), YR_ERR_FAILED);
    for (int index : {-1, 10, 1000}) {
        EXPECT_EQ(YR_OpenDevice(index), YR_ERR_PARAM);
        EXPECT_EQ(YR_GetCameraType(index), 0);
        EXPECT_EQ(YR_StartCapture(index), YR_ERR_PARAM);
    }
}

TEST(Opening, SilentCameraIsNotOpened)
{
    Bench bench("JX716DW");
    // One unanswered request is enough to fail the open, and the device then counts as not open.
    bench.camera().ignoreRequests(1);
    EXPECT_EQ(YR_OpenDevice(0), YR_ERR_NO_ANSWER);
    EXPECT_EQ(YR_DevCapInit(0, nullptr), YR_ERR_NOT_OPEN);
}

namespace {

// A platform clock whose every reading waits until the camera has answered the next request
// and then reads 5 s later than the reading before: the thread waiting for the reply runs
// again only after its time is out, as on a loaded host.
class HeldUpHost {
public:
    // Needs the camera to outlive this object, because the installed clock keeps a reference to
    // it. The reply count is taken before the clock is replaced, so the next reply, and not an
    // earlier one, releases the waiting reading.
    explicit HeldUpHost(const outside::gige::SimulatedCamera& camera)
    {
        const int replies = camera.repliesSent();
        // Held by a shared pointer so that copies of the clock function count together, and atomic
        // because more than one thread may read the clock.
        auto leaps = std::make_shared<std::atomic<uint64_t>>(0);
        previous = platform::setClockFunction([&camera, replies, leaps] {
            const auto now = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
            waitUntil([&] { return camera.repliesSent() > replies; }, "the camera's reply");
            // The leap grows with each reading: the first is 5000 ms ahead, the second 10000 ms,
            // so a deadline of less than 5 s set from one reading has passed by the next.
            return now + 5000 * ++*leaps;
        });
    }
    // Puts the earlier clock back; otherwise later tests would run on a clock that refers to a
    // camera already gone.
    ~HeldUpHost() { platform::setClockFunction(previous); }

private:
    platform::ClockFunction previous;
};

}  // namespace

TEST(Opening, AReplyOnTheLinkWhenTheTimeIsOutIsStillRead)
{
    Bench bench("JX716DW");
    ASSERT_EQ(YR_OpenDevice(0), YR_SUCCESS);
    // Made after the open, so that the delay falls on the read of the user number alone.
    HeldUpHost heldUp(bench.camera());
    char text[32] = {};
    EXPECT_EQ(YR_GetUserDefNum(text, 0), YR_SUCCESS);
}

TEST(Opening, CaptureSetUpOfAnUnopenedDeviceSendsNothing)
{
    Bench bench("JX716DW");
    EXPECT_EQ(YR_DevCapInit(0, nullptr), YR_ERR_NOT_OPEN);
    EXPECT_EQ(YR_StartCapture(0), YR_ERR_NOT_OPEN);
    // No bench.sync() here, as its own request would appear in the log.
    EXPECT_TRUE(bench.camera().requests().empty());
}

TEST(Opening, FirmwareDecidesThePacketPayload)
{
    // The two versions are neighbours on either side of the limit: 0x010B keeps packets of 1024
    // bytes, 0x010C gets 7168, which is 7 x 1024 or 0x1C00.
    const struct {
        uint16_t low;
        bool payloadWritten;
        uint32_t payload;
    } cases[] = {{0x010B, false, 1024}, {0x010C, true, 7168}};
    for (const auto& c : cases) {
        Settings settings = stillCamera("JX716DW");
        settings.firmwareLow = c.low;
        Bench bench(std::vector<Settings>{settings});
        ASSERT_TRUE(openAndInitialise());
        bench.sync();
        bool written = false;
        // The write log is searched as well as the register, because the register's value alone
        // doesn't tell whether a write took place.
        for (const auto& [address, value] : bench.camera().registerWrites())
            if (address == yrgige::protocol::kRegPayload) {
                written = true;
                EXPECT_EQ(value, 0x00001C00u);
            }
        EXPECT_EQ(written, c.payloadWritten) << std::hex << c.low;
        EXPECT_EQ(bench.camera().cameraRegister(yrgige::protocol::kRegPayload), c.payload);

        FrameSink sink(0);
        ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
        EXPECT_TRUE(sink.waitForFrames(2)) << "frames of " << c.payload << "-byte packets";
        YR_StopCapture(0);
    }
}

TEST(Opening, CaptureSetUpSwitchesTheStreamOnAndASecondOneOnlyDoesThat)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    bench.sync();
    // The mask asks for bits 0x2000, 0x40, 0x10 and 0x01 together and leaves the other bits open.
    EXPECT_EQ(bench.camera().cameraRegister(yrgige::protocol::kRegControl) & 0x2051, 0x2051u);
    bench.camera().clearLog();
    ASSERT_EQ(YR_DevCapInit(0, nullptr), YR_SUCCESS);
    bench.sync();
    const auto requests = bench.camera().requests();
    ASSERT_EQ(requests.size(), 3u) << "the control register's read and write, and the sync";
    // The register is read before it is written; a full set-up would send more than this pair.
    EXPECT_TRUE(isRegisterRequest(requests[0], 'X', 0x5A00));
    EXPECT_TRUE(isRegisterRequest(requests[1], 'V', 0x5A00));
}

TEST(Opening, CloseSwitchesTheStreamOffAndTheDeviceOpensAgain)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    YR_CloseDevice(0);
    EXPECT_EQ(YR_StartCapture(0), YR_ERR_NOT_OPEN);
    ASSERT_EQ(YR_OpenDevice(0), YR_SUCCESS);
    bench.sync();
    // Looked at after the device is open again and before capture is set up, since YR_DevCapInit
    // switches the stream on.
    EXPECT_EQ(bench.camera().cameraRegister(yrgige::protocol::kRegControl) & yrgige::protocol::kControlStreamOn, 0u);
    ASSERT_EQ(YR_DevCapInit(0, nullptr), YR_SUCCESS);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    EXPECT_TRUE(sink.waitForFrames(2));
    YR_StopCapture(0);
}

// An adapter opened anew may hold another camera: nothing set for the one before, nor its
// ranges, carries over to it.
TEST(Opening, AnotherCameraOnTheAdapterStartsFromNothingOfTheOneBefore)
{
    {
        // The inner scope ends this bench before the next one is made, so both cameras are device
        // 0 in turn.
        Bench bench("JX248DW");
        ASSERT_TRUE(openAndInitialise());
        const YR_GainValue gains{5, 3, 3, 9, 12};
        ASSERT_EQ(YR_SetGainValue(&gains, 0), YR_SUCCESS);
        ASSERT_EQ(YR_SetImageMirror(3, 0), YR_SUCCESS);
        YR_CloseDevice(0);
    }
    Bench bench("JX472DK");
    ASSERT_EQ(YR_OpenDevice(0), YR_SUCCESS);
    YR_ExposureInfo exposure{};
    YR_GetExposureInfo(&exposure, 0);
    EXPECT_EQ(exposure.value, 0) << "no exposure rows before capture set-up";
    YR_SnapInfo snap{};
    YR_GetSnapInfo(&snap, 0);
    EXPECT_EQ(snap.exposureTime, 0) << "no snapshot time before capture set-up";
    // Starts at -1 so that the 0 expected below must come from the call.
    int mirror = -1;
    ASSERT_EQ(YR_GetImageMirror(&mirror, 0), YR_SUCCESS);
    EXPECT_EQ(mirror, 0);

    ASSERT_EQ(YR_DevCapInit(0, nullptr), YR_SUCCESS);
    YR_Range range{};
    ASSERT_EQ(YR_GetGainRange(&range, 0), YR_SUCCESS);
    EXPECT_EQ(range.maximum, 128);
    EXPECT_EQ(range.minimum, 8);
    // These values suit the range of 8 to 128 just read. The 5 and 3 set on the camera before lie
    // below that minimum.
    const YR_GainValue gains{16, 16, 16, 40, 20};
    EXPECT_EQ(YR_SetGainValue(&gains, 0), YR_SUCCESS);
}

TEST(Opening, ReleasedBuffersKeepCaptureFromStarting)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    YR_DevCapRelease(0);
    // The device is still open, so the answer names the missing capture set-up and not
    // YR_ERR_NOT_OPEN.
    EXPECT_EQ(YR_StartCapture(0), YR_ERR_CAPTURE_NOT_INIT);
}

TEST(Opening, PacketSizeIsRefusedOutsideTheRegisterAndSetOtherwise)
{
    Bench bench("JX716DW");
    ASSERT_TRUE(openAndInitialise());
    // The size counts units of 1024 bytes: 4 gives 4096, while 64 would give 65536, one more than
    // 16 bits can hold.
    for (int k : {0, -1, 64})
        EXPECT_EQ(YR_SetPacketSize(k, 0), YR_ERR_PARAM) << k;
    ASSERT_EQ(YR_SetPacketSize(4, 0), YR_SUCCESS);
    bench.sync();
    EXPECT_EQ(bench.camera().cameraRegister(yrgige::protocol::kRegPayload), 4096u);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    EXPECT_TRUE(sink.waitForSettledFrames(bench.camera()));
    YR_StopCapture(0);
}

TEST(Status, ErrorTextsAreGbkBytesForTheCodesThatHaveOne)
{
    // The bytes are written as escapes, so the comparison does not depend on the encoding of this
    // source.
    EXPECT_STREQ(YR_GetErrorString(YR_SUCCESS), "\xB2\xD9\xD7\xF7\xB3\xC9\xB9\xA6");
    EXPECT_STREQ(YR_GetErrorString(YR_ERR_NOT_CAPTURING), "\xB2\xB6\xBB\xF1\xD2\xD1\xCD\xA3\xD6\xB9");
    // A known code without a text and an unknown code are answered alike, with a string and not a
    // null pointer.
    EXPECT_STREQ(YR_GetErrorString(YR_ERR_PARAM), "");
    EXPECT_STREQ(YR_GetErrorString(0x12345678), "");
}

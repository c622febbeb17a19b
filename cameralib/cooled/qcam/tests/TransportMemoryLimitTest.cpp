// The transports qGigE and qWinUsb in a process short of memory: each export is called again
// and again with the first, second, ... allocation of its thread refused, and answers an
// error for every refusal, keeping no handle, thread or descriptor open; and under a limit of
// 1 MiB a block, a camera whose packet ring takes 4 MiB is found and streams, as the ring is
// made of packet-sized blocks.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <outside/cooled/SimulatedUsbCamera.h>
#include <platform/usb/DeviceRegistry.h>
#include <qCam/CooledProtocol.h>
#include <qGigE/qGigE.h>
#include <qWinUsb/qWinUsb.h>

#include "AllocationLimit.h"
#include "BoundedWait.h"
#include "GigEPeer.h"

OVIK_ALLOCATION_LIMIT_MB(1)
OVIK_FAILING_OPERATOR_NEW()

namespace qcam::testing {
namespace {

constexpr std::uint16_t kRequestType = 0x8886;
constexpr std::uint16_t kDataType = 0x8887;
constexpr std::uint8_t kIdentifyOpcode = 0xFF;

// What this process holds: each open descriptor with what it refers to ("7 -> socket:[4711]"),
// and each thread by its id.
struct ProcessResources {
    std::set<std::string> descriptors;
    std::set<std::string> threads;
};

ProcessResources resourcesInUse()
{
    ProcessResources held;
    // The listing's own descriptor refers to the folder it lists.
    const std::string listing = std::filesystem::canonical("/proc/self/fd").string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target != listing) held.descriptors.insert(entry.path().filename().string() + " -> " + target);
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        held.threads.insert(entry.path().filename().string());
    return held;
}

// What `now` holds that `baseline` did not, as a list for a failure message.
std::string heldBeyond(const ProcessResources& baseline, const ProcessResources& now)
{
    std::string beyond;
    const auto add = [&](const char* kind, const std::set<std::string>& was, const std::set<std::string>& is) {
        for (const std::string& item : is)
            if (was.count(item) == 0) beyond += std::string(beyond.empty() ? "" : ", ") + kind + " " + item;
    };
    add("descriptor", baseline.descriptors, now.descriptors);
    add("thread", baseline.threads, now.threads);
    return beyond;
}

// The process holds nothing it did not hold at `baseline`: what a call opened is closed, the
// threads it started are gone. What was open at the baseline may have closed since. A thread
// that has been joined may stay listed for a moment: the check waits, bounded only against a
// hang, and a failure names what stayed.
::testing::AssertionResult nothingHeldBeyond(const ProcessResources& baseline)
{
    std::string beyond;
    const bool released = ovik::testing::waitUntil(
        [&] {
            beyond = heldBeyond(baseline, resourcesInUse());
            return beyond.empty();
        },
        "the release");
    if (released) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still held: " << beyond;
}

// Runs `call` with the first, second, ... allocation of this thread refused until a run
// needs no refusal; `answered` tells whether a run's answer was a success. Every refused run
// must answer an error and pass `leftNothing`; the last run must succeed unless the caller
// checks it itself. Past the first `everyOneUpTo` allocations only every 32nd is refused (a
// run of like blocks, such as the cells of a ring, fails alike in each).
void refuseEachAllocation(const char* label, const std::function<void()>& call, const std::function<bool()>& answered,
                          const std::function<void()>& leftNothing = [] {}, long everyOneUpTo = 5000,
                          bool lastRunMustSucceed = true)
{
    SCOPED_TRACE(label);
    constexpr long kMostAllocations = 5000;
    for (long allowed = 0; allowed < kMostAllocations; allowed += allowed < everyOneUpTo ? 1 : 32) {
        bool refused = false;
        {
            ovik::testing::AllocationFault fault(allowed);
            call();
            refused = fault.refusedOne();
        }
        if (!refused) {
            if (lastRunMustSucceed) {
                EXPECT_TRUE(answered()) << "the call that needed no refusal after " << allowed << " allocations";
            }
            return;
        }
        EXPECT_FALSE(answered()) << "a success although allocation " << allowed << " was refused";
        leftNothing();
        // The later refusals would only repeat a failure, each check waiting its bound.
        if (::testing::Test::HasFailure()) return;
    }
    ADD_FAILURE() << "the call still allocated after " << kMostAllocations << " allocations";
}

// A data packet of the camera: the number, then 4096 bytes that name it.
std::vector<std::uint8_t> numberedPacket(std::uint32_t number)
{
    std::vector<std::uint8_t> payload(4 + 4096, static_cast<std::uint8_t>(number));
    for (int i = 0; i < 4; ++i) payload[i] = static_cast<std::uint8_t>(number >> (24 - 8 * i));
    return payload;
}

TEST(TransportMemoryLimit, GigEExportsAnswerEveryRefusedAllocationAndKeepNothingOpen)
{
    if (const std::string reason = GigEPeer::unavailableReason(); !reason.empty())
        GTEST_SKIP() << "GigE wire tests skipped: " << reason;
    GigEPeer peer;
    ASSERT_TRUE(peer.start(0x80500)) << peer.error();
    const ProcessResources before = resourcesInUse();

    qGigEHandle handles[16] = {};
    std::int32_t count = -1;
    refuseEachAllocation(
        "qGigEEnumCam", [&] { qGigEEnumCam(handles, &count); }, [&] { return count == 1; },
        [&] {
            EXPECT_EQ(count, 0) << "a failed enumeration reports no camera";
            EXPECT_TRUE(nothingHeldBeyond(before)) << "a failed enumeration kept a capture open";
        },
        128, false);
    // The camera may answer the identify request late on a loaded machine: scan again.
    ASSERT_TRUE(ovik::testing::waitUntil(
        [&] {
            qGigEEnumCam(handles, &count);
            return count != 0;
        },
        "a scan finding the camera"));
    ASSERT_EQ(count, 1);
    const qGigEHandle handle = handles[0];

    const char* type = nullptr;
    refuseEachAllocation(
        "qGigEGetCamTypeString", [&] { type = qGigEGetCamTypeString(handle); },
        [&] { return type != nullptr && *type != '\0'; });
    std::uint8_t reply[67] = {};
    std::uint8_t answer = 0;
    refuseEachAllocation(
        "qGigESendUncheckedRequest",
        [&] {
            reply[0] = kIdentifyOpcode;
            answer = qGigESendUncheckedRequest(handle, 1, kRequestType, reply, 1);
        },
        [&] { return answer == 1; }, [] {}, 5000, false);
    // The reply may come later than the 100 ms a request waits on a loaded machine: ask again.
    for (int ask = 0; ask < 5 && answer != 1; ++ask) {
        reply[0] = kIdentifyOpcode;
        answer = qGigESendUncheckedRequest(handle, 1, kRequestType, reply, 1);
    }
    EXPECT_EQ(answer, 1) << "the camera did not answer five requests";
    refuseEachAllocation(
        "qGigEBeginRawDataRead", [&] { answer = qGigEBeginRawDataRead(handle); }, [&] { return answer == 1; });

    // The ring takes 4 MiB, four times what one block may have: fill it to the last cell.
    if (ovik::testing::kAllocationLimitApplies) {
        void* ringSized = std::malloc(4 << 20);
        EXPECT_EQ(ringSized, nullptr) << "the limit is not in force";
        std::free(ringSized);
    }
    constexpr std::uint32_t kRingPackets = 1023;
    for (std::uint32_t number = 0; number <= kRingPackets; ++number) {
        ASSERT_TRUE(peer.inject(kDataType, numberedPacket(number), 4114));
        // A few at a time, as a camera's bursts come, so that the kernel's buffer keeps them.
        if (number % 8 == 7) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (qGigEDroppedPacketCount(handle) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(qGigEDroppedPacketCount(handle), 1u) << "the ring was not full within 10 s";
    std::uint32_t number = kRingPackets;
    std::vector<std::uint8_t> payload(4096);
    refuseEachAllocation(
        "qGigEGetDataPacket", [&] { answer = qGigEGetDataPacket(handle, &number, payload.data()); },
        [&] { return answer == 1; });
    EXPECT_EQ(number, 0u);
    for (std::uint32_t expected = 1; expected < kRingPackets; ++expected) {
        ASSERT_EQ(qGigEGetDataPacket(handle, &number, payload.data()), 1) << "packet " << expected;
        ASSERT_EQ(number, expected);
        ASSERT_EQ(payload[4095], static_cast<std::uint8_t>(expected));
    }

    refuseEachAllocation(
        "qGigEDropAllDataPackets", [&] { answer = qGigEDropAllDataPackets(handle); }, [&] { return answer == 1; });
    refuseEachAllocation(
        "qGigEStopRawDataRead", [&] { answer = qGigEStopRawDataRead(handle); }, [&] { return answer == 1; });
    std::uint32_t dropped = 0;
    refuseEachAllocation(
        "qGigEDroppedPacketCount", [&] { dropped = qGigEDroppedPacketCount(handle); }, [&] { return dropped == 1; });
    refuseEachAllocation(
        "qGigEReleaseCam", [] { qGigEReleaseCam(); }, [&] { return qGigEGetCamTypeString(handle)[0] == '\0'; });
    EXPECT_TRUE(nothingHeldBeyond(before)) << "the released camera kept a capture open";

    // A caller whose own buffers could not be had passes none.
    EXPECT_EQ(qGigESendUncheckedRequest(handle, 1, kRequestType, nullptr, 1), 0);
    EXPECT_EQ(qGigEGetDataPacket(handle, &number, nullptr), 0);
}

TEST(TransportMemoryLimit, WinUsbExportsAnswerEveryRefusedAllocationAndKeepNothingOpen)
{
    outside::cooled::SimulatedUsbCamera camera(0x10110, 0);
    ASSERT_TRUE(camera.onWinUsb());
    camera.plug();
    const auto device = platform::usb::DeviceRegistry::instance().find(camera.deviceName());
    ASSERT_NE(device, nullptr);
    const long usesBefore = device.use_count();

    qWinUsbHandle handles[16] = {};
    std::int32_t count = -1;
    refuseEachAllocation(
        "qWinUsbEnumCam", [&] { qWinUsbEnumCam(handles, &count); }, [&] { return count == 1; },
        [&] {
            EXPECT_EQ(count, 0) << "a failed enumeration reports no camera";
            EXPECT_EQ(device.use_count(), usesBefore) << "a failed enumeration kept the device open";
        });
    ASSERT_EQ(count, 1);
    const qWinUsbHandle handle = handles[0];

    std::int32_t classIndex = -1;
    refuseEachAllocation(
        "qWinUsbGetCamTypeIndex", [&] { classIndex = qWinUsbGetCamTypeIndex(handle); },
        [&] { return classIndex >= 0; });
    std::uint8_t answer = 0;
    std::uint8_t identity[2] = {};
    refuseEachAllocation(
        "qWinUsbVendorReqRead",
        [&] {
            answer = qWinUsbVendorReqRead(handle, protocol::vendor::kEepromRead, 0, protocol::eeprom::kIdentity,
                                          identity, sizeof identity);
        },
        [&] { return answer == 1; });
    std::uint8_t cooler[2] = {protocol::command::kCoolerDrive, 0};
    refuseEachAllocation(
        "qWinUsbInterruptWrite", [&] { answer = qWinUsbInterruptWrite(handle, cooler, sizeof cooler); },
        [&] { return answer == 1; });
    std::uint8_t status[8] = {};
    refuseEachAllocation(
        "qWinUsbInterruptRead", [&] { answer = qWinUsbInterruptRead(handle, status, sizeof status); },
        [&] { return answer == 1; });
    refuseEachAllocation(
        "qWinUsbAbortRead", [&] { answer = qWinUsbAbortRead(handle); }, [&] { return answer == 1; });

    // A caller whose own frame buffer could not be had passes none.
    EXPECT_EQ(qWinUsbRawDataRead(handle, nullptr, 1 << 20), 0);
    EXPECT_EQ(qWinUsbVendorReqRead(handle, protocol::vendor::kEepromRead, 0, 0, nullptr, 2), 0);
    EXPECT_EQ(qWinUsbInterruptRead(handle, nullptr, 8), 0);

    refuseEachAllocation(
        "qWinUsbReleaseCam", [] { qWinUsbReleaseCam(); }, [&] { return qWinUsbGetCamTypeIndex(handle) == -1; });
    EXPECT_EQ(device.use_count(), usesBefore) << "the released device is still open";
}

}  // namespace
}  // namespace qcam::testing

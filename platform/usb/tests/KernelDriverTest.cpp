/*
 * Drives simulated devices through driver-style calls on handles. A vendor request travels as a
 * ten-byte record, becomes a setup packet and is answered by EchoDevice within the same call.
 * Reads are instead queued with an Overlapped and finish when the test sends on the device's
 * stream, when they are cancelled or when the device is unplugged. A failed call leaves its reason
 * in lastError, so the tests read that right after the call.
 */
#include <platform/usb/DeviceRegistry.h>
#include <platform/usb/KernelDriver.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform::usb {
namespace {

constexpr std::uint8_t kStallRequest = 0xEE;

// Answers device-to-host requests with (request, value low, value high) and remembers
// every setup packet it saw.
class EchoDevice : public SimulatedDevice {
public:
    EchoDevice() { stream = &addBulkIn(0x82, 512, 4); }

    ControlResult control(const SetupPacket& setup, std::uint8_t* data) override
    {
        {
            // Only the list is locked, as requests can come from several threads at once. The
            // packet is kept before the stall check, so refused requests are remembered too.
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(setup);
        }
        if (setup.request == kStallRequest) return ControlResult::stall();
        if (!setup.deviceToHost()) return ControlResult::done(setup.length);
        const std::uint8_t reply[3] = {setup.request, static_cast<std::uint8_t>(setup.value),
                                       static_cast<std::uint8_t>(setup.value >> 8)};
        const std::size_t length = std::min<std::size_t>(3, setup.length);
        std::copy(reply, reply + length, data);
        return ControlResult::done(length);
    }

    std::vector<SetupPacket> requests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    BulkInEndpoint* stream;

private:
    std::mutex mutex;  // guards seen
    std::vector<SetupPacket> seen;
};

// Builds a record of type 2 (vendor) for recipient 0 (the device). Direction 1 is device to host,
// which makes the setup packet's request type 0x80 + 0x40 + 0 = 0xC0.
VendorRequestRecord record(std::uint8_t direction, std::uint8_t request, std::uint16_t value, std::uint16_t index)
{
    return {direction, 2, 0, 0, request, 0, value, index};
}

class KernelDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry.plug("testcam-0", first);
        registry.plug("testcam-3", fourth);
    }
    void TearDown() override { registry.unplugAll(); }

    // Handles opened here are closed by the destructor, so a test that closes one itself must take
    // it out of opened or call openDevice directly.
    DeviceHandle open(const char* name = "\\\\.\\testcam-3")
    {
        DeviceHandle handle = openDevice(name);
        opened.push_back(handle);
        return handle;
    }

    // Runs after TearDown, so the handles are closed when their devices are already unplugged.
    ~KernelDriverTest() override
    {
        for (DeviceHandle handle : opened) closeDevice(handle);
    }

    DeviceRegistry& registry = DeviceRegistry::instance();
    std::shared_ptr<EchoDevice> first = std::make_shared<EchoDevice>();
    std::shared_ptr<EchoDevice> fourth = std::make_shared<EchoDevice>();
    std::vector<DeviceHandle> opened;
};

TEST_F(KernelDriverTest, OpensPluggedDevicesByNameAndRefusesOthers)
{
    EXPECT_NE(open("\\\\.\\testcam-0"), kInvalidDeviceHandle);
    EXPECT_NE(open("\\\\.\\TESTCAM-3"), kInvalidDeviceHandle) << "device words are compared without regard to case";
    // In turn: a name nobody plugged, a missing prefix, a name cut short, nothing at all, and the
    // prefix alone.
    for (const char* name : {"\\\\.\\testcam-1", "testcam-0", "\\\\.\\testcam-", "", "\\\\.\\"}) {
        EXPECT_EQ(openDevice(name), kInvalidDeviceHandle) << name;
        EXPECT_EQ(lastError(), IoError::FileNotFound) << name;
    }
    EXPECT_EQ(openDevice(nullptr), kInvalidDeviceHandle);
}

TEST_F(KernelDriverTest, ASecondOpenOfAnOpenDeviceSucceedsWithItsOwnHandle)
{
    const DeviceHandle a = open();
    const DeviceHandle b = open();
    ASSERT_NE(a, kInvalidDeviceHandle);
    ASSERT_NE(b, kInvalidDeviceHandle);
    EXPECT_NE(a, b);
    EXPECT_TRUE(closeDevice(b));
    opened.pop_back();
    EXPECT_FALSE(closeDevice(b));
    EXPECT_EQ(lastError(), IoError::InvalidHandle);
    std::uint32_t returned = 0;
    // Closing b, even twice, must leave a usable. Without an output buffer this request has length
    // 0 and carries no data.
    const auto request = record(0, 2, 3, 15);
    EXPECT_TRUE(deviceIoControl(a, kIoctlVendorRequest, &request, sizeof request, nullptr, 0, &returned));
}

TEST_F(KernelDriverTest, VendorRequestReachesTheDeviceAsASetupPacketAndReturnsItsReply)
{
    const DeviceHandle handle = open();
    const auto request = record(1, 7, 0x1234, 0xBEEF);
    std::uint8_t reply[3] = {};
    std::uint32_t returned = 0;
    ASSERT_TRUE(deviceIoControl(handle, kIoctlVendorRequest, &request, sizeof request, reply, sizeof reply, &returned));
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(reply[0], 7);
    EXPECT_EQ(reply[1], 0x34);
    EXPECT_EQ(reply[2], 0x12);

    const auto seen = fourth->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].requestType, 0xC0);
    EXPECT_EQ(seen[0].request, 7);
    EXPECT_EQ(seen[0].value, 0x1234);
    EXPECT_EQ(seen[0].index, 0xBEEF);
    // The record has no length field: the packet's length is the size of the output buffer.
    EXPECT_EQ(seen[0].length, 3);
    EXPECT_TRUE(first->requests().empty()) << "the request went to the wrong device";
}

// One call that must fail. size is passed apart from bytes, so a case can claim fewer than the ten
// bytes it holds.
struct BadRecordCase {
    const char* name;
    std::uint32_t code;
    std::array<std::uint8_t, 10> bytes;
    std::uint32_t size;
    IoError error;
};

TEST_F(KernelDriverTest, BadRecordsAreRejectedBeforeTheyReachTheDevice)
{
    // Apart from one fault per row, each is the valid record 1, 2, 0, 0, 7 of 10 bytes, so the
    // error can be traced to that fault.
    const BadRecordCase cases[] = {
        {"shortRecord", kIoctlVendorRequest, {1, 2, 0, 0, 7, 0, 0, 0, 0, 0}, 9, IoError::InvalidParameter},
        {"direction", kIoctlVendorRequest, {2, 2, 0, 0, 7, 0, 0, 0, 0, 0}, 10, IoError::InvalidParameter},
        {"type", kIoctlVendorRequest, {1, 4, 0, 0, 7, 0, 0, 0, 0, 0}, 10, IoError::InvalidParameter},
        {"recipient", kIoctlVendorRequest, {1, 2, 4, 0, 7, 0, 0, 0, 0, 0}, 10, IoError::InvalidParameter},
        {"reservedBits", kIoctlVendorRequest, {1, 2, 0, 1, 7, 0, 0, 0, 0, 0}, 10, IoError::InvalidParameter},
        {"controlCode", 0x222051, {1, 2, 0, 0, 7, 0, 0, 0, 0, 0}, 10, IoError::InvalidFunction},
    };
    const DeviceHandle handle = open();
    for (const auto& c : cases) {
        std::uint8_t reply[3] = {};
        std::uint32_t returned = 99;
        EXPECT_FALSE(deviceIoControl(handle, c.code, c.bytes.data(), c.size, reply, sizeof reply, &returned)) << c.name;
        EXPECT_EQ(lastError(), c.error) << c.name;
        EXPECT_EQ(returned, 0u) << c.name;
    }
    EXPECT_TRUE(fourth->requests().empty());
    // This record is bad too (direction 2), so InvalidHandle shows that the handle is checked
    // before the record.
    EXPECT_FALSE(deviceIoControl(kInvalidDeviceHandle, kIoctlVendorRequest, cases[1].bytes.data(), 10, nullptr, 0, nullptr));
    EXPECT_EQ(lastError(), IoError::InvalidHandle);
}

TEST_F(KernelDriverTest, StalledOrInjectedFailuresFailTheCall)
{
    const DeviceHandle handle = open();
    std::uint8_t reply[3] = {};
    std::uint32_t returned = 0;
    const auto stalled = record(1, kStallRequest, 0, 0);
    EXPECT_FALSE(deviceIoControl(handle, kIoctlVendorRequest, &stalled, sizeof stalled, reply, 3, &returned));
    EXPECT_EQ(lastError(), IoError::GenFailure);

    fourth->failControlTransfers(2);
    const auto request = record(1, 7, 0, 0);
    EXPECT_FALSE(deviceIoControl(handle, kIoctlVendorRequest, &request, sizeof request, reply, 3, &returned));
    EXPECT_FALSE(deviceIoControl(handle, kIoctlVendorRequest, &request, sizeof request, reply, 3, &returned));
    EXPECT_TRUE(deviceIoControl(handle, kIoctlVendorRequest, &request, sizeof request, reply, 3, &returned));
}

TEST_F(KernelDriverTest, OverlappedReadsCompleteInIssueOrder)
{
    const DeviceHandle handle = open();
    std::vector<std::uint8_t> buffers[3] = {std::vector<std::uint8_t>(1024), std::vector<std::uint8_t>(1024),
                                            std::vector<std::uint8_t>(1024)};
    // Declared after the buffers and so destroyed before them: an Overlapped that goes away
    // cancels its read, and the one reissued at the end of the test must not outlive its buffer.
    Overlapped slots[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(readFile(handle, buffers[i].data(), 1024, slots[i]));

    std::uint32_t bytes = 0;
    // readFile returned true although no data has come: it reports that the read was queued, and
    // only the Overlapped tells when it is done.
    EXPECT_EQ(slots[0].wait(10), WaitResult::TimedOut);
    EXPECT_FALSE(getOverlappedResult(handle, slots[0], &bytes, false));
    EXPECT_EQ(lastError(), IoError::IoIncomplete);

    std::vector<std::uint8_t> frame(2048);
    // The first 1024 bytes are 1 and the rest 2, so the first byte of a buffer names the chunk it
    // got.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i / 1024 + 1);
    fourth->stream->send(frame.data(), frame.size(), true);

    // The 2048 bytes fill two reads exactly, so the end marked by send's last argument arrives as
    // a third read of 0 bytes.
    const std::uint32_t expected[3] = {1024, 1024, 0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(slots[i].wait(10000), WaitResult::Signalled) << i;
        ASSERT_TRUE(getOverlappedResult(handle, slots[i], &bytes, false)) << i;
        EXPECT_EQ(bytes, expected[i]) << i;
        if (bytes > 0) {
            EXPECT_EQ(buffers[i][0], i + 1) << "chunk " << i << " out of order";
        }
    }
    ASSERT_TRUE(readFile(handle, buffers[0].data(), 1024, slots[0])) << "a completed Overlapped is reusable";
}

TEST_F(KernelDriverTest, CancelIoCompletesPendingReadsAsCancelled)
{
    const DeviceHandle handle = open();
    std::vector<std::uint8_t> buffer(1024 * 2);
    Overlapped a, b;
    ASSERT_TRUE(readFile(handle, buffer.data(), 1024, a));
    ASSERT_TRUE(readFile(handle, buffer.data() + 1024, 1024, b));
    EXPECT_FALSE(readFile(handle, buffer.data(), 1024, a)) << "an Overlapped holds one read at a time";
    EXPECT_EQ(lastError(), IoError::InvalidParameter);

    ASSERT_TRUE(cancelIo(handle));
    std::uint32_t bytes = 0;
    for (Overlapped* slot : {&a, &b}) {
        // A wait of 0 is enough because cancelIo has completed the reads by the time it returns.
        EXPECT_EQ(slot->wait(0), WaitResult::Signalled);
        EXPECT_FALSE(getOverlappedResult(handle, *slot, &bytes, true));
        EXPECT_EQ(lastError(), IoError::OperationAborted);
    }
    EXPECT_EQ(fourth->stream->pendingReads(), 0u);
}

TEST_F(KernelDriverTest, UnplugCompletesPendingReadsWithAnErrorAndLaterCallsFail)
{
    const DeviceHandle handle = open();
    std::vector<std::uint8_t> buffer(1024);
    Overlapped slot;
    ASSERT_TRUE(readFile(handle, buffer.data(), 1024, slot));
    ASSERT_TRUE(registry.unplug("testcam-3"));

    std::uint32_t bytes = 0;
    // This call waits, so it would not return if unplugging left the read pending.
    EXPECT_FALSE(getOverlappedResult(handle, slot, &bytes, true));
    EXPECT_EQ(lastError(), IoError::DeviceNotConnected);
    const auto request = record(1, 7, 0, 0);
    std::uint8_t reply[3];
    // The handle is still open, so the error is the lost device and not an invalid handle.
    EXPECT_FALSE(deviceIoControl(handle, kIoctlVendorRequest, &request, sizeof request, reply, 3, &bytes));
    EXPECT_EQ(lastError(), IoError::DeviceNotConnected);
    EXPECT_FALSE(readFile(handle, buffer.data(), 1024, slot));
    EXPECT_EQ(lastError(), IoError::DeviceNotConnected);
    EXPECT_EQ(openDevice("\\\\.\\testcam-3"), kInvalidDeviceHandle);

    registry.plug("testcam-3", fourth);
    EXPECT_NE(open(), kInvalidDeviceHandle) << "plugged in again";
}

TEST_F(KernelDriverTest, ClosingAHandleOrDroppingAnOverlappedCancelsItsReads)
{
    const DeviceHandle closing = openDevice("\\\\.\\testcam-3");
    const DeviceHandle staying = open();
    std::vector<std::uint8_t> buffer(3 * 1024);
    Overlapped ofClosing, ofStaying;
    ASSERT_TRUE(readFile(closing, buffer.data(), 1024, ofClosing));
    {
        Overlapped dropped;
        ASSERT_TRUE(readFile(staying, buffer.data() + 1024, 1024, dropped));
    }
    ASSERT_TRUE(readFile(staying, buffer.data() + 2048, 1024, ofStaying));
    ASSERT_TRUE(closeDevice(closing));

    std::uint32_t bytes = 0;
    // The handle is closed, yet the Overlapped still gives its own outcome, not InvalidHandle.
    EXPECT_FALSE(getOverlappedResult(closing, ofClosing, &bytes, true));
    EXPECT_EQ(lastError(), IoError::OperationAborted);
    EXPECT_EQ(fourth->stream->pendingReads(), 1u) << "only the staying handle's live read is left";

    const std::vector<std::uint8_t> data(1024, 0x5A);
    // Goes to the live read although two others were issued before it. That read completes by
    // being full, not by the end of a transfer.
    fourth->stream->send(data.data(), data.size(), false);
    ASSERT_TRUE(getOverlappedResult(staying, ofStaying, &bytes, true));
    EXPECT_EQ(bytes, 1024u);
    EXPECT_EQ(buffer[2048], 0x5A);
    EXPECT_EQ(buffer[1024], 0) << "the dropped Overlapped's buffer was written";
}

TEST_F(KernelDriverTest, RequestsFromSeveralThreadsRunWhileReadsArePending)
{
    const DeviceHandle handle = open();
    constexpr int kChunks = 200;
    std::atomic<bool> producing{true};
    std::thread producer([&] {
        const std::vector<std::uint8_t> chunk(512, 1);
        while (producing) fourth->stream->send(chunk.data(), chunk.size(), true);
    });
    // Runs on two threads sharing one handle. A failed ASSERT returns from this lambda only and so
    // ends just its own thread's loop.
    auto requester = [&] {
        const auto request = record(1, 7, 0x0102, 0);
        for (int i = 0; i < 300; ++i) {
            std::uint8_t reply[3] = {};
            std::uint32_t returned = 0;
            ASSERT_TRUE(deviceIoControl(handle, kIoctlVendorRequest, &request, sizeof request, reply, 3, &returned));
            ASSERT_EQ(reply[1], 0x02);
        }
    };
    std::thread gui(requester), autoExposure(requester);

    std::vector<std::uint8_t> buffers[4] = {std::vector<std::uint8_t>(512), std::vector<std::uint8_t>(512),
                                            std::vector<std::uint8_t>(512), std::vector<std::uint8_t>(512)};
    Overlapped slots[4];
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(readFile(handle, buffers[i].data(), 512, slots[i]));
    // The four reads form a ring: done % 4 picks the oldest one, and it is issued again as soon as
    // its result is taken, while the other three stay issued. Over 200 rounds each slot is used 50
    // times.
    for (int done = 0; done < kChunks; ++done) {
        const int slot = done % 4;
        std::uint32_t bytes = 0;
        ASSERT_EQ(slots[slot].wait(10000), WaitResult::Signalled);
        ASSERT_TRUE(getOverlappedResult(handle, slots[slot], &bytes, false));
        ASSERT_TRUE(readFile(handle, buffers[slot].data(), 512, slots[slot]));
    }
    gui.join();
    autoExposure.join();
    producing = false;
    producer.join();
    // The last four reads may still be pending, so they are cancelled before their buffers go.
    cancelIo(handle);
}

}  // namespace
}  // namespace platform::usb

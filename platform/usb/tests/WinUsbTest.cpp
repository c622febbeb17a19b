/*
 * Runs the WinUsb calls against simulated devices plugged into the shared DeviceRegistry.
 * PipeDevice plays the device side: it answers control and interrupt requests from fixed rules,
 * while bulk data comes when a test sends it. The fixture holds one file handle and one interface
 * handle, opened after a device is plugged in and released before the registry is emptied. A bulk
 * read blocks its thread, so a second thread takes the other side and waits for pendingReads() to
 * leave zero before it acts. The last two tests walk tables of endings and compare the returned
 * result and lastError() with each row.
 */
#include <platform/usb/WinUsb.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <platform/usb/DeviceRegistry.h>

namespace platform::usb {
namespace {

const std::string kClassA = "{D8C9C35E-61A9-4B9D-8303-CD9B0954F0F9}";
const std::string kClassB = "{84F59072-543F-4762-BD8D-F6EE32E72446}";

// Interface 0 lists its bulk-in pipe 0x82 first, then the interrupt pipes 0x01 and 0x81.
class PipeDevice : public SimulatedDevice {
public:
    explicit PipeDevice(const std::string& interfaceClass)
    {
        addBulkIn(0x82, 512, 4);
        setIdentity({0xF1A7, 0x0042, L"cooled", interfaceClass});
    }

    // The position in this list is the pipe index: winUsbQueryPipe() finds 0x82 at index 0 and
    // 0x81 at index 2, and index 3 is past the end.
    std::vector<std::uint8_t> interfaceEndpoints() const override { return {0x82, 0x01, 0x81}; }

    ControlResult control(const SetupPacket& setup, std::uint8_t* data) override
    {
        lastRequest = setup.request;
        // Each byte is its position plus the request's index, cut to eight bits, so index 0x10
        // with length 2 gives 0x10 and 0x11. A reply therefore shows that the index reached the
        // device. A host-to-device request leaves data untouched.
        if (setup.deviceToHost())
            for (std::uint16_t i = 0; i < setup.length; ++i) data[i] = static_cast<std::uint8_t>(i + setup.index);
        return ControlResult::done(setup.length);
    }
    bool interruptOut(const std::uint8_t* data, std::size_t length) override
    {
        // Every write becomes an entry of its own, so a test can check the number of writes as
        // well as their bytes.
        commands.emplace_back(data, data + length);
        return true;
    }
    int interruptIn(std::uint8_t* data, std::size_t length) override
    {
        const std::uint8_t status[4] = {1, 0x12, 0x34, 0};
        // At most four bytes exist; a shorter buffer gets just its own length, so a request for 2
        // receives 1 and 0x12 and returns 2.
        const std::size_t n = std::min<std::size_t>(length, 4);
        std::copy(status, status + n, data);
        return static_cast<int>(n);
    }

    std::atomic<int> lastRequest{-1};
    std::vector<std::vector<std::uint8_t>> commands;
};

class WinUsbTest : public ::testing::Test {
protected:
    // Also runs after a failed ASSERT, so it releases whatever open() obtained: the interface
    // handle first, then the file beneath it. Zero and kInvalidDeviceHandle mean that nothing is
    // held; a test that closes its handles itself must restore them. Emptying the registry keeps
    // devices from leaking into the next test.
    void TearDown() override
    {
        if (handle != 0) winUsbFree(handle);
        if (file != kInvalidDeviceHandle) closeDevice(file);
        DeviceRegistry::instance().unplugAll();
    }

    // The device must already be plugged in: the name "cool-0" is opened as \\.\cool-0. A failed
    // ASSERT leaves this helper, not the test that called it.
    void open(const std::string& path)
    {
        file = openDevice(path.c_str());
        ASSERT_NE(file, kInvalidDeviceHandle);
        ASSERT_TRUE(winUsbInitialize(file, &handle));
    }

    DeviceHandle file = kInvalidDeviceHandle;
    WinUsbHandle handle = 0;
};

TEST_F(WinUsbTest, ClassEnumerationListsOnlyDevicesOfThatClassInPlugOrder)
{
    DeviceRegistry::instance().plug("cool-1", std::make_shared<PipeDevice>(kClassB));
    DeviceRegistry::instance().plug("cool-0", std::make_shared<PipeDevice>(kClassA));
    DeviceRegistry::instance().plug("cool-2", std::make_shared<PipeDevice>(kClassA));
    EXPECT_EQ(presentInterfacePaths(kClassA), (std::vector<std::string>{"\\\\.\\cool-0", "\\\\.\\cool-2"}));
    EXPECT_EQ(presentInterfacePaths(kClassB), (std::vector<std::string>{"\\\\.\\cool-1"}));
    // The same class in lower case must find both devices, so the comparison may not depend on
    // case.
    EXPECT_EQ(presentInterfacePaths("{d8c9c35e-61a9-4b9d-8303-cd9b0954f0f9}").size(), 2u);
    EXPECT_TRUE(presentInterfacePaths("").empty());
}

TEST_F(WinUsbTest, PipesFollowTheDescriptorOrderAndReachTheirEndpoints)
{
    auto device = std::make_shared<PipeDevice>(kClassA);
    DeviceRegistry::instance().plug("cool-0", device);
    open("\\\\.\\cool-0");

    WinUsbInterfaceDescriptor descriptor{};
    ASSERT_TRUE(winUsbQueryInterfaceSettings(handle, 0, &descriptor));
    EXPECT_EQ(descriptor.numEndpoints, 3);
    WinUsbPipeInformation pipe{};
    ASSERT_TRUE(winUsbQueryPipe(handle, 0, 0, &pipe));
    EXPECT_EQ(pipe.pipeId, 0x82);
    EXPECT_EQ(pipe.pipeType, PipeType::Bulk);
    ASSERT_TRUE(winUsbQueryPipe(handle, 0, 2, &pipe));
    EXPECT_EQ(pipe.pipeType, PipeType::Interrupt);
    EXPECT_FALSE(winUsbQueryPipe(handle, 0, 3, &pipe));
    const std::uint8_t stallClear = 1;
    // Policies and transfers address a pipe by its endpoint address, unlike winUsbQueryPipe(),
    // which takes the index.
    EXPECT_TRUE(winUsbSetPipePolicy(handle, 0x81, kPipePolicyAutoClearStall, 1, &stallClear));

    std::uint8_t reply[4] = {};
    std::uint32_t moved = 0;
    // The top bit of 0xC0 means device to host, so PipeDevice fills the reply. The length of 2
    // limits the transfer, although the buffer holds four bytes.
    ASSERT_TRUE(winUsbControlTransfer(handle, SetupPacket{0xC0, 0xCA, 0, 0x10, 2}, reply, &moved));
    EXPECT_EQ(moved, 2u);
    EXPECT_EQ(reply[0], 0x10);
    EXPECT_EQ(reply[1], 0x11);

    const std::uint8_t command[] = {0x01, 0xFF, 0x80};
    ASSERT_TRUE(winUsbWritePipe(handle, 0x01, command, 3, &moved));
    ASSERT_EQ(device->commands.size(), 1u);
    EXPECT_EQ(device->commands[0], (std::vector<std::uint8_t>{0x01, 0xFF, 0x80}));
    std::uint8_t status[4] = {};
    ASSERT_TRUE(winUsbReadPipe(handle, 0x81, status, 4, &moved));
    EXPECT_EQ(moved, 4u);
    EXPECT_EQ(status[1], 0x12);

    std::vector<std::uint8_t> frame(1000);
    // The read below blocks this thread, so the data has to come from another one. Waiting for a
    // pending read makes sure that the bytes meet a read already in progress.
    std::thread sender([&] {
        while (device->bulkIn(0x82)->pendingReads() == 0) std::this_thread::yield();
        std::vector<std::uint8_t> data(1000, 7);
        device->bulkIn(0x82)->send(data.data(), data.size(), true);
    });
    EXPECT_TRUE(winUsbReadPipe(handle, 0x82, frame.data(), 1000, &moved));
    sender.join();
    EXPECT_EQ(moved, 1000u);
    // The frame started as zeros, so a 7 in its last byte shows that the data reached the end.
    EXPECT_EQ(frame[999], 7);
}

TEST_F(WinUsbTest, AbortReleasesABlockedReadAndUnplugFailsTransfers)
{
    auto device = std::make_shared<PipeDevice>(kClassA);
    DeviceRegistry::instance().plug("cool-0", device);
    open("\\\\.\\cool-0");

    std::vector<std::uint8_t> frame(4096);
    std::atomic<bool> done{false};
    // Starts as true, so the false expected below can only come from the read. The plain bool is
    // checked after join(), which orders the reader's write before it.
    bool result = true;
    std::thread reader([&] {
        std::uint32_t moved = 0;
        result = winUsbReadPipe(handle, 0x82, frame.data(), 4096, &moved);
        done = true;
    });
    while (device->bulkIn(0x82)->pendingReads() == 0) std::this_thread::yield();
    EXPECT_FALSE(done);
    EXPECT_TRUE(winUsbAbortPipe(handle, 0x82));
    reader.join();
    EXPECT_FALSE(result);

    // The handles stay open while the device goes. The read at the end has no helper thread, so it
    // must fail by itself instead of waiting.
    DeviceRegistry::instance().unplug("cool-0");
    std::uint8_t reply[2];
    std::uint32_t moved = 0;
    EXPECT_FALSE(winUsbControlTransfer(handle, SetupPacket{0xC0, 0xCA, 0, 0, 2}, reply, &moved));
    const std::uint8_t command = 0xFF;
    EXPECT_FALSE(winUsbWritePipe(handle, 0x01, &command, 1, &moved));
    EXPECT_FALSE(winUsbReadPipe(handle, 0x82, frame.data(), 4096, &moved));
}

// How a bulk read of 1000 bytes ends, and what it leaves for lastError(). `before` runs ahead
// of the read; `whilePending`, when given, once the read waits at the device.
struct ReadEnding {
    const char* name;
    void (*before)(const std::shared_ptr<PipeDevice>& device, WinUsbHandle handle);
    void (*whilePending)(const std::shared_ptr<PipeDevice>& device, WinUsbHandle handle);
    // The expected return value; a read that ends short still counts as read.
    bool read;
    IoError error;
};

// Ends a waiting read of 1000 bytes in full with a count of 1000, or short but successfully with
// 400.
void sendBytes(const std::shared_ptr<PipeDevice>& device, std::size_t count)
{
    std::vector<std::uint8_t> data(count, 7);
    device->bulkIn(0x82)->send(data.data(), data.size(), true);
}

// Has the signature of both steps, so the table uses it before the read as well as during it.
void unplug(const std::shared_ptr<PipeDevice>&, WinUsbHandle)
{
    DeviceRegistry::instance().unplug("cool-0");
}

// Gone for one read, then plugged in again where it was.
void pulledAndBack(const std::shared_ptr<PipeDevice>& device, WinUsbHandle handle)
{
    DeviceRegistry::instance().unplug("cool-0");
    std::uint8_t byte = 0;
    std::uint32_t moved = 0;
    EXPECT_FALSE(winUsbReadPipe(handle, 0x82, &byte, 1, &moved));
    // The same object returns under the same name, and the handle opened before the unplugging is
    // expected to read again.
    DeviceRegistry::instance().plug("cool-0", device);
}

const ReadEnding kReadEndings[] = {
    {"whole", nullptr, [](const auto& device, WinUsbHandle) { sendBytes(device, 1000); }, true, IoError::None},
    {"short", nullptr, [](const auto& device, WinUsbHandle) { sendBytes(device, 400); }, true, IoError::None},
    {"transfer failed", nullptr,
     [](const auto& device, WinUsbHandle) {
         // Set before the bytes go out, as they would otherwise complete the waiting read
         // successfully, as in the first row.
         device->bulkIn(0x82)->failNextRead();
         sendBytes(device, 1000);
     },
     false, IoError::GenFailure},
    {"aborted", nullptr, [](const auto&, WinUsbHandle handle) { winUsbAbortPipe(handle, 0x82); }, false,
     IoError::OperationAborted},
    {"unplugged while it waits", nullptr, unplug, false, IoError::DeviceNotConnected},
    {"unplugged before", unplug, nullptr, false, IoError::DeviceNotConnected},
    {"plugged in again after a read failed unplugged", pulledAndBack,
     [](const auto& device, WinUsbHandle) { sendBytes(device, 1000); }, true, IoError::None},
};

// A caller of a failed read tells a device that is gone from a transfer that failed or was
// aborted, by the thread's last error; a read that read leaves none, however the last one ended.
TEST_F(WinUsbTest, ReadsLeaveHowTheyEndedForLastError)
{
    for (const ReadEnding& ending : kReadEndings) {
        SCOPED_TRACE(ending.name);
        auto device = std::make_shared<PipeDevice>(kClassA);
        DeviceRegistry::instance().plug("cool-0", device);
        open("\\\\.\\cool-0");
        // Comes before the stale error is set, so whatever this step leaves in lastError() is
        // overwritten and cannot decide the row.
        if (ending.before != nullptr) ending.before(device, handle);
        std::vector<std::uint8_t> frame(1000);
        std::uint32_t moved = 0;
        std::thread acting([&] {
            // Without this return, a row whose device is already gone would wait here for a read
            // that never becomes pending.
            if (ending.whilePending == nullptr) return;
            while (device->bulkIn(0x82)->pendingReads() == 0) std::this_thread::yield();
            ending.whilePending(device, handle);
        });
        // A stale error of an earlier call on this thread must not remain.
        setLastError(IoError::InvalidFunction);
        const bool read = winUsbReadPipe(handle, 0x82, frame.data(), 1000, &moved);
        // The error belongs to the thread, so the read runs on this one and its error is taken
        // before any other call can replace it.
        const IoError error = lastError();
        acting.join();
        EXPECT_EQ(read, ending.read);
        EXPECT_EQ(error, ending.error);
        // TearDown() runs once per test, not per row. Each row releases its own handles and resets
        // the members, or TearDown() would release the last ones twice.
        winUsbFree(handle);
        closeDevice(file);
        handle = 0;
        file = kInvalidDeviceHandle;
        DeviceRegistry::instance().unplugAll();
    }
}

// A control transfer and an interrupt write, and what each leaves for lastError() after a
// stale error of an earlier call: done, refused by the device, or the device gone.
TEST_F(WinUsbTest, ControlTransfersAndWritesLeaveHowTheyEndedForLastError)
{
    struct Ending {
        const char* name;
        void (*before)(PipeDevice& device);
        // Expected result of both the control transfer and the write.
        bool made;
        IoError error;
    };
    const Ending endings[] = {
        {"made", [](PipeDevice&) {}, true, IoError::None},
        {"refused by the device", [](PipeDevice& device) { device.failControlTransfers(1); }, false, IoError::GenFailure},
        {"device gone", [](PipeDevice&) { DeviceRegistry::instance().unplug("cool-0"); }, false,
         IoError::DeviceNotConnected},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        auto device = std::make_shared<PipeDevice>(kClassA);
        DeviceRegistry::instance().plug("cool-0", device);
        open("\\\\.\\cool-0");
        ending.before(*device);
        std::uint8_t reply[2] = {};
        std::uint32_t moved = 0;
        setLastError(IoError::InvalidFunction);
        EXPECT_EQ(winUsbControlTransfer(handle, SetupPacket{0xC0, 0xCA, 0, 0, 2}, reply, &moved), ending.made);
        EXPECT_EQ(lastError(), ending.error);
        // The refusal is set up for control transfers alone, so that row expects nothing of a
        // write and skips it.
        if (ending.error != IoError::GenFailure) {
            const std::uint8_t command = 0xFF;
            // Set again because the control transfer has already replaced the first stale error.
            setLastError(IoError::InvalidFunction);
            EXPECT_EQ(winUsbWritePipe(handle, 0x01, &command, 1, &moved), ending.made);
            EXPECT_EQ(lastError(), ending.error);
        }
        winUsbFree(handle);
        closeDevice(file);
        handle = 0;
        file = kInvalidDeviceHandle;
        DeviceRegistry::instance().unplugAll();
    }
}

}  // namespace
}  // namespace platform::usb

/*
 * Runs the CCyUSBDevice wrapper against simulated devices held in the process-wide DeviceRegistry.
 * A test opens a plugged device by index, takes endpoint objects from the connection and transfers
 * through them. A bulk read goes through BeginDataXfer, WaitForXfer and FinishDataXfer in that
 * order with one overlapped and one context, while the test plays the device by sending on its
 * stream. Control requests end in ReplyingDevice, which keeps what it was sent for comparison.
 */
#include <platform/usb/CyUsb.h>
#include <platform/usb/DeviceRegistry.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace platform::usb {
namespace {

constexpr const char* kOtherInterface = "{11111111-2222-3333-4444-555555555555}";

// Answers a device-to-host request with (request, value low, index low) and a
// host-to-device request by keeping its data.
class ReplyingDevice : public SimulatedDevice {
public:
    ReplyingDevice(std::uint16_t productId, const wchar_t* product, const char* driverInterface = kCyUsbDriverInterface)
    {
        setIdentity({0x04B4, productId, product, driverInterface});
        stream = &addBulkIn(0x82, 512, 4);
    }

    ControlResult control(const SetupPacket& setup, std::uint8_t* data) override
    {
        lastSetup = setup;
        if (!setup.deviceToHost()) {
            received.assign(data, data + setup.length);
            return ControlResult::done(setup.length);
        }
        const std::uint8_t reply[3] = {setup.request, static_cast<std::uint8_t>(setup.value),
                                       static_cast<std::uint8_t>(setup.index)};
        const std::size_t length = std::min<std::size_t>(3, setup.length);
        std::copy(reply, reply + length, data);
        return ControlResult::done(length);
    }

    BulkInEndpoint* stream;
    SetupPacket lastSetup{};
    std::vector<std::uint8_t> received;
};

class CyUsbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device on the other interface goes between the two, so index 1 is Second only if the
        // listing skips it rather than counting registry positions.
        registry.plug("cy-a", first);
        registry.plug("other-0", elsewhere);
        registry.plug("cy-b", second);
    }
    // The registry is a single instance that outlives each test, so devices left plugged would be
    // listed in the next one.
    void TearDown() override { registry.unplugAll(); }

    DeviceRegistry& registry = DeviceRegistry::instance();
    std::shared_ptr<ReplyingDevice> first = std::make_shared<ReplyingDevice>(0x1001, L"First");
    std::shared_ptr<ReplyingDevice> elsewhere = std::make_shared<ReplyingDevice>(0x2002, L"Elsewhere", kOtherInterface);
    std::shared_ptr<ReplyingDevice> second = std::make_shared<ReplyingDevice>(0x3003, L"Second");
};

TEST_F(CyUsbTest, ListsOnlyTheDevicesOnItsInterfaceInPlugOrder)
{
    CCyUSBDevice connection;
    EXPECT_FALSE(connection.IsOpen());
    ASSERT_EQ(connection.DeviceCount(), 2);
    ASSERT_TRUE(connection.Open(1));
    EXPECT_EQ(connection.VendorID(), 0x04B4);
    EXPECT_EQ(connection.ProductID(), 0x3003);
    EXPECT_EQ(connection.Product(), L"Second");
    ASSERT_TRUE(connection.Open(0));
    EXPECT_EQ(connection.Product(), L"First");

    // With two devices listed, the valid indexes are 0 and 1, so 2 is the first one out of range.
    EXPECT_FALSE(connection.Open(2));
    EXPECT_FALSE(connection.IsOpen()) << "a failed open leaves the connection closed";
    EXPECT_EQ(connection.ControlEndPt(), nullptr);
    EXPECT_EQ(connection.EndPointOf(0x82), nullptr);
    EXPECT_EQ(connection.ProductID(), 0);

    // Indexes are positions among the devices plugged now, not fixed names: with First gone,
    // Second moves from 1 to 0.
    registry.unplug("cy-a");
    EXPECT_EQ(connection.DeviceCount(), 1);
    ASSERT_TRUE(connection.Open(0));
    EXPECT_EQ(connection.Product(), L"Second");
}

TEST_F(CyUsbTest, ControlTransfersCarryTheRequestFieldsBothWays)
{
    CCyUSBDevice connection;
    ASSERT_TRUE(connection.Open(0));
    CCyControlEndPoint& control = *connection.ControlEndPt();
    control.direction = CCyControlEndPoint::Direction::FromDevice;
    control.requestCode = 0x0A;
    control.value = 0x1234;
    control.index = 0x0009;
    // Filled with a marker: the device sends 3 of the 4 bytes asked for, and the last 0xEE shows
    // that nothing past them was written. length goes in as 4 and comes back as 3.
    std::uint8_t reply[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    long length = 4;
    ASSERT_TRUE(control.XferData(reply, length));
    // 0xC0 is 0x80 for device to host plus 0x40 for vendor plus 0 for the device as recipient.
    EXPECT_EQ(first->lastSetup.requestType, 0xC0) << "device to host, vendor, device";
    EXPECT_EQ(first->lastSetup.length, 4);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 4), (std::vector<std::uint8_t>{0x0A, 0x34, 0x09, 0xEE}));

    control.direction = CCyControlEndPoint::Direction::ToDevice;
    control.target = CCyControlEndPoint::Target::Interface;
    std::uint8_t data[2] = {7, 9};
    length = 2;
    ASSERT_TRUE(control.XferData(data, length));
    EXPECT_EQ(first->lastSetup.requestType, 0x41) << "host to device, vendor, interface";
    EXPECT_EQ(first->received, (std::vector<std::uint8_t>{7, 9}));
    EXPECT_EQ(length, 2);

    length = -1;
    EXPECT_FALSE(control.XferData(data, length));
    first->failControlTransfers(1);
    length = 2;
    EXPECT_FALSE(control.XferData(data, length));
    EXPECT_EQ(length, 0);
}

// What one bulk transfer uses from start to finish. The 0xEE fill makes bytes that were never
// received stand out, and the auto-reset event is cleared by the wait that sees it.
struct Transfer {
    explicit Transfer(std::size_t size) : buffer(size, 0xEE) { overlapped.event = std::make_shared<Event>(Event::Reset::Auto); }
    std::vector<std::uint8_t> buffer;
    CyOverlapped overlapped;
    CyTransferContext context;
};

TEST_F(CyUsbTest, BulkTransfersEndFullShortOrEmptyInTheOrderQueued)
{
    CCyUSBDevice connection;
    ASSERT_TRUE(connection.Open(0));
    CCyBulkEndPoint* bulk = connection.EndPointOf(0x82);
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(connection.EndPointOf(0x82), bulk);
    EXPECT_EQ(connection.EndPointOf(0x86), nullptr);
    EXPECT_EQ(bulk->MaxPktSize(), 512);

    std::vector<Transfer> transfers;
    // All four exist before the first is queued: growing the vector can move its elements, and a
    // queued transfer still needs its overlapped.
    for (int i = 0; i < 4; ++i) transfers.emplace_back(1024);
    for (Transfer& t : transfers) {
        t.context = bulk->BeginDataXfer(t.buffer.data(), 1024, t.overlapped);
        ASSERT_TRUE(t.context);
        ASSERT_EQ(bulk->NtStatus(), 0u);
    }
    EXPECT_FALSE(bulk->WaitForXfer(transfers[0].overlapped, 0));
    std::vector<std::uint8_t> frame(2048 + 700);
    std::iota(frame.begin(), frame.end(), 0);
    // 2048 bytes fill the first two transfers exactly, so neither ends short and the host cannot
    // yet tell that the data is over.
    first->stream->send(frame.data(), 2048, false);
    first->stream->send(nullptr, 0, true);  // the zero-length packet after two full transfers
    first->stream->send(frame.data() + 2048, 700, true);

    // The empty packet completes the third transfer with 0 bytes, and the last 700 bytes end the
    // fourth one short of its 1024.
    const long expected[] = {1024, 1024, 0, 700};
    for (int i = 0; i < 4; ++i) {
        Transfer& t = transfers[i];
        ASSERT_TRUE(bulk->WaitForXfer(t.overlapped, 1000)) << i;
        long received = 1024;
        ASSERT_TRUE(bulk->FinishDataXfer(t.buffer.data(), received, t.overlapped, t.context)) << i;
        EXPECT_EQ(received, expected[i]) << i;
    }
    EXPECT_TRUE(std::equal(frame.begin() + 1024, frame.begin() + 2048, transfers[1].buffer.begin()));
    EXPECT_TRUE(std::equal(frame.begin() + 2048, frame.end(), transfers[3].buffer.begin()));
}

TEST_F(CyUsbTest, AbortCancelsOnlyThisEndpointsTransfers)
{
    CCyUSBDevice mine, other;
    ASSERT_TRUE(mine.Open(0));
    ASSERT_TRUE(other.Open(0));
    Transfer a(512), b(512);
    a.context = mine.EndPointOf(0x82)->BeginDataXfer(a.buffer.data(), 512, a.overlapped);
    b.context = other.EndPointOf(0x82)->BeginDataXfer(b.buffer.data(), 512, b.overlapped);
    mine.EndPointOf(0x82)->Abort();
    EXPECT_EQ(mine.EndPointOf(0x82)->LastError(), 0u);
    ASSERT_TRUE(mine.EndPointOf(0x82)->WaitForXfer(a.overlapped, 0));
    long received = 512;
    EXPECT_FALSE(mine.EndPointOf(0x82)->FinishDataXfer(a.buffer.data(), received, a.overlapped, a.context));
    EXPECT_EQ(received, 0);

    std::vector<std::uint8_t> data(512, 5);
    // The read of a was queued first, but once cancelled it no longer takes data, so these 512
    // bytes go to b and a's buffer keeps its fill.
    first->stream->send(data.data(), data.size(), false);
    ASSERT_TRUE(other.EndPointOf(0x82)->WaitForXfer(b.overlapped, 1000));
    EXPECT_EQ(b.buffer, data);
    EXPECT_EQ(a.buffer, std::vector<std::uint8_t>(512, 0xEE));

    // Opening another device destroys the endpoint objects, cancelling what they queued.
    Transfer c(512);
    c.context = other.EndPointOf(0x82)->BeginDataXfer(c.buffer.data(), 512, c.overlapped);
    ASSERT_TRUE(other.Open(1));
    // The context outlives the endpoint object that queued it, so its status can still be read
    // here.
    EXPECT_EQ(c.context->status(), IoStatus::Cancelled);
}

TEST_F(CyUsbTest, RejectedOrDisconnectedTransfersSetTheStatusAndTheEvent)
{
    CCyUSBDevice connection;
    ASSERT_TRUE(connection.Open(0));
    CCyBulkEndPoint& bulk = *connection.EndPointOf(0x82);
    Transfer t(512);
    first->stream->rejectReads(1);
    EXPECT_FALSE(bulk.BeginDataXfer(t.buffer.data(), 512, t.overlapped));
    EXPECT_NE(bulk.NtStatus(), 0u);
    EXPECT_NE(bulk.UsbdStatus(), 0u);
    // Even a transfer that never started signals its event, so a host that waits without checking
    // the context does not hang.
    EXPECT_TRUE(bulk.WaitForXfer(t.overlapped, 0));

    t.context = bulk.BeginDataXfer(t.buffer.data(), 512, t.overlapped);
    ASSERT_TRUE(t.context);
    EXPECT_EQ(bulk.NtStatus(), 0u);
    registry.unplug("cy-a");
    // Unplugging completes the pending read, so the wait succeeds and the failure shows only in
    // FinishDataXfer.
    ASSERT_TRUE(bulk.WaitForXfer(t.overlapped, 1000));
    long received = 512;
    EXPECT_FALSE(bulk.FinishDataXfer(t.buffer.data(), received, t.overlapped, t.context));
    EXPECT_FALSE(bulk.BeginDataXfer(t.buffer.data(), 512, t.overlapped));
    EXPECT_NE(bulk.NtStatus(), 0u);
    EXPECT_EQ(bulk.BeginDataXfer(t.buffer.data(), 0, t.overlapped), nullptr);
}

}  // namespace
}  // namespace platform::usb

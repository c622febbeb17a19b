/*
 * Checks how DeviceRegistry ties names to devices: plugging connects a device under its name, find
 * returns it only while it is connected, and unplugging by name or by pointer frees the name. The
 * registry is one shared instance, so TearDown empties it after each test.
 */
#include <platform/usb/DeviceRegistry.h>

#include <gtest/gtest.h>

namespace platform::usb {
namespace {

class NullDevice : public SimulatedDevice {
public:
    ControlResult control(const SetupPacket&, std::uint8_t*) override { return ControlResult::done(0); }
};

class DeviceRegistryTest : public ::testing::Test {
protected:
    void TearDown() override { registry.unplugAll(); }

    DeviceRegistry& registry = DeviceRegistry::instance();
};

TEST_F(DeviceRegistryTest, PluggingUnderATakenNameReplacesTheDeviceAndUnplugsTheOldOne)
{
    auto first = std::make_shared<NullDevice>();
    auto second = std::make_shared<NullDevice>();
    registry.plug("cam-1", first);
    EXPECT_TRUE(first->isConnected());
    // Differs only in case, so it counts as the same name.
    registry.plug("CAM-1", second);
    EXPECT_FALSE(first->isConnected());
    EXPECT_EQ(registry.find("cam-1"), second);
    EXPECT_EQ(registry.names().size(), 1u);
}

TEST_F(DeviceRegistryTest, ADeviceThatPulledItselfOutIsNotFoundUntilUnpluggedAndPluggedAgain)
{
    auto device = std::make_shared<NullDevice>();
    registry.plug("cam-2", device);
    device->disconnect();
    // disconnect alone leaves the entry in place: find hides it, but unplug still has something to
    // remove and returns true once, then false.
    EXPECT_EQ(registry.find("cam-2"), nullptr);
    EXPECT_TRUE(registry.unplug(std::shared_ptr<SimulatedDevice>(device)));
    EXPECT_TRUE(registry.names().empty());
    EXPECT_FALSE(registry.unplug("cam-2"));
    registry.plug("cam-2", device);
    EXPECT_EQ(registry.find("cam-2"), device);
}

TEST_F(DeviceRegistryTest, UnplugAllDisconnectsEveryDevice)
{
    auto a = std::make_shared<NullDevice>();
    auto b = std::make_shared<NullDevice>();
    registry.plug("cam-0", a);
    registry.plug("cam-3", b);
    registry.unplugAll();
    EXPECT_FALSE(a->isConnected());
    EXPECT_FALSE(b->isConnected());
    EXPECT_TRUE(registry.names().empty());
}

}  // namespace
}  // namespace platform::usb

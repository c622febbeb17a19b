/*
 * Checks the refusals of the adapter calls: names that match no interface, and requests that must
 * answer false. It uses the loopback interface, so it needs `lo` but no network card.
 */
#include <platform/pcap/Adapter.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pc = platform::pcap;

namespace {

// A request record with room for `room` bytes of data.
std::vector<unsigned char> requestStorage(uint32_t oid, uint32_t room)
{
    // The record's size already includes its one-byte data member and padding, so the storage is a
    // little larger than needed; `length` states the room that counts.
    std::vector<unsigned char> storage(sizeof(pc::AdapterRequest) + room, 0);
    auto* request = reinterpret_cast<pc::AdapterRequest*>(storage.data());
    request->oid = oid;
    request->length = room;
    return storage;
}

}  // namespace

TEST(AdapterRequests, UnknownAdaptersDoNotOpen)
{
    EXPECT_EQ(pc::packetOpenAdapter("rpcap://no-such-adapter"), nullptr);
    EXPECT_EQ(pc::packetOpenAdapter(nullptr), nullptr);
    // Starts with non-zero values so that an overwritten address would show.
    uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(pc::adapterHardwareAddress("no-such-adapter", mac));
    EXPECT_EQ(mac[0], 1) << "an unknown adapter leaves the address as it was";
}

TEST(AdapterRequests, RefusedRequests)
{
    pc::Adapter* loopback = pc::packetOpenAdapter("rpcap://lo");
    ASSERT_NE(loopback, nullptr);
    // Each row has one reason to be refused. Loopback has a 6-byte address, so 6 bytes of room
    // would be answered if it were not a set, and 5 is just one too few. The 4 bytes in the speed
    // row suffice, leaving the unknown speed as the cause.
    const struct {
        const char* what;
        uint32_t oid;
        uint32_t room;
        bool set;
    } cases[] = {
        {"a set", pc::kOid8023CurrentAddress, 6, true},
        {"an unknown code", 0x00010101, 64, false},
        {"a data area too small for an address", pc::kOid8023CurrentAddress, 5, false},
        {"a link without a known speed", pc::kOidGenLinkSpeed, 4, false},
    };
    for (const auto& c : cases) {
        auto storage = requestStorage(c.oid, c.room);
        EXPECT_FALSE(pc::packetRequest(loopback, c.set, reinterpret_cast<pc::AdapterRequest*>(storage.data())))
            << c.what;
    }
    pc::packetCloseAdapter(loopback);
}

#include <platform/pcap/Adapter.h>

#include <ifaddrs.h>
#include <linux/ethtool.h>
#include <linux/if_packet.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <platform/pcap/Capture.h>

namespace platform::pcap {

class Adapter {
public:
    explicit Adapter(std::string interfaceName) : name(std::move(interfaceName)) {}
    const std::string name;
};

namespace {

// Link speed in Mbit/s, or 0 when the kernel does not know it.
uint32_t linkSpeedMbits(const std::string& name)
{
    const int socketHandle = socket(AF_INET, SOCK_DGRAM, 0);
    if (socketHandle < 0)
        return 0;
    ethtool_cmd command{};
    command.cmd = ETHTOOL_GSET;
    ifreq request{};
    // The record starts zeroed and at most IFNAMSIZ - 1 characters are copied, so the name stays
    // terminated.
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char*>(&command);
    const bool answered = ioctl(socketHandle, SIOCETHTOOL, &request) == 0;
    close(socketHandle);
    const uint32_t speed = answered ? ethtool_cmd_speed(&command) : 0;
    // SPEED_UNKNOWN is -1, which arrives here as 4294967295; it becomes 0 so that callers have one
    // value to test.
    return speed == static_cast<uint32_t>(SPEED_UNKNOWN) ? 0 : speed;
}

}  // namespace

bool adapterHardwareAddress(const std::string& name, uint8_t mac[6])
{
    const std::string interfaceName = adapterName(name.c_str());
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* entry = all; entry != nullptr && !found; entry = entry->ifa_next) {
        // An interface has one entry per address, and some entries have none; only the AF_PACKET
        // entry carries the hardware address.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            interfaceName != entry->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen == 6) {
            std::memcpy(mac, link->sll_addr, 6);
            found = true;
        }
    }
    freeifaddrs(all);
    return found;
}

Adapter* packetOpenAdapter(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* interfaceName = adapterName(name);
    if (if_nametoindex(interfaceName) == 0)
        return nullptr;
    return new Adapter(interfaceName);
}

void packetCloseAdapter(Adapter* adapter)
{
    delete adapter;
}

// The record is written only on success, so a refused request keeps its length and data.
bool packetRequest(Adapter* adapter, bool set, AdapterRequest* request)
{
    if (adapter == nullptr || request == nullptr || set)
        return false;
    switch (request->oid) {
    case kOidGenLinkSpeed: {
        const uint32_t speed = linkSpeedMbits(adapter->name);
        if (speed == 0 || request->length < 4)
            return false;
        // 1 Mbit/s is 10000 units of 100 bit/s: a 1000 Mbit/s link gives 10000000.
        const uint32_t hundredsOfBits = speed * 10000;
        std::memcpy(request->data, &hundredsOfBits, 4);
        request->length = 4;
        return true;
    }
    case kOid8023PermanentAddress:
    case kOid8023CurrentAddress: {
        uint8_t mac[6];
        // The room is tested first, so a short record is refused without asking the kernel.
        if (request->length < 6 || !adapterHardwareAddress(adapter->name, mac))
            return false;
        std::memcpy(request->data, mac, 6);
        request->length = 6;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace platform::pcap

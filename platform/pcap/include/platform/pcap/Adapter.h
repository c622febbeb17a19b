#pragma once

// The adapter information of the Windows network services that the GigE camera libraries
// use beside packet capture: an adapter's hardware address (GetAdaptersInfo) and the
// adapter requests of the capture driver (PacketOpenAdapter, PacketRequest,
// PacketCloseAdapter), over the kernel's interfaces.

#include <cstdint>
#include <memory>
#include <string>

#include <platform/Export.h>

namespace platform::pcap {

// The hardware address of the interface `name` (an interface or adapter name, see
// Capture.h). False when there is no such interface or it has no 6-byte address; `mac`
// is then left as it was.
PLATFORM_EXPORT bool adapterHardwareAddress(const std::string& name, uint8_t mac[6]);

// Request codes of the adapter requests that are answered.
inline constexpr uint32_t kOidGenLinkSpeed = 0x00010107;          // 4 bytes: units of 100 bit/s
inline constexpr uint32_t kOid8023PermanentAddress = 0x01010101;  // 6 bytes: the current address
inline constexpr uint32_t kOid8023CurrentAddress = 0x01010102;    // 6 bytes

// One adapter request: the code, the size of the data area, then the data area itself.
// Callers allocate the record with room for their data behind it (as the Windows form
// does); `length` gives that room and, after a query, the bytes answered.
struct AdapterRequest {
    uint32_t oid;
    uint32_t length;
    unsigned char data[1];
};

class Adapter;

// Opens an adapter for requests by interface or adapter name; null when there is no such
// interface.
PLATFORM_EXPORT Adapter* packetOpenAdapter(const char* name);
PLATFORM_EXPORT void packetCloseAdapter(Adapter* adapter);
// Answers a query (`set` false) of one of the codes above, writing the data and its
// length. False for a set, an unknown code, a data area too small or when the kernel
// cannot tell (a link without a known speed).
PLATFORM_EXPORT bool packetRequest(Adapter* adapter, bool set, AdapterRequest* request);

}  // namespace platform::pcap

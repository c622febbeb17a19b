#pragma once

// The WinPcap extensions of the packet-capture library that the GigE camera libraries
// call, as thin functions over standard libpcap and the kernel's interfaces.
//
// Adapters are the machine's Ethernet interfaces (loopback and libpcap's pseudo-devices
// such as "any", "nflog" or "dbus-system" are left out), named
// like WinPcap's local adapters: the source "rpcap://" followed by the interface name.
// Everything else (pcap_next_ex, pcap_sendpacket, pcap_loop, pcap_breakloop, pcap_close)
// is libpcap's own and is called directly.

#include <pcap/pcap.h>

#include <cstdint>

#include <platform/Export.h>

namespace platform::pcap {

// The capture source of the local machine, which also begins every adapter name.
inline constexpr const char* kLocalSource = PCAP_SRC_IF_STRING;

// pcap_findalldevs_ex for the local machine: `source` must be kLocalSource (remote hosts
// and capture files are not offered) and `auth` is not used. *list receives the adapters
// in libpcap's order (null when there is none); each node's description is libpcap's when
// it has one, else the interface name, and it carries no addresses. Free the list with
// freeAllDevs, never with pcap_freealldevs. Returns 0, or -1 with a text in errbuf
// (PCAP_ERRBUF_SIZE bytes).
PLATFORM_EXPORT int findAllDevsEx(const char* source, pcap_rmtauth* auth, pcap_if_t** list,
                                  char* errbuf);
PLATFORM_EXPORT void freeAllDevs(pcap_if_t* list);

// The interface name inside an adapter name ("rpcap://eth0" gives "eth0"; a name without
// the source prefix is returned as it is). Points into `captureName`.
PLATFORM_EXPORT const char* adapterName(const char* captureName);

// pcap_open for a local adapter (its adapter name or bare interface name). The handle
// delivers every packet as soon as it arrives (immediate mode), so pcap_next_ex never
// waits for more packets to gather. Flags: PCAP_OPENFLAG_PROMISCUOUS, and
// PCAP_OPENFLAG_NOCAPTURE_LOCAL to capture only what arrives from the wire. The kernel
// buffer is fixed when the handle starts: `bufferBytes` (0: libpcap's default of 2 MB),
// and holds as many packets as its bytes allow: a frame is captured up to the longest the
// interface carries (its MTU, the Ethernet header and a VLAN tag), however large `snaplen`.
// Null with a text in errbuf when the adapter cannot be opened. Close with pcap_close.
PLATFORM_EXPORT pcap_t* open(const char* source, int snaplen, int flags, int readTimeoutMs,
                             pcap_rmtauth* auth, char* errbuf, int bufferBytes = 0);

// pcap_next_ex with the read time-out of WinPcap: waits at most timeoutMs, also when no
// packet arrives at all (libpcap on Linux may then wait for ever). 1 with a packet, 0 after
// the time-out, negative on an error, as pcap_next_ex.
PLATFORM_EXPORT int nextEx(pcap_t* handle, pcap_pkthdr** header, const u_char** data, int timeoutMs);

// pcap_dispatch with the read time-out of WinPcap: hands every packet that has arrived to
// `callback`, or, when none has, waits at most timeoutMs for one and hands over what came
// (libpcap on Linux would wait for ever). The number handed over (0 after the time-out), or
// negative on an error, or after pcap_breakloop once a packet came, as pcap_dispatch; a loop
// that must also end on a quiet link keeps a flag of its own. Every packet that had arrived
// when the call began has been handed over when it returns 0 or more.
PLATFORM_EXPORT int dispatch(pcap_t* handle, pcap_handler callback, u_char* user, int timeoutMs);

// pcap_setbuff: on Linux the kernel buffer of a running handle cannot change, so this
// answers 0 when the buffer the handle was opened with holds at least `bytes`, else -1.
// Open with the buffer needed instead.
PLATFORM_EXPORT int setBuff(pcap_t* handle, int bytes);

// pcap_setmintocopy: handles from open() already hand over every packet at once, which is
// what the callers ask for with small sizes; answers 0.
PLATFORM_EXPORT int setMinToCopy(pcap_t* handle, int bytes);

// The send queue: packets queued with their headers (sizeof(pcap_pkthdr) bytes each, then
// caplen bytes of data, back to back in `buffer`) and sent one by one by transmit.
struct SendQueue {
    unsigned maxlen;  // bytes of buffer
    unsigned len;     // bytes queued
    char* buffer;
};
PLATFORM_EXPORT SendQueue* sendQueueAlloc(unsigned memsize);
PLATFORM_EXPORT void sendQueueDestroy(SendQueue* queue);
// 0, or -1 when the packet does not fit into the queue's free memory.
PLATFORM_EXPORT int sendQueueQueue(SendQueue* queue, const pcap_pkthdr* header, const unsigned char* data);
// Sends the queued packets in order and returns the bytes of the queue handed over
// (headers included): queue->len when every packet was sent, less when one failed. With
// `sync` the packets are spaced by the differences of their time stamps.
PLATFORM_EXPORT unsigned sendQueueTransmit(pcap_t* handle, SendQueue* queue, int sync);

}  // namespace platform::pcap

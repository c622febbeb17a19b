/*
 * Checks the capture wrapper where no traffic is needed: which sources the adapter list accepts
 * and what it holds, how capture names map to adapter names, how a failed opening is reported, and
 * how a send queue counts its bytes. The cases share no state. Where one needs a handle,
 * pcap_open_dead supplies it with no device behind it.
 */
#include <platform/pcap/Capture.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pc = platform::pcap;

TEST(PacketCapture, AdapterListRefusesEverySourceButTheLocalOne)
{
    for (const char* source : {static_cast<const char*>(nullptr), "", "rpcap://host/", "file://capture.pcap",
                               "rpcap:/"}) {
        SCOPED_TRACE(source != nullptr ? source : "(null)");
        // The list starts as a non-null junk pointer, so the null check below proves that a
        // refused call writes the output rather than leaving it alone.
        pcap_if_t* list = reinterpret_cast<pcap_if_t*>(1);
        char error[PCAP_ERRBUF_SIZE] = {};
        EXPECT_EQ(pc::findAllDevsEx(source, nullptr, &list, error), -1);
        EXPECT_EQ(list, nullptr);
        EXPECT_STRNE(error, "");
    }
}

TEST(PacketCapture, AdapterListHoldsOnlyEthernetAdaptersUnderTheSourcePrefix)
{
    pcap_if_t* list = nullptr;
    char error[PCAP_ERRBUF_SIZE] = {};
    ASSERT_EQ(pc::findAllDevsEx(pc::kLocalSource, nullptr, &list, error), 0) << error;
    // An empty list is a null pointer, so a machine without adapters passes; only the entries
    // found are checked.
    for (const pcap_if_t* device = list; device != nullptr; device = device->next) {
        SCOPED_TRACE(device->name);
        EXPECT_EQ(std::strncmp(device->name, "rpcap://", 8), 0);
        for (const char* pseudo : {"any", "lo", "nflog", "nfqueue", "dbus-system"})
            EXPECT_STRNE(pc::adapterName(device->name), pseudo);
        EXPECT_NE(device->description, nullptr);
        EXPECT_EQ(device->addresses, nullptr);
    }
    pc::freeAllDevs(list);
}

TEST(PacketCapture, AdapterNameDropsOnlyTheSourcePrefix)
{
    const struct {
        const char* captureName;
        const char* adapter;
    } cases[] = {{"rpcap://eth0", "eth0"}, {"eth0", "eth0"}, {"rpcap://", ""}, {"rpcap:/eth0", "rpcap:/eth0"}};
    for (const auto& c : cases)
        EXPECT_STREQ(pc::adapterName(c.captureName), c.adapter) << c.captureName;
    EXPECT_EQ(pc::adapterName(nullptr), nullptr);
}

TEST(PacketCapture, OpeningAnUnknownAdapterFailsWithItsReason)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    EXPECT_EQ(pc::open("rpcap://no-such-adapter", 65536, PCAP_OPENFLAG_PROMISCUOUS, 1000, nullptr, error), nullptr);
    EXPECT_NE(std::string(error).find("no-such-adapter"), std::string::npos) << error;
    EXPECT_EQ(pc::open("rpcap://", 65536, 0, 1000, nullptr, error), nullptr);
}

TEST(PacketCapture, BufferOfAnUnknownHandleCannotBeSet)
{
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65536);
    EXPECT_EQ(pc::setBuff(dead, 1), -1);
    EXPECT_EQ(pc::setMinToCopy(dead, 1), 0);
    pcap_close(dead);
}

TEST(PacketCapture, SendQueueTakesPacketsWhileTheyFit)
{
    const std::vector<unsigned char> frame(18, 0x5A);
    pcap_pkthdr header{};
    header.caplen = header.len = 18;
    // A queued packet takes its pcap_pkthdr and its 18 data bytes, with nothing between packets.
    // The queue gets room for two and one spare byte, so the third packet is refused and `len`
    // stays at two packets.
    const unsigned packetBytes = sizeof(pcap_pkthdr) + 18;

    pc::SendQueue* queue = pc::sendQueueAlloc(2 * packetBytes + 1);
    EXPECT_EQ(pc::sendQueueQueue(queue, &header, frame.data()), 0);
    EXPECT_EQ(pc::sendQueueQueue(queue, &header, frame.data()), 0);
    EXPECT_EQ(pc::sendQueueQueue(queue, &header, frame.data()), -1);
    EXPECT_EQ(queue->len, 2 * packetBytes);
    EXPECT_EQ(std::memcmp(queue->buffer + sizeof(pcap_pkthdr), frame.data(), 18), 0);

    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65536);
    EXPECT_EQ(pc::sendQueueTransmit(dead, queue, 0), 0u) << "a handle that cannot send hands nothing over";
    pcap_close(dead);
    pc::sendQueueDestroy(queue);
}

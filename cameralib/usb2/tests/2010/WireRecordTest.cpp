// The 2010 library's vendor requests as it hands them to the kernel driver, byte for byte
// (the 10-byte record of the 2012 form with this build's request codes), written out here
// rather than taken from the headers the library and the simulated camera share.

#include "Client2010.h"

#include <platform/usb/KernelDriver.h>

#include <algorithm>

namespace tqvorere2010::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using WireRecords2010 = Camera2010Test;

bool contains(const std::vector<Bytes>& records, const Bytes& record)
{
    return std::find(records.begin(), records.end(), record) != records.end();
}

TEST_F(WireRecords2010, StreamingSpeedWidthAndFrameCounterRequestsAsTheDriverRecordLaysThemOut)
{
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    plug(kSorbat, 0, 15.0);
    Client library(TQVORERE_ZATH_PATH);
    platform::usb::VendorRequestTrace trace;
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    EXPECT_TRUE(contains(trace.requests(), {0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x0F, 0x00}))
        << "no streaming start";
    EXPECT_TRUE(contains(trace.requests(), {0x01, 0x02, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00}))
        << "the start reads no frame counter";

    const struct {
        const char* what;
        std::function<int()> call;
        Bytes firstRecord;
    } cases[] = {
        {"frame speed 1", [&] { return library.CameraSetFrameSpeed(1); },
         {0x00, 0x02, 0x00, 0x00, 0x0D, 0x00, 0x08, 0x00, 0x00, 0x00}},
        {"high bit depth", [&] { return library.CameraSetDataWide(1); },
         {0x00, 0x02, 0x00, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x01, 0x00}},
        {"eight-bit depth", [&] { return library.CameraSetDataWide(0); },
         {0x00, 0x02, 0x00, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        EXPECT_EQ(c.call(), 1);
        ASSERT_FALSE(trace.requests().empty());
        EXPECT_EQ(trace.requests().front(), c.firstRecord);
    }

    trace.clear();
    ASSERT_EQ(library.CameraUnInit(), 1);
    EXPECT_TRUE(contains(trace.requests(), {0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x00}))
        << "no streaming stop when the camera is released";
}

}  // namespace
}  // namespace tqvorere2010::testing

// The vendor requests as the library hands them to the kernel driver, byte for byte: the
// 10-byte record (direction, type 2, recipient 0, reserved 0, request, padding, value and
// index little-endian) written out here rather than taken from the headers the library and
// the simulated camera share, so that a wrong shared constant fails.

#include "CameraFixture.h"

#include <platform/usb/KernelDriver.h>

#include <algorithm>

namespace tqvorere::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using WireRecords = CameraTest;

TEST_F(WireRecords, StreamingGpioAndEepromRequestsAsTheDriverRecordLaysThemOut)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    platform::usb::VendorRequestTrace trace;
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    ASSERT_FALSE(trace.requests().empty());
    EXPECT_EQ(trace.requests().back(), (Bytes{0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x0F, 0x00}))
        << "streaming on after the initialisation";

    const struct {
        const char* what;
        std::function<int()> call;
        Bytes record;
    } cases[] = {
        {"GPIO configuration", [&] { return library.CameraSetGpio(0x5A); },
         {0x01, 0x02, 0x00, 0x00, 0x0A, 0x00, 0x5A, 0x00, 0x00, 0xFF}},
        {"GPIO write", [&] { return library.CameraWriteGpio(0x3C); },
         {0x01, 0x02, 0x00, 0x00, 0x0A, 0x00, 0x3C, 0x00, 0x00, 0xFE}},
        {"GPIO read",
         [&] {
             unsigned char state = 0;
             return library.CameraReadGpio(&state);
         },
         {0x01, 0x02, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"first serial-number word",
         [&] {
             char serial[2] = {};
             return library.CameraReadSN(serial, 2);
         },
         {0x01, 0x02, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        EXPECT_EQ(c.call(), 1);
        EXPECT_EQ(trace.requests(), std::vector<Bytes>{c.record});
    }

    trace.clear();
    ASSERT_EQ(library.CameraUnInit(), 1);
    const std::vector<Bytes> released = trace.requests();
    EXPECT_NE(std::find(released.begin(), released.end(), Bytes{0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0F, 0x00}),
              released.end())
        << "no streaming off when the camera is released";
}

}  // namespace
}  // namespace tqvorere::testing

#pragma once

// The one camera on the wire, found by qCamInit. The camera has 100 ms to answer the library's
// identify request; a camera answering late, or a loaded machine, may make its answer come
// later, and the library then passes it over as it would a silent camera. A user scans again,
// and so does a test, until a scan finds it.

#include <cstdint>

#include <gtest/gtest.h>

#include <qCam/qCam.h>

#include "BoundedWait.h"

namespace qcam::testing {

inline ::testing::AssertionResult foundByAScan(qCamHandle& handle)
{
    qCamHandle handles[16] = {};
    uint32_t count = 0;
    const auto found = [&] {
        qCamInit(handles, &count);
        return count != 0;
    };
    if (auto scanned = ovik::testing::waitUntil(found, "a scan finding the camera"); !scanned) return scanned;
    if (count != 1) return ::testing::AssertionFailure() << count << " cameras found";
    handle = handles[0];
    return ::testing::AssertionSuccess();
}

}  // namespace qcam::testing

#pragma once

// The requests that the appliers send to a simulated USB camera, as the camera received
// them, for tests that write the expected bytes out.

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "CameraRecord.h"
#include "CooledTestSupport.h"
#include "Requests.h"

namespace qcam::testing {

using Kind = outside::cooled::ReceivedRequest::Kind;

struct Sent {
    Kind kind;
    std::uint8_t request;
    std::uint16_t index;
    Bytes data;
    bool operator==(const Sent& other) const
    {
        return kind == other.kind && request == other.request && index == other.index && data == other.data;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Sent& sent)
{
    out << (sent.kind == Kind::Interrupt ? "int" : "vendor") << " " << std::hex << int(sent.request) << " index "
        << sent.index << " [";
    for (std::uint8_t b : sent.data) out << " " << int(b);
    return out << " ]" << std::dec;
}

inline Sent vendor(std::uint8_t request, Bytes data, std::uint16_t index = 0)
{
    return {Kind::VendorOut, request, index, std::move(data)};
}

inline Sent command(Bytes bytes)
{
    const std::uint8_t first = bytes.at(0);
    return {Kind::Interrupt, first, 0, std::move(bytes)};
}

// One simulated camera opened through qCamInit; its record for the appliers.
class AppliersTest : public ::testing::Test {
protected:
    Camera& open(std::uint32_t type)
    {
        cameras = std::make_unique<PluggedCameras>(std::vector<std::uint32_t>{type});
        const auto handles = cameras->open();
        EXPECT_EQ(handles.size(), 1u);
        cameras->camera(0).clearRequests();
        return *handles.at(0);
    }
    // The camera opened last when it is of this type, else one opened now; either way with
    // no request received yet. For tables of cases, which open each type once.
    Camera& reopen(std::uint32_t type)
    {
        if (cameras == nullptr || cameras->camera(0).type() != type) return open(type);
        cameras->camera(0).clearRequests();
        return *cameras->handleOf(type);
    }
    std::vector<Sent> sent() const
    {
        std::vector<Sent> result;
        for (const auto& r : cameras->camera(0).requests())
            if (r.kind != Kind::VendorIn) result.push_back({r.kind, r.request, r.index, r.data});
        return result;
    }
    std::uint32_t reg(std::uint16_t address) const { return cameras->camera(0).registerValue(address); }

    std::unique_ptr<PluggedCameras> cameras;
};

}  // namespace qcam::testing

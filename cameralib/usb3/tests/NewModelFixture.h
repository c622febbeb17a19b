#pragma once

// A client of the library with a simulated new-model camera ("Sim.tqcam.dll" beside the
// library), its parameter files in a work folder named by the registry, the cameras listed
// through the exported device list (which fixes the new model) and one camera opened.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <outside/usb3/NewModelCamera.h>
#include <platform/Registry.h>

#include "FrameWaiter.h"
#include "Usb3Library.h"

namespace vantri::testing {

inline void setHalix2Value(const std::string& name, const std::string& value)
{
    platform::RegistryKey key;
    ASSERT_EQ(key.create(platform::RegistryRoot::LocalMachine, "SOFTWARE\\KORRIN\\HALIX2"), platform::RegistryResult::Ok);
    ASSERT_EQ(key.writeString(name, value), platform::RegistryResult::Ok);
}

// The bytes of a value, to compare with records.
template <typename T>
std::vector<uint8_t> bytesOf(T value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

template <typename T>
T valueAt(const std::vector<uint8_t>& record, size_t offset)
{
    T value{};
    if (offset + sizeof value <= record.size())
        std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

class NewModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        workFolder = freshFolder("work");
        setHalix2Value("WorkPath", workFolder);
        camera = outside::usb3::plugNewCamera("Sim", config);
        library = std::make_unique<Usb3Library>(drivers);
    }

    void TearDown() override
    {
        // Grab threads may call through `library` until the unload has stopped them.
        delete library.get();
        library.release();
    }

    // Lists through the exported device list; the number of cameras listed.
    int list(int room = 16)
    {
        std::vector<HalixDeviceInfo> records(static_cast<size_t>(std::max(room, 1)));
        int count = room;
        const int result = library->CameraGetDevList(records.data(), &count);
        listed.assign(records.begin(), records.begin() + std::max(std::min(count, room), 0));
        return result == 1 ? count : result;
    }

    // Opens a listed camera with the test's frame receiver: its ID, or 0.
    int open(const std::string& name)
    {
        int cameraId = 0;
        const int result = library->CameraInit(receiveFrame, name.c_str(), nullptr, &cameraId);
        return result == 1 ? cameraId : 0;
    }

    void listAndOpen()
    {
        ASSERT_EQ(list(), 1);
        id = open(config.friendlyName);
        ASSERT_GT(id, 0);
    }

    // The record the library last sent for a code, and the one it read just before.
    std::vector<uint8_t> lastSent(int code) const
    {
        const auto sent = camera->calls("SetParam", code);
        return sent.empty() ? std::vector<uint8_t>{} : sent.back().record;
    }

    // Changes some bytes of the driver's record of a code.
    void patchRecord(int code, size_t offset, const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> record = camera->record(code);
        std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
        camera->setRecord(code, record);
    }

    std::vector<std::string> drivers{"Sim.tqcam.dll"};
    outside::usb3::NewModelCameraConfig config = testNewCamera();
    std::shared_ptr<outside::usb3::SimulatedNewCamera> camera;
    std::string workFolder;
    std::unique_ptr<Usb3Library> library;
    std::vector<HalixDeviceInfo> listed;
    int id = 0;
};

}  // namespace vantri::testing

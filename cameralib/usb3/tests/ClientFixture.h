#pragma once

// The client fixture of the tests that run in both driver models.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <outside/usb3/LegacyCamera.h>
#include <outside/usb3/NewModelCamera.h>

#include "NewModelFixture.h"
#include "Usb3Library.h"

namespace vantri::testing {

enum class Model { New, Legacy };

inline const char* modelName(const ::testing::TestParamInfo<Model>& info)
{
    return info.param == Model::New ? "NewModel" : "Legacy";
}

// A client of either driver model through the exported Camera* functions: one simulated
// camera plugged in, listed (which fixes the model) and opened with the test's receiver.
class Client : public ::testing::TestWithParam<Model> {
protected:
    void SetUp() override
    {
        setHalix2Value("WorkPath", freshFolder("work"));
        if (GetParam() == Model::New) {
            newCamera = outside::usb3::plugNewCamera("Sim", testNewCamera());
            name = newCamera->config().friendlyName;
        } else {
            legacyCamera = outside::usb3::plugLegacyCamera("Sim", testCamera());
            name = legacyCamera->config().friendlyName;
        }
        HalixDeviceInfo list[4]{};
        int count = 4;
        ASSERT_EQ(library.CameraGetDevList(list, &count), 1);
        ASSERT_EQ(count, 1);
    }

    void TearDown() override { clearFrameReceivers(); }

    int open()
    {
        int id = 0;
        EXPECT_EQ(library.CameraInit(receiveFrame, name.c_str(), nullptr, &id), 1);
        return id;
    }

    bool deviceExists() const { return newCamera ? newCamera->deviceExists() : legacyCamera->deviceExists(); }
    // What a call on an ID without a camera answers in this model.
    int noCamera() const { return GetParam() == Model::New ? HALIX_NO_DEVICE : HALIX_NOT_INITIALIZED; }

    Usb3Library library{{"Sim.tqcam", "Sim.tqcam.dll"}};
    std::shared_ptr<outside::usb3::SimulatedNewCamera> newCamera;
    std::shared_ptr<outside::usb3::SimulatedLegacyCamera> legacyCamera;
    std::string name;
};

}  // namespace vantri::testing

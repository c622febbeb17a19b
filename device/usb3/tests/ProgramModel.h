#pragma once

// The driver model a test program tests: the camera library fixes one model per load, and
// the host keeps its device plug-ins (and so the library) loaded until the process ends, so
// each end-to-end program runs the cameras of one model (USB3_E2E_DRIVER_MODEL on its target).

#include <gtest/gtest.h>

#include <string>

#include "Usb3TestHost.h"

namespace Usb3Test {

inline constexpr DriverModel kProgramModel = DriverModel::USB3_E2E_DRIVER_MODEL;

inline std::string modelName(const ::testing::TestParamInfo<DriverModel>& info)
{
    return info.param == DriverModel::New ? "NewModel" : "Legacy";
}

}  // namespace Usb3Test

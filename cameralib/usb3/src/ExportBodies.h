#pragma once

// The bodies of the two exported families: halix1::Camera<Name> does the work of
// Halix1_Camera<Name> (legacy logic drivers), halix2::Camera<Name> that of
// Halix2_Camera<Name> (new-model drivers). Exports.cpp exports each behind the barrier.

#include <vantri/CameraApi.h>

#define VANTRI_DECLARE_BODY(result, name, parameters, arguments) result Camera##name parameters;
namespace vantri::halix1 {
VANTRI_CAMERA_FUNCTIONS(VANTRI_DECLARE_BODY)
}  // namespace vantri::halix1
namespace vantri::halix2 {
VANTRI_CAMERA_FUNCTIONS(VANTRI_DECLARE_BODY)
}  // namespace vantri::halix2
#undef VANTRI_DECLARE_BODY

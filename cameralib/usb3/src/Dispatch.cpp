// The exported Camera* functions: each forwards to its Halix2_ twin when the first device
// list that found cameras found new-model ones, else to its Halix1_ twin.

#include <atomic>

#include "ExportBarrier.h"
#include "Halix1Api.h"
#include "Halix2Internal.h"

namespace vantri {
namespace {

// 0 before a device list found cameras, then 1 (legacy model) or 2 (new model) until unload.
std::atomic<int> mode{0};

template <auto Legacy, auto New>
struct Route {
    template <typename... Arguments>
    static auto call(Arguments... arguments)
    {
        return mode.load(std::memory_order_acquire) == 2 ? New(arguments...) : Legacy(arguments...);
    }
};

// The device list decides the mode: the new model is asked first, the legacy model only
// when the new one lists no camera.
template <>
struct Route<&Halix1_CameraGetDevList, &Halix2_CameraGetDevList> {
    static int call(HalixDeviceInfo* list, int* count)
    {
        switch (mode.load(std::memory_order_acquire)) {
        case 2:
            return Halix2_CameraGetDevList(list, count);
        case 1:
            return Halix1_CameraGetDevList(list, count);
        default:
            break;
        }
        const int room = count ? *count : 0;
        if (Halix2_CameraGetDevList(list, count) == 1 && *count > 0) {
            int undecided = 0;
            mode.compare_exchange_strong(undecided, 2, std::memory_order_acq_rel);
            return 1;
        }
        if (count)
            *count = room;
        const int result = Halix1_CameraGetDevList(list, count);
        if (result == 1 && *count > 0) {
            int undecided = 0;
            mode.compare_exchange_strong(undecided, 1, std::memory_order_acq_rel);
        }
        return result;
    }
};

// The library's version is the same for both models.
template <>
struct Route<&Halix1_CameraGetSDKVersion, &Halix2_CameraGetSDKVersion> {
    static int call(HalixVersion* version) { return Halix1_CameraGetSDKVersion(version); }
};

}  // namespace

int driverModelMode()
{
    return mode.load(std::memory_order_acquire);
}

}  // namespace vantri

#define VANTRI_DISPATCH(type, name, parameters, arguments)                                    \
    VANTRI_API type Camera##name parameters                                                   \
    {                                                                                         \
        return ::vantri::guardedExport<type>("Camera" #name, [&] {                            \
            return ::vantri::Route<&Halix1_Camera##name, &Halix2_Camera##name>::call arguments; \
        });                                                                                   \
    }
VANTRI_CAMERA_FUNCTIONS(VANTRI_DISPATCH)
#undef VANTRI_DISPATCH

VANTRI_API int CameraSetExposureTime(int cameraId, uint64_t exposure)
{
    return vantri::guardedExport<int>("CameraSetExposureTime", [&] {
        return vantri::driverModelMode() == 2 ? Halix2_CameraSetExposureTime(cameraId, exposure)
                                              : Halix1_CameraSetExposureTime(cameraId, exposure);
    });
}

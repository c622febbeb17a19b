// The exported Halix1_Camera* and Halix2_Camera* functions: each runs its body behind the
// export barrier.

#include "ExportBarrier.h"
#include "ExportBodies.h"

// Builds the library's exported camera entry points from one function list. For a row named
// GetTriggerMode the macro writes Halix1_CameraGetTriggerMode and its Halix2_ twin, which pass
// their arguments unchanged to the body in halix1 or halix2. The lambda may capture by reference
// because the barrier gets it while the parameters still live.
#define VANTRI_GUARDED_TWINS(result, name, parameters, arguments)                                            \
    VANTRI_API result Halix1_Camera##name parameters                                                        \
    {                                                                                                       \
        return ::vantri::guardedExport<result>("Halix1_Camera" #name,                                      \
                                               [&] { return ::vantri::halix1::Camera##name arguments; });   \
    }                                                                                                       \
    VANTRI_API result Halix2_Camera##name parameters                                                        \
    {                                                                                                       \
        return ::vantri::guardedExport<result>("Halix2_Camera" #name,                                      \
                                               [&] { return ::vantri::halix2::Camera##name arguments; });   \
    }
// Each row needs a body in both namespaces, or the link fails.
VANTRI_CAMERA_FUNCTIONS(VANTRI_GUARDED_TWINS)
#undef VANTRI_GUARDED_TWINS

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Callers that look the log setter up by name find it under its plain name, and the kit's
// exported C++ names under their usual mangling.
TEST(Exports, LibraryOffersItsNames)
{
    void* library = dlopen("libzel.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << dlerror();
    const char* names[] = {
        "SetZelLogFun",
        "_ZN3zel21CameraPipelineProcessERNS_24CameraPipelineParametersEPhS2_iiPNS_9IProgressE",
        "_ZN3zel31CameraPipelineDefaultParametersERNS_24CameraPipelineParametersE",
        "_ZN3zel11UnsharpMaskEPhiiiNS_12ePixelFormatEffiPNS_9IProgressE",
        "_ZN3zel11LensDistortEPhiiiNS_12ePixelFormatEiifffPNS_9IProgressE",
        "_ZN3zel22ImageBayerDecoding8bitEPKhPhmmNS_12eBayerMatrixENS_16eBayer2RGBMethodE",
        "_ZN3zel6System10scanDeviceENS_11eDeviveTypeEPi",
        "_ZN3zel6System13destoryDeviceEi",
        "_ZN3zel6Device16setFrameCallbackEPFiPhjjPvES2_",
        "_ZNK3zel6Device14maxframeHeightEv",
        "_ZN3zel10Parameters12setParameterEPKcb",
    };
    for (const char* name : names)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    EXPECT_EQ(dlsym(library, "_ZN3zel7logLineEPKwz"), nullptr) << "internal names stay hidden";
    EXPECT_EQ(dlsym(library, "_ZN3zel19QuessaDeviceHandler4playEv"), nullptr) << "the camera handlers stay hidden";
    dlclose(library);
}

} // namespace

// The names each 2010-form library offers its device plug-in.

#include <tqvorere/CameraApi2010.h>
#include <tqvorere/Protocol2010.h>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads each of the two libraries through the dynamic loader and looks functions up by name, so a
// missing or unexpected export fails here without a camera. A Library object holds one loader
// handle for the length of a test and closes it at the end. The last test loads nothing and
// compares header constants with the camera models.
struct Library {
    explicit Library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle) dlclose(handle);
    }
    void* handle;
};

TEST(Exports2010, ZathLibraryResolvesEveryBoundName)
{
    Library zath(TQVORERE_ZATH_PATH);
    // On glibc a null handle means the global search scope, so without this stop the lookups below
    // could search elsewhere.
    ASSERT_NE(zath.handle, nullptr) << dlerror();
    for (const char* name : tqvorere2010::kZathBoundNames)
        EXPECT_NE(dlsym(zath.handle, tqvorere2010::exportedSymbol(name)), nullptr) << name;
    for (const char* name : {"CameraDisplayEnable", "CameraWaiteVsync", "CameraRestartLongExposure",
                             "CameraSetDataSel", "CameraGetDataSel", "CameraSetBlackLevel",
                             "CameraGetBlackLevel", "CameraSetLongExpPower", "CameraGetLongExpPower",
                             "CameraSetSnapMode"})
        EXPECT_NE(dlsym(zath.handle, name), nullptr) << name;
    // A bound name may be decorated: the leading underscore and the @8 suffix are dropped before
    // the lookup.
    EXPECT_STREQ(tqvorere2010::exportedSymbol("_CameraReadSN@8"), "CameraReadSN");
    EXPECT_STREQ(tqvorere2010::exportedSymbol("_CameraWriteSN@8"), "CameraWriteSN");
}

TEST(Exports2010, OmbrLibraryExportsExactlyItsThirtySevenNames)
{
    Library ombr(TQVORERE_OMBR_PATH);
    ASSERT_NE(ombr.handle, nullptr) << dlerror();
    for (const char* name : tqvorere2010::kOmbrBoundNames)
        EXPECT_NE(dlsym(ombr.handle, name), nullptr) << name;
    for (const char* name : {"CameraPause", "CameraGetDataWide", "CameraGetImageDate", "CameraReadSN",
                             "CameraSaveCurrentImage", "CameraSetVideoMessage"})
        EXPECT_EQ(dlsym(ombr.handle, name), nullptr) << name;
}

TEST(Exports2010, StageZeroGeometryTheHeaderGivesClientsIsTheModels)
{
    EXPECT_EQ(tqvorere2010::kZathRawLineWidth, tqvorere2010::kSorbat.lineWidth);
    EXPECT_EQ(tqvorere2010::kOmbrRawLineWidth, tqvorere2010::kOmbrel.lineWidth);
    for (const tqvorere2010::CameraModel* model : {&tqvorere2010::kSorbat, &tqvorere2010::kOmbrel}) {
        // Mode -1 is looked up as well: a modeCount of 3 would check -1, 0, 1 and 2.
        for (int mode = -1; mode < model->modeCount; ++mode) {
            const tqvorere2010::ResolutionMode& m = tqvorere2010::resolutionMode(*model, mode);
            EXPECT_EQ(m.cropHeight, m.outputHeight) << model->deviceWord << " mode " << mode;
        }
    }
}

}  // namespace

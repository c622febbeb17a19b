#pragma once

// Between the GigE library and its built-in pages, a Qt component beside it
// ("libYRGigE_WP_Pages.so" in the library's folder) that the library loads when a show
// function is first called. The component does not link the library: the library hands it
// this table, so unloading the library also unloads the component and its pages.

#include <cstdint>

#include <yrgige/YRGigE_WP.h>

namespace yrgige::pages {

inline constexpr const char* kComponentFile = "libYRGigE_WP_Pages.so";

// The exported operations the pages act through, so that a page and a client program see
// one state.
#define YRGIGE_PAGE_OPERATIONS(X)                                                                              \
    X(YR_AKeyWhiteBalance) X(YR_GetBlackLevelInfo) X(YR_GetBlackLevelRange) X(YR_GetBlackLevelValue)           \
    X(YR_GetBrightnessFactor) X(YR_GetContrastFactor) X(YR_GetExposureInfo) X(YR_GetExposureRange)             \
    X(YR_GetGainInfo) X(YR_GetGainRange) X(YR_GetGainValue) X(YR_GetImageColorStat) X(YR_GetImageGammaStat)    \
    X(YR_GetImageMirror) X(YR_GetMaxResolution) X(YR_GetPreviewSnapMode) X(YR_GetResolution)                   \
    X(YR_GetSnapExpTime) X(YR_GetSnapExpTimeRange) X(YR_GetSnapInfo) X(YR_GetSnapIOMode)                       \
    X(YR_GetTrigFreqRange) X(YR_SaveParaToIniFile) X(YR_SetBlackLevelAuto) X(YR_SetBlackLevelEnable)           \
    X(YR_SetBlackLevelValue) X(YR_SetBrightnessFactor) X(YR_SetContrastFactor) X(YR_SetExposureRange)          \
    X(YR_SetExposureValue) X(YR_SetGainValue) X(YR_SetGrrMode_ExpFlash) X(YR_SetImageColorStat)                \
    X(YR_SetImageGammaStat) X(YR_SetImageMirror) X(YR_SetPreviewSnapMode) X(YR_SetROI)                         \
    X(YR_SetSnapDebounceTime) X(YR_SetSnapExpTime) X(YR_SetSnapIOMode) X(YR_SetSnapTrigFreqImgCount)           \
    X(YR_SnapSWTrigger) X(YR_StartCapture) X(YR_StopCapture)

// The answer of a single-register access from the register page.
enum class RegisterAccess : int32_t {
    Done,
    BadAddress,  // the address does not fit the access form
    BadValue,    // the value does not fit the access form
    Failed,      // not sent, or no reply within the library's time-out
};

struct LibraryAccess {
    uint32_t size;  // sizeof(LibraryAccess) in the library's build

#define YRGIGE_PAGE_OPERATION_MEMBER(name) decltype(&::name) name;
    YRGIGE_PAGE_OPERATIONS(YRGIGE_PAGE_OPERATION_MEMBER)
#undef YRGIGE_PAGE_OPERATION_MEMBER

    // What the exported operations do not tell, read without asking the camera.
    int (*cameraType)(int index);
    int (*chipVersion)(int index);
    int (*sensorSlot)(int index, int slot);  // the value of a slot of the sensor register table
    // The row time of types 3 to 8 under a chip version with the device's register table;
    // 0 or less when it is unknown.
    double (*rowMicroseconds)(int index, int chipVersion);
    int (*trigger3)(int index);  // 1 while snapshot operation with trigger state 3 runs
    int (*language)(int index);  // 0 English, 1 Chinese; kept in the parameter file
    void (*setLanguage)(int index, int language);

    // One register: camera != 0 addresses a camera register ("ZX"/"ZV"), otherwise a
    // sensor register in the access form of the camera type.
    RegisterAccess (*readRegister)(int index, int camera, uint32_t address, uint32_t* value);
    RegisterAccess (*writeRegister)(int index, int camera, uint32_t address, uint32_t value);
};

// A table whose size is set and whose exported operations are the library's own.
inline LibraryAccess withExportedOperations()
{
    LibraryAccess access{};
    access.size = sizeof access;
#define YRGIGE_PAGE_OPERATION_ADDRESS(name) access.name = &::name;
    YRGIGE_PAGE_OPERATIONS(YRGIGE_PAGE_OPERATION_ADDRESS)
#undef YRGIGE_PAGE_OPERATION_ADDRESS
    return access;
}

enum class Page : int32_t { ControlSnapshot, ReadWrite };

// The component's entry points.
// Shows (creating it on first use) the page of the device index; answers a YR_STATUS:
// YR_ERR_FAILED without a QApplication on the calling thread.
using ShowFunction = YR_STATUS (*)(Page page, int index, const LibraryAccess* access);
inline constexpr const char* kShowSymbol = "yrgigePagesShow";
// Destroys the "Control & Snapshot" page of the index, when there is one.
using DestroyControlPageFunction = void (*)(int index);
inline constexpr const char* kDestroyControlPageSymbol = "yrgigePagesDestroyControlPage";
// Destroys every page before the component is unloaded: 1 when none is left; 0 when called
// off the QApplication's thread, where their deletion is queued to it (the component must
// then stay loaded).
using DestroyAllFunction = int (*)();
inline constexpr const char* kDestroyAllSymbol = "yrgigePagesDestroyAll";

}  // namespace yrgige::pages

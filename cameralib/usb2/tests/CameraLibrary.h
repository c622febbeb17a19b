/*
 * Loads one build of the library and turns its exports into typed function pointers that tests
 * call like methods. The constructor opens the file, then the member initialisers look up one name
 * after another, so an object that exists has all its pointers set. The pointers are good only
 * while the object lives, because the destructor closes the handle they came from. A test
 * therefore calls CameraUnInit before it lets the object go.
 */
#pragma once

// A client's view of one build of the camera library: loaded with dlopen by file path and
// every `Camera*` name resolved, as the device plug-ins bind it.

#include <tqvorere/CameraApi.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace tqvorere::testing {

class CameraLibrary {
    void* handle;  // first: the bindings below are made from it

public:
    // RTLD_NOW resolves the library's undefined functions at load instead of at the first call.
    // RTLD_LOCAL keeps its names out of later lookups by other libraries, which matters as the
    // builds export the same names.
    explicit CameraLibrary(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle)
            throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
    }
    ~CameraLibrary() { dlclose(handle); }
    // A copy would close the same handle a second time for a single dlopen.
    CameraLibrary(const CameraLibrary&) = delete;
    CameraLibrary& operator=(const CameraLibrary&) = delete;

    // A null address counts as missing and throws, so a lacking export shows up at construction
    // and not as a call through a null pointer.
    void* symbol(const char* name) const
    {
        void* entry = dlsym(handle, name);
        if (!entry)
            throw std::runtime_error(std::string("missing export ") + name);
        return entry;
    }

    // Resolves `name` as the prototype declared for it in CameraApi.h.
#define TQVORERE_BIND(name) decltype(&::name) name = reinterpret_cast<decltype(&::name)>(symbol(#name))
    // Each line declares a member with the name and pointer type of the global prototype; the
    // leading :: is needed because the member hides that function inside the class. A name added
    // here must be exported by every build the tests load, or constructing that build's object
    // throws.
    TQVORERE_BIND(CameraInit);
    TQVORERE_BIND(CameraUnInit);
    TQVORERE_BIND(CameraPlay);
    TQVORERE_BIND(CameraStop);
    TQVORERE_BIND(CameraGetMultiCameraNumber);
    TQVORERE_BIND(CameraGetImageSize);
    TQVORERE_BIND(CameraISP);
    TQVORERE_BIND(CameraImageProcess);
    TQVORERE_BIND(CameraDisplayRGB24);
    TQVORERE_BIND(CameraSetDisplayWindow);
    TQVORERE_BIND(CameraSetVideoMessage);
    TQVORERE_BIND(CameraSetSnapMode);
    TQVORERE_BIND(CameraGetSnapMode);
    TQVORERE_BIND(CameraLoadDefault);
    TQVORERE_BIND(CameraSaveParameter);
    TQVORERE_BIND(CameraReadParameter);
    TQVORERE_BIND(CameraGetCurrentParameterTeam);
    TQVORERE_BIND(CameraSetROI);
    TQVORERE_BIND(CameraGetROI);
    TQVORERE_BIND(CameraSetWBWindow);
    TQVORERE_BIND(CameraEnableDeadPixelCorrection);
    TQVORERE_BIND(CameraInitDeadPixel);
    TQVORERE_BIND(CameraSetGpio);
    TQVORERE_BIND(CameraReadGpio);
    TQVORERE_BIND(CameraWriteGpio);
    TQVORERE_BIND(CameraWriteSN);
    TQVORERE_BIND(CameraReadSN);
    TQVORERE_BIND(CameraReadBN);
    TQVORERE_BIND(CameraWriteLotDate);
    TQVORERE_BIND(SaveBmpFile);
    TQVORERE_BIND(CameraCaptureFile);
    TQVORERE_BIND(CameraSaveCurrentImage);
    TQVORERE_BIND(CameraCaptureToBuf);
    TQVORERE_BIND(CameraSnap);
    TQVORERE_BIND(CameraSetAeState);
    TQVORERE_BIND(CameraGetAeState);
    TQVORERE_BIND(CameraSetAeTarget);
    TQVORERE_BIND(CameraGetAeTarget);
    TQVORERE_BIND(CameraSetAWBState);
    TQVORERE_BIND(CameraGetAWBState);
    TQVORERE_BIND(CameraSetExposureTime);
    TQVORERE_BIND(CameraGetExposureTime);
    TQVORERE_BIND(CameraGetMaxExposureTime);
    TQVORERE_BIND(CameraSetAnalogGain);
    TQVORERE_BIND(CameraGetAnalogGain);
    TQVORERE_BIND(CameraSetGain);
    TQVORERE_BIND(CameraGetGain);
    TQVORERE_BIND(CameraSetGamma);
    TQVORERE_BIND(CameraGetGamma);
    TQVORERE_BIND(CameraSetContrast);
    TQVORERE_BIND(CameraGetContrast);
    TQVORERE_BIND(CameraSetSaturation);
    TQVORERE_BIND(CameraGetSaturation);
    TQVORERE_BIND(CameraSetColorEnhancement);
    TQVORERE_BIND(CameraGetColorEnhancement);
    TQVORERE_BIND(CameraSetMonochrome);
    TQVORERE_BIND(CameraGetMonochrome);
    TQVORERE_BIND(CameraSetMirror);
    TQVORERE_BIND(CameraGetMirror);
    TQVORERE_BIND(CameraSetFrameSpeed);
    TQVORERE_BIND(CameraGetFrameSpeed);
    // The spelling is also the text handed to dlsym, so it has to match the declaration and the
    // export letter for letter.
    TQVORERE_BIND(CameraSetLightFrquency);
    TQVORERE_BIND(CameraGetLightFrquency);
    TQVORERE_BIND(CameraSetB2RGBMode);
    TQVORERE_BIND(CameraGetB2RGBMode);
    TQVORERE_BIND(CameraGetRowTime);
#undef TQVORERE_BIND
};

}  // namespace tqvorere::testing

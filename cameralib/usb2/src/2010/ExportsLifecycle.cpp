#include "Exports.h"
#include "Library.h"

using tqvorere2010::Library;

namespace {

Library& library()
{
    return Library::instance();
}

}  // namespace

TQVORERE2010_API int CameraInit(FrameCallback callback, int mode, WindowHandle displayWindow, WindowHandle messageWindow)
{
    std::lock_guard<std::recursive_mutex> lock(library().lifecycleMutex);
    return library().init(callback, mode, static_cast<platform::WindowHandle>(displayWindow),
                          static_cast<platform::WindowHandle>(messageWindow));
}

TQVORERE2010_API int CameraUnInit()
{
    std::lock_guard<std::recursive_mutex> lock(library().lifecycleMutex);
    library().release();
    return 1;
}

TQVORERE2010_API int CameraPlay()
{
    std::lock_guard<std::recursive_mutex> lock(library().lifecycleMutex);
    return library().play() ? 1 : 0;
}

TQVORERE2010_API int CameraPause()
{
    std::lock_guard<std::recursive_mutex> lock(library().lifecycleMutex);
    return library().pause() ? 1 : 0;
}

TQVORERE2010_API int CameraStop()
{
    std::lock_guard<std::recursive_mutex> lock(library().lifecycleMutex);
    return library().stop() ? 1 : 0;
}

TQVORERE2010_API int CameraSetVideoMessage(int message)
{
    library().videoMessage = message;
    library().displayEnabled = 1;
    return 1;
}

TQVORERE2010_API int CameraDisplayEnable(int on)
{
    library().displayEnabled = on;
    return 1;
}

TQVORERE2010_API int CameraGetImageSize(int* width, int* height)
{
    tqvorere2010::CamUsb* cam = library().camera();
    if (cam == nullptr) return 0;
    *width = cam->geometry.outputWidth;
    *height = cam->geometry.outputHeight;
    return 1;
}

TQVORERE2010_API int CameraWaiteVsync()
{
    tqvorere2010::CamUsb* cam = library().camera();
    if (cam == nullptr) return 0;
    cam->driver.waitNextFrame();
    return 1;
}

TQVORERE2010_API int CameraRestartLongExposure(int pause)
{
    std::lock_guard<std::recursive_mutex> lock(library().lifecycleMutex);
    tqvorere2010::CamUsb* cam = library().camera();
    if (cam == nullptr) return -1;
    if (pause != 0) library().pause();
    cam->restart();
    if (pause != 0) library().play();
    return 1;
}

TQVORERE2010_API int CameraSetSnapMode()
{
    return tqvorere2010::kNotSupported;
}

/*
 * Turns the client's start, play, pause and stop calls into calls on the one Library object. Those
 * that start, stop or restart the stream go through lifecycleCall, so they run under one lock and
 * are refused inside the frame callback. Calls that only need a camera use withCamera, and the two
 * display settings need neither, as they write to Library itself.
 */
#include "Exports.h"

using tqvorere2010::CamUsb;
using tqvorere2010::guardedCall;
using tqvorere2010::lifecycleCall;
using tqvorere2010::Library;
using tqvorere2010::withCamera;

TQVORERE2010_API int CameraInit(FrameCallback callback, int mode, WindowHandle displayWindow, WindowHandle messageWindow)
{
    return lifecycleCall(__func__, [&](Library& library) {
        return library.init(callback, mode, static_cast<platform::WindowHandle>(displayWindow),
                            static_cast<platform::WindowHandle>(messageWindow));
    });
}

TQVORERE2010_API int CameraUnInit()
{
    return lifecycleCall(__func__, [](Library& library) {
        // release() also works with no camera, so a second call still gives 1.
        library.release();
        return 1;
    });
}

TQVORERE2010_API int CameraPlay()
{
    return lifecycleCall(__func__, [](Library& library) { return library.play(); });
}

TQVORERE2010_API int CameraPause()
{
    return lifecycleCall(__func__, [](Library& library) { return library.pause() ? 1 : 0; });
}

TQVORERE2010_API int CameraStop()
{
    return lifecycleCall(__func__, [](Library& library) { return library.stop() ? 1 : 0; });
}

TQVORERE2010_API int CameraSetVideoMessage(int message)
{
    return guardedCall(__func__, [message] {
        Library& library = Library::instance();
        library.videoMessage = message;
        // Choosing a message also turns the display back on, undoing an earlier
        // CameraDisplayEnable(0).
        library.displayEnabled = 1;
        return 1;
    });
}

TQVORERE2010_API int CameraDisplayEnable(int on)
{
    return guardedCall(__func__, [on] {
        Library::instance().displayEnabled = on;
        return 1;
    });
}

TQVORERE2010_API int CameraGetImageSize(int* width, int* height)
{
    return withCamera(__func__, [=](CamUsb& cam) {
        *width = cam.geometry.outputWidth;
        *height = cam.geometry.outputHeight;
        return 1;
    });
}

TQVORERE2010_API int CameraWaiteVsync()
{
    return withCamera(__func__, [](CamUsb& cam) {
        // The outcome of the wait is not passed on: 1 tells only that a camera is initialised.
        cam.driver.waitNextFrame();
        return 1;
    });
}

TQVORERE2010_API int CameraRestartLongExposure(int pause)
{
    return lifecycleCall(__func__, [pause](Library& library) {
        CamUsb* cam = library.camera();
        if (cam == nullptr) return -1;
        if (pause != 0) library.pause();
        cam->restart();
        // After a pause this only sets the state back to streaming; the same threads go on.
        if (pause != 0) library.play();
        return 1;
    });
}

TQVORERE2010_API int CameraSetSnapMode()
{
    return tqvorere2010::kNotSupported;
}

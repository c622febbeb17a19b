/*
 * Passes still requests to Library as lifecycle calls, so one made inside the frame callback is
 * refused and none overlaps a start or stop.
 */
#include "Exports.h"

using tqvorere2010::lifecycleCall;
using tqvorere2010::Library;

TQVORERE2010_API int CameraSaveCurrentImage(const char* path, int typeFlags, int jpegQuality)
{
    return lifecycleCall(__func__, [=](Library& library) { return library.saveCurrentImage(path, typeFlags, jpegQuality); });
}

TQVORERE2010_API int CameraGetImageDate(unsigned char* destination)
{
    return lifecycleCall(__func__, [=](Library& library) { return library.copyNewestFrame(destination); });
}

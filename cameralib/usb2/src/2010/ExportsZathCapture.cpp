/*
 * File capture whose JPEG quality the caller chooses, run as a lifecycle call.
 */
#include "Exports.h"

using tqvorere2010::Library;

TQVORERE2010_API int CameraCaptureFile(const char* path, int typeFlags, int jpegQuality)
{
    return tqvorere2010::lifecycleCall(
        __func__, [=](Library& library) { return library.captureFile(path, typeFlags, jpegQuality); });
}

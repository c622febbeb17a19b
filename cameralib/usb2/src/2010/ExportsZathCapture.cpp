#include "Exports.h"
#include "Library.h"

using tqvorere2010::Library;

TQVORERE2010_API int CameraCaptureFile(const char* path, int typeFlags, int jpegQuality)
{
    Library& library = Library::instance();
    std::lock_guard<std::recursive_mutex> lock(library.lifecycleMutex);
    return library.captureFile(path, typeFlags, jpegQuality);
}

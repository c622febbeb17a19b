#include "Exports.h"

TQVORERE2010_API int CameraCaptureFile(const char*, int) { return 0; }
TQVORERE2010_API int CameraSetROI(int, int, int, int) { return 0; }
TQVORERE2010_API int CameraGetROI(std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*) { return 0; }

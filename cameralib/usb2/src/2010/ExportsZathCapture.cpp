#include "Exports.h"

TQVORERE2010_API int CameraCaptureFile(const char*, int, int) { return 0; }

#pragma once

// The 2010 library's exports as its own sources define them.

#include <cstdint>

#include <tqvorere/CameraApi2010.h>

#define TQVORERE2010_API extern "C" __attribute__((visibility("default")))

using tqvorere2010::FrameCallback;
using tqvorere2010::WindowHandle;

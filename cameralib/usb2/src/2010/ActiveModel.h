#pragma once

#include <tqvorere/Protocol2010.h>

namespace tqvorere2010 {

// The camera model of this build (the Zath camera's or the Ombr camera's library).
const CameraModel& activeModel();

}  // namespace tqvorere2010

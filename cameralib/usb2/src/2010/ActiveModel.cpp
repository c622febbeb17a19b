#include "ActiveModel.h"

// Compiled once per build; TQVORERE2010_MODEL names the model record of the build.
namespace tqvorere2010 {

const CameraModel& activeModel()
{
    return TQVORERE2010_MODEL;
}

}  // namespace tqvorere2010

#include "ModelData.h"

// Compiled once per build; TQVORERE_MODEL names the model record of the build.
namespace tqvorere {

const ModelData& activeModel()
{
    return TQVORERE_MODEL();
}

}  // namespace tqvorere

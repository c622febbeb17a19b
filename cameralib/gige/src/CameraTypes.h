#pragma once

// What the library knows of each camera type (1 to 16; 11 and 12 are never assigned).

#include <string>

namespace yrgige {

struct CameraTypeInfo {
    int type;
    const char* model;
    int maxWidth;   // 0: the type has no largest frame (and no capture loop)
    int maxHeight;
    int channels;   // bytes per delivered pixel; 0 with no largest frame
    int defaultGains[5];  // all 0: the type has none
};

// Null for a value that names no camera type.
const CameraTypeInfo* cameraTypeInfo(int type);

// The type of a model string, or 0 when it matches no model: the third character selects
// a group, in which the string must equal an entry exactly.
int cameraTypeOfModel(const std::string& model);

// Type groups of the sensor operations.
enum class TypeGroup { None, A, B, C, D, E };
TypeGroup typeGroup(int type);

}  // namespace yrgige

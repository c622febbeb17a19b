/*
 * Answers lookups about camera types from constant tables. A model string is first narrowed to a
 * group by its third character, then compared with the model names that the type table holds for
 * that group. The resulting number is the key for the type's properties and for its sensor
 * operation group. Nothing here changes at run time.
 */
#include "CameraTypes.h"

#include <iterator>

namespace yrgige {

namespace {

// Rows are found by their number, not their position, as 11 and 12 have none.
const CameraTypeInfo kTypes[] = {
    {1, "JX716DK", 752, 480, 3, {1, 100, 100, 100, 100}},
    {2, "JX716DW", 752, 480, 1, {1, 1, 1, 1, 1}},
    {3, "JX248DK", 0, 0, 0, {}},
    {4, "JX248DW", 1280, 1024, 1, {1, 1, 1, 1, 1}},
    {5, "JX935DK", 2048, 1536, 3, {8, 8, 8, 8, 8}},
    {6, "JX935DW", 0, 0, 0, {}},
    {7, "JX472DK", 2592, 1944, 3, {8, 8, 8, 8, 8}},
    {8, "JX472DW", 2592, 1944, 1, {8, 8, 8, 8, 8}},
    {9, "JX251DK", 1280, 1024, 3, {1, 100, 100, 100, 100}},
    {10, "JX251DW", 1280, 1024, 1, {1, 1, 1, 1, 1}},
    {13, "JX263DW", 1280, 1024, 1, {}},
    {14, "JX237DK", 3664, 2748, 3, {1, 1, 1, 1, 1}},
    {15, "JX284DW", 1280, 960, 1, {32, 32, 32, 32, 32}},
    {16, "JX284DK", 1280, 960, 3, {32, 32, 32, 32, 32}},
};

// Each group lists its models in the order in which they are compared.
struct ModelGroup {
    char thirdCharacter;
    int types[8];
};

// Unused places are zero and skipped. Each number listed needs a row in kTypes, because the lookup
// below uses the row without a null check.
const ModelGroup kGroups[] = {
    {'7', {2, 1}},
    {'2', {4, 3, 10, 9, 13, 14, 15, 16}},
    {'9', {6, 5}},
    {'4', {8, 7}},
};

}  // namespace

const CameraTypeInfo* cameraTypeInfo(int type)
{
    for (const CameraTypeInfo& info : kTypes)
        if (info.type == type)
            return &info;
    return nullptr;
}

int cameraTypeOfModel(const std::string& model)
{
    if (model.size() < 3)
        return 0;
    for (const ModelGroup& group : kGroups) {
        if (group.thirdCharacter != model[2])
            continue;
        // "JX251DW" is compared with types 4, 3 and then 10, which matches.
        for (int type : group.types)
            if (type != 0 && model == cameraTypeInfo(type)->model)
                return type;
        return 0;
    }
    return 0;
}

TypeGroup typeGroup(int type)
{
    // Types 3 and 6 get None, like unknown numbers.
    switch (type) {
    case 1: case 2: return TypeGroup::A;
    case 4: case 5: case 7: case 8: return TypeGroup::B;
    case 9: case 10: case 13: return TypeGroup::C;
    case 14: return TypeGroup::D;
    case 15: case 16: return TypeGroup::E;
    default: return TypeGroup::None;
    }
}

}  // namespace yrgige

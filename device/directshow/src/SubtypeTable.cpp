/*
 * Translates media subtypes to table indexes and names by searching one table from the front.
 * Profiles name their subtype by this index, so moving an entry would change the format an
 * existing profile asks for.
 */
#include "SubtypeTable.h"

namespace CameraDevice {

using namespace platform::capture;

namespace {

struct SubtypeEntry {
    Guid subtype;
    const char* name;
};

// kSubtypeCount has to grow with the table: too small does not compile, too large leaves entries
// with a null name.
constexpr SubtypeEntry kSubtypes[kSubtypeCount] = {
    {kSubtypeRgb24, "RGB24"},
    {kSubtypeRgb32, "RGB32"},
    {kSubtypeRgb555, "RGB555"},
    {kSubtypeRgb565, "RGB565"},
    {fourccSubtype(fourcc('Y', 'U', 'Y', '2')), "YUY2"},
    {fourccSubtype(fourcc('Y', 'V', 'Y', 'U')), "YVYU"},
    {fourccSubtype(fourcc('Y', 'U', 'Y', 'V')), "YUYV"},
    {fourccSubtype(fourcc('I', 'Y', 'U', 'V')), "IYUV"},
    {fourccSubtype(fourcc('U', 'Y', 'V', 'Y')), "UYVY"},
    {fourccSubtype(fourcc('Y', 'V', '1', '2')), "YV12"},
    {fourccSubtype(fourcc('Y', 'V', 'U', '9')), "YVU9"},
    {fourccSubtype(fourcc('Y', '4', '1', '1')), "Y411"},
    {fourccSubtype(fourcc('Y', '4', '1', 'P')), "Y41P"},
    {fourccSubtype(fourcc('Y', '2', '1', '1')), "Y211"},
    {fourccSubtype(fourcc('A', 'Y', 'U', 'V')), "AYUV"},
    {fourccSubtype(fourcc('Y', '8', '0', '0')), "Y800"},
    {fourccSubtype(fourcc('Y', '8', ' ', ' ')), "Y8"},
    {fourccSubtype(fourcc('G', 'R', 'E', 'Y')), "GREY"},
    {fourccSubtype(fourcc('M', 'J', 'P', 'G')), "MJPG"},
};

}  // namespace

// The index must be 0 to kSubtypeCount - 1; callers rule out -1, which stands for no subtype,
// beforehand.
const Guid& subtypeAt(int index)
{
    return kSubtypes[index].subtype;
}

int subtypeIndex(const Guid& subtype)
{
    for (int index = 0; index < kSubtypeCount; ++index) {
        if (kSubtypes[index].subtype == subtype)
            return index;
    }
    return -1;
}

const char* subtypeName(const Guid& subtype)
{
    const int index = subtypeIndex(subtype);
    // Both results point to string literals, so the caller never frees them.
    return index < 0 ? "OTHER" : kSubtypes[index].name;
}

}  // namespace CameraDevice

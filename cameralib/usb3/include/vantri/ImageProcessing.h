#pragma once

// The image-processing module interface of VANTRI_VORERE: what the library requires of the
// outside module ("Procimo.dll" unless "ImageProcess.ini" names another) and its objects.

#include <cstddef>
#include <cstdint>

#include <vantri/HalixTypes.h>

struct ImgpObject;

inline constexpr const char* kDefaultImageProcessingModule = "Procimo.dll";
// Interface version the library accepts: major 0, minor 16.
inline constexpr int32_t kImageProcessingMajor = 0;
inline constexpr int32_t kImageProcessingMinor = 16;
// Request codes of the object's request operation.
inline constexpr int kImgpSetInterpolation = 96;
inline constexpr int kImgpGetInterpolation = 97;

// Operations of an image-processing object in slot order; the object is passed first.
struct ImgpObjectOps {
    int (*getVersion)(ImgpObject*, int32_t version[4]);
    void* reserved1;
    int (*getPropertyPageInfo)(ImgpObject*, void* info);
    int (*showSettingPage)(ImgpObject*, HalixWindow parent);
    void* reserved4[12];
    // Raw frame to 24-bit blue-green-red rows, bottom-up; 1 when the output holds the image.
    // The object may change the record's width and height to the output's size.
    int (*process)(ImgpObject*, const uint8_t* raw, int rawBytes, uint8_t* rgb, int rgbBytes, HalixFrameInfo* info);
    void* reserved17[15];
    int (*saveParameters)(ImgpObject*, int team);
    int (*request)(ImgpObject*, int code, int value, int* result);
};
static_assert(offsetof(ImgpObjectOps, process) == 16 * sizeof(void*));
static_assert(offsetof(ImgpObjectOps, request) == 33 * sizeof(void*));

struct ImgpObject {
    const ImgpObjectOps* ops;
};

extern "C" {
// driverPath: the camera's logic-driver path in a writable buffer of 260 characters.
// Nonzero for success, with *object set (or left null when no object was made).
typedef int (*ImgpCreateObjectFunction)(ImgpObject** object, char* driverPath);
typedef void (*ImgpDeleteObjectFunction)(ImgpObject* object);
}

#pragma once

#include <tqvorere/CameraApi2010.h>

#include "CameraLibrary.h"

// The 2010 form of the USB2 camera library's exported functions, as the Zath and Ombr
// plug-ins call them: the functions whose form changed since 2010 take the library's own
// types; the others keep their 2012 types (CameraLibrary.h).
namespace CameraDevice::Usb2 {

// Called twice per frame on the library's callback thread: the cropped raw frame before the
// library's pipeline, its RGB24 image (blue first, rows top to bottom) after it.
using StagedFrameCallback = tqvorere2010::FrameCallback;
inline constexpr int kRawStage = tqvorere2010::kStageRaw;
inline constexpr int kImageStage = tqvorere2010::kStageRgb;

using CameraInit2010Fn = tqvorere2010::CameraInitFn;
using CameraCaptureFileZathFn = tqvorere2010::CameraCaptureFileFn;     // path, flags, JPEG quality
using CameraCaptureFileOmbrFn = tqvorere2010::OmbrCameraCaptureFileFn; // path, flags
using CameraGetByteFn = tqvorere2010::CameraGetByteFn;                 // CameraGetFrameSpeed

inline constexpr const char* kCaptureRawSuffix2010 = tqvorere2010::kCaptureRawSuffix;

}  // namespace CameraDevice::Usb2

#pragma once

// The simulated image-processing module ("Procimo.dll"): its objects demosaic raw frames of
// the simulated cameras to bottom-up blue-green-red images (demosaicToBgr). Tests set the
// version the objects report, make processing fail or throw, and hold frames in processing.

#include <cstdint>
#include <string>
#include <vector>

#include <vantri/ImageProcessing.h>

namespace outside::usb3 {

struct ImageProcessingBehaviour {
    int32_t version[4] = {kImageProcessingMajor, kImageProcessingMinor, 2, 0};
    enum class Failure { None, Refuse, ThrowBadAlloc, ThrowFileError, ThrowOther } failure = Failure::None;
};

void setImageProcessingBehaviour(const ImageProcessingBehaviour& behaviour);
// While held, each frame waits in processing until released.
void holdImageProcessing(bool held);
// Frames waiting in processing now.
int framesInHeldProcessing();
// Objects alive, frames processed, and the driver paths handed to ImgpCreateObject.
int liveImageProcessingObjects();
uint64_t framesProcessed();
std::vector<std::string> imageProcessingDriverPaths();
void resetImageProcessing();

ImgpObject* createImageProcessingObject(const char* driverPath);
void deleteImageProcessingObject(ImgpObject* object);

}  // namespace outside::usb3

#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include <outside/capture/SimulatedCaptureCamera.h>

namespace outside::capture {

// The scene as a top-down blue-green-red picture.
cv::Mat renderScene(const Scene& scene, int width, int height, std::uint64_t frameNumber);

// The picture as bottom-up rows padded to 4 bytes (RGB24 samples).
void encodeDib(const cv::Mat& picture, std::vector<std::uint8_t>& bytes);
// The picture as packed Y0 U Y1 V with BT.601 studio-range levels (an even width).
void encodeYuy2(const cv::Mat& picture, std::vector<std::uint8_t>& bytes);

}  // namespace outside::capture

#pragma once

// The frame stream of both generations of simulated USB2 cameras: bulk IN 0x82 in 512-byte
// packets through a 4-packet FIFO, and the shortest period between frames.

#include <chrono>

#include <outside/usbcamera/CameraFirmware.h>

namespace outside::usb2 {

constexpr usbcamera::StreamEndpoint kStreamEndpoint{0x82, 512, 4};
constexpr auto kShortestPeriod = std::chrono::microseconds(200);

}  // namespace outside::usb2

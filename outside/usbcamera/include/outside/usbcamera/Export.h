#pragma once

// Marks what the simulated USB camera core exports.
#define OUTSIDE_USBCAMERA_EXPORT __attribute__((visibility("default")))

#pragma once

// Marks what the simulated USB2 camera library exports.
#define OUTSIDE_USB2_EXPORT __attribute__((visibility("default")))

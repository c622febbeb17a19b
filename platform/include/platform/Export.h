#pragma once

// Marks the functions and classes that the platform library exports; everything else
// stays hidden.
#define PLATFORM_EXPORT __attribute__((visibility("default")))

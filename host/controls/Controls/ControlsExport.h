#pragma once

// Default visibility on both sides, so that type information of exported classes is
// shared between the library and the plug-ins that derive from them.
#define CONTROLS_EXPORT __attribute__((visibility("default")))

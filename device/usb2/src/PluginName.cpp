/*
 * Defines the plug-in's name from the macro its build sets.
 */
#include "PluginName.h"

#ifndef OVIK_USB2_PLUGIN_NAME
#error "each USB2 plug-in build names its model with OVIK_USB2_PLUGIN_NAME"
#endif

namespace CameraDevice {

const char kUsb2PluginName[] = OVIK_USB2_PLUGIN_NAME;

}  // namespace CameraDevice

#pragma once

namespace CameraDevice {

// The file name of this plug-in without its suffix ("QuessoDevice", ...): it picks the
// camera model that the plug-in serves. Defined by the one source each plug-in compiles.
extern const char kUsb2PluginName[];

}  // namespace CameraDevice

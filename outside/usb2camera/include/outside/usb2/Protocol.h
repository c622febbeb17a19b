#pragma once

#include <tqvorere/Protocol.h>

namespace outside::usb2 {

// The simulated cameras answer the camera library's protocol, which the library owns.
using namespace tqvorere::protocol;

}  // namespace outside::usb2

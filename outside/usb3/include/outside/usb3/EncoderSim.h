#pragma once

// The simulated video encoder ("Encoder.dll"): its AviEncoder objects write Motion JPEG AVI
// files (AviWriter) and keep the running file size in KiB. Tests make open fail or
// CreateEncoder give no object, and read what was recorded.

#include <cstdint>
#include <string>
#include <vector>

#include <vantri/Encoder.h>

namespace outside::usb3 {

struct EncoderBehaviour {
    int openError = 0;          // nonzero: open answers it
    bool createNothing = false;  // CreateEncoder gives null
};

struct EncoderOpen {
    std::string path;
    int width;
    int height;
    float framesPerSecond;
    int quality;
};

void setEncoderBehaviour(const EncoderBehaviour& behaviour);
std::vector<EncoderOpen> encoderOpens();
int liveEncoders();
void resetEncoder();

AviEncoder* createSimulatedEncoder();

}  // namespace outside::usb3

#pragma once

// Creates AviEncoder objects through the outside encoder module, which is loaded from the
// library's own folder only and stays loaded.

#include <string>

#include <vantri/Encoder.h>

namespace vantri {

enum class EncoderLoad { Created, ModuleMissing, EntryMissing, NoEncoder };

struct EncoderCreation {
    EncoderLoad result = EncoderLoad::ModuleMissing;
    AviEncoder* encoder = nullptr;
    std::string modulePath;
    std::string error;  // why the module or its entry point is missing
};

// fileName must be a plain file name.
EncoderCreation createEncoder(const std::string& fileName);
// Finishes the file and destroys the encoder.
void finishEncoder(AviEncoder* encoder);
// Destroys the encoder without finishing a file.
void destroyEncoder(AviEncoder* encoder);
// The settings record's quality code for a quality setting.
int32_t encoderQualityCode(int quality);

}  // namespace vantri

#pragma once

// The video encoder interface of VANTRI_VORERE: what the library requires of the outside
// encoder module ("Encoder.dll") and its AviEncoder objects.

#include <cstddef>
#include <cstdint>

struct AviEncoder;

inline constexpr const char* kDefaultEncoderModule = "Encoder.dll";
// Quality codes of the settings record for the quality settings 0, 1 and any other.
inline constexpr int32_t kEncoderQualityBest = 30;
inline constexpr int32_t kEncoderQualityGood = 10;
inline constexpr int32_t kEncoderQualityLow = 4;
// The running file size after a write that failed (a full disk).
inline constexpr int32_t kEncoderWriteFailed = -1;

// Filled by the library before open; frames are 24-bit blue-green-red rows, bottom-up,
// width x height x 3 bytes.
struct EncoderSettings {
    const char* path;  // valid only during open
    int32_t width;
    int32_t height;
    float framesPerSecond;  // at least 1.0
    int32_t quality;
    int32_t reserved;
    int32_t runningSize;  // legacy model: the size counter that writes update
};
static_assert(sizeof(EncoderSettings) == 32);

// Operations of an encoder in slot order; the encoder is passed first.
struct AviEncoderOps {
    void (*destroy)(AviEncoder*, int freeObject);
    // 0 when the file is open and ready; any other value is an error code.
    int (*open)(AviEncoder*, const EncoderSettings* settings, int zero);
    void* reserved2;
    // Appends one frame; keeps *runningSize (in KiB) up to date. A frame that cannot be
    // written sets it negative (kEncoderWriteFailed); the file then stays whole up to the
    // frame before, and finish completes it.
    void (*writeFrame)(AviEncoder*, const uint8_t* frame, int32_t* runningSize, uint32_t timeLow, uint32_t timeHigh);
    // Completes the file.
    void (*finish)(AviEncoder*);
};
static_assert(offsetof(AviEncoderOps, finish) == 4 * sizeof(void*));

struct AviEncoder {
    const AviEncoderOps* ops;
};

extern "C" {
typedef AviEncoder* (*CreateEncoderFunction)();
}

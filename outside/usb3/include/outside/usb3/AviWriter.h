#pragma once

// An AVI 1.0 file of Motion JPEG frames (RIFF "AVI ", hdrl with avih, strh and strf, movi
// with one "00dc" chunk per frame, and the idx1 index), as the simulated encoder writes it.
// A frame that cannot be written whole (a full disk) is cut off again, so that the file
// stays whole up to the frame before; finishing then completes that file, without its index
// when even the index does not fit.

#include <cstdint>
#include <string>
#include <vector>

namespace outside::usb3 {

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // False when the file cannot be created.
    bool open(const std::string& path, int width, int height, float framesPerSecond, int jpegQuality);
    // One frame of width x height x 3 bytes, blue-green-red rows bottom-up. False when it
    // could not be written; the file then ends with the frame before.
    bool writeFrame(const uint8_t* bgr);
    // Writes the index and the final sizes and counts; the file is complete afterwards.
    bool finish();

    uint64_t fileBytes() const { return written; }
    int frameCount() const { return static_cast<int>(index.size()); }

private:
    struct IndexEntry {
        uint32_t offset;
        uint32_t size;
    };

    bool writeHeaders();
    // Appends; on a failure the bytes of this call are cut off again.
    bool put(const void* data, size_t size);
    bool append(const std::vector<uint8_t>& bytes);
    bool patch(uint32_t offset, uint32_t value);

    int file = -1;
    int width = 0;
    int height = 0;
    float rate = 1;
    int quality = 85;
    uint64_t written = 0;
    uint32_t moviStart = 0;
    uint32_t largestFrame = 0;
    std::vector<IndexEntry> index;
    std::vector<uint8_t> jpeg;
};

}  // namespace outside::usb3

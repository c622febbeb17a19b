#pragma once

#include <zel/types.h>

#include <cstdint>
#include <random>
#include <vector>

// An 8-bit interleaved image in rows of the kit's stride, as callers hand them to the kit.
struct KitImage {
    int width = 0, height = 0, channels = 3;
    std::vector<std::uint8_t> bytes;

    KitImage() = default;
    KitImage(int w, int h, int c = 3, std::uint8_t fill = 0);
    int stride() const { return zel::rgbStride(width, channels); }
    std::uint8_t* data() { return bytes.data(); }
    std::uint8_t* pixel(int x, int y) { return bytes.data() + static_cast<std::size_t>(y) * stride() + x * channels; }
    const std::uint8_t* pixel(int x, int y) const
    {
        return bytes.data() + static_cast<std::size_t>(y) * stride() + x * channels;
    }
    void setPixel(int x, int y, std::initializer_list<int> samples);
    void randomise(std::mt19937& random);
};

struct Rgb {
    int r, g, b;
};

// The raw frame a sensor with the given colour-filter pattern delivers for a scene.
std::vector<std::uint8_t> mosaic(const KitImage& scene, zel::eBayerMatrix pattern);

// A progress object that records what it is told.
class RecordingProgress : public zel::IProgress {
public:
    void progress(int percent) override { values.push_back(percent); }
    bool isCanceled() override { return cancel; }

    std::vector<int> values;
    bool cancel = false;
};

#pragma once

// Reading back what the library wrote: image rows in display order, the files of a folder,
// a file's bytes, the image files of a capture.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace vantri::testing {

// A bottom-up BGR image (as the library's processing gives it) as a top-down OpenCV image.
inline cv::Mat topDown(const std::vector<uint8_t>& bgr, int width, int height)
{
    cv::Mat image(height, width, CV_8UC3);
    for (int row = 0; row < height; ++row)
        std::memcpy(image.ptr(row), &bgr[static_cast<size_t>(height - 1 - row) * width * 3], static_cast<size_t>(width) * 3);
    return image;
}

// The files of a folder with a suffix, sorted by name.
inline std::vector<std::string> filesIn(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == suffix)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
}

// The BMP and PNG files of `path` hold exactly the expected top-down image, the JPEG file
// nearly.
inline void expectImageFiles(const std::string& path, const cv::Mat& expected)
{
    for (const char* suffix : {".bmp", ".png"}) {
        const cv::Mat read = cv::imread(path + suffix, cv::IMREAD_UNCHANGED);
        ASSERT_EQ(read.size(), expected.size()) << suffix;
        EXPECT_EQ(cv::norm(read, expected, cv::NORM_INF), 0.0) << suffix;
    }
    const cv::Mat jpeg = cv::imread(path + ".jpg");
    ASSERT_EQ(jpeg.size(), expected.size());
    EXPECT_LT(cv::norm(jpeg, expected, cv::NORM_L1) / static_cast<double>(expected.total() * 3), 6.0);
}

}  // namespace vantri::testing

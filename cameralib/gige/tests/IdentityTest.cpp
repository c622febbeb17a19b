// Identity texts, GPIO and the BMP writer.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>

#include <platform/MessageBox.h>
#include <platform/StateRoot.h>

#include "GigeTestBench.h"

using namespace gigetest;
namespace fs = std::filesystem;

// Drives an opened simulated camera through the YR_ calls and compares both ends: what a call
// returns, and the raw request frames the camera logged. The register and GPIO tests clear that
// log, make their calls, run bench.sync() and then read the requests by byte offset, so the order
// of these steps matters. The bitmap tests need no camera: they write files under the state root,
// read them back with OpenCV, and check which names and sizes are turned down.
TEST(Identity, UserNumberFillsItsRegistersAndLeavesTheFactorySerial)
{
    Bench bench("JX716DW");
    ASSERT_EQ(YR_OpenDevice(0), YR_SUCCESS);
    char text[32] = {};
    ASSERT_EQ(YR_GetFatorySeriesNum(text, 0), YR_SUCCESS);
    EXPECT_STREQ(text, "FS-0001");

    // Drops the requests made while opening, so that front() below is the first frame of the
    // write.
    bench.camera().clearLog();
    ASSERT_EQ(YR_SetUserDefNum("Bench-7", 0), YR_SUCCESS);
    bench.sync();
    const auto requests = bench.camera().requests();
    ASSERT_FALSE(requests.empty());
    const std::vector<uint8_t>& frame = requests.front();
    // 18 bytes come before the data and three registers of 4 bytes follow: 18 + 12 = 30.
    ASSERT_EQ(frame.size(), 30u) << "seven characters take three registers";
    // Bytes 12 and 13 hold the length of what follows the 14-byte Ethernet header: 30 - 14 = 16.
    EXPECT_EQ(frame[13], 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&frame[18]), 8), std::string("Bench-7\0", 8));
    ASSERT_EQ(YR_GetUserDefNum(text, 0), YR_SUCCESS);
    EXPECT_STREQ(text, "Bench-7");

    // 31 characters and the terminating null just fill text[32]; one character more is refused at
    // the end of the test.
    const std::string longest(31, 'L');
    ASSERT_EQ(YR_SetUserDefNum(longest.c_str(), 0), YR_SUCCESS);
    ASSERT_EQ(YR_GetFatorySeriesNum(text, 0), YR_SUCCESS);
    EXPECT_STREQ(text, "FS-0001") << "the user number wrote into the factory serial number";
    ASSERT_EQ(YR_GetUserDefNum(text, 0), YR_SUCCESS);
    EXPECT_EQ(std::string(text), longest);

    EXPECT_EQ(YR_SetUserDefNum(std::string(32, 'x').c_str(), 0), YR_ERR_FAILED);
}

TEST(Identity, GpioFramesGoOutWithoutSourceAddress)
{
    Bench bench("JX716DW");
    ASSERT_EQ(YR_OpenDevice(0), YR_SUCCESS);
    EXPECT_EQ(YR_SetGPIOMode(2, 0), YR_ERR_PARAM);
    bench.camera().clearLog();
    ASSERT_EQ(YR_SetGPIOMode(1, 0), YR_SUCCESS);
    // The low byte of 0x100 is 0, so a test for "not zero" on the whole number would send 1
    // instead.
    ASSERT_EQ(YR_SetGPIOValue(0x100, 0), YR_SUCCESS);
    bench.sync();
    const auto requests = bench.camera().requests();
    ASSERT_GE(requests.size(), 2u);
    // Compared from byte 6, after the destination address: six zero bytes where the source address
    // belongs, the length 8, then the command and its value.
    EXPECT_EQ(std::vector<uint8_t>(requests[0].begin() + 6, requests[0].end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 8, 'Z', 'Z', 'Z', 0x15, 0, 0, 0, 1}));
    EXPECT_EQ(requests[1][21], 0) << "only the low byte counts";
}

TEST(Bitmap, FilesReadBackWithPaddedRows)
{
    const fs::path folder = fs::path(platform::stateRoot()) / "bitmaps";
    fs::create_directories(folder);
    // Width 5 forces padding in both formats: grey rows grow from 5 to 8 bytes, colour rows from
    // 15 to 16.
    const int w = 5;
    const int h = 3;
    std::vector<uint8_t> grey(size_t(w) * h);
    std::vector<uint8_t> colour(size_t(w) * h * 3);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 10);
    for (size_t i = 0; i < colour.size(); ++i)
        colour[i] = uint8_t(i * 5);
    const std::string greyName = (folder / "grey.bmp").string();
    const std::string colourName = (folder / "colour.bmp").string();
    ASSERT_EQ(YR_SaveImg(grey.data(), greyName.c_str(), w, h, w * h, 0), YR_SUCCESS);
    ASSERT_EQ(YR_SaveImg(colour.data(), colourName.c_str(), w, h, w * h * 3, 0), YR_SUCCESS);
    // 14 + 40 bytes of headers and a palette of 256 entries of 4 bytes give 1078; a colour file
    // has no palette and starts its pixels at 54.
    EXPECT_EQ(fs::file_size(greyName), 1078u + 8u * 3u);
    EXPECT_EQ(fs::file_size(colourName), 54u + 16u * 3u);

    const cv::Mat greyRead = cv::imread(greyName, cv::IMREAD_UNCHANGED);
    const cv::Mat colourRead = cv::imread(colourName, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(greyRead.channels(), 1);
    ASSERT_EQ(colourRead.channels(), 3);
    // Rows are stored as given, bottom row first in the file's order.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(greyRead.at<uint8_t>(h - 1 - y, x), grey[size_t(y) * w + x]);
            // OpenCV hands out blue, green, red, the order of the bytes in the file, so channels
            // compare without a swap.
            const cv::Vec3b pixel = colourRead.at<cv::Vec3b>(h - 1 - y, x);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(pixel[c], colour[(size_t(y) * w + x) * 3 + c]);
        }
}

TEST(Bitmap, RefusedNamesAndSizes)
{
    const std::string folder = platform::stateRoot();
    const std::vector<uint8_t> data(12, 0);
    platform::MessageBoxCapture boxes;
    EXPECT_EQ(YR_SaveImg(data.data(), (folder + "/capital.BMP").c_str(), 2, 2, 4, 0), YR_ERR_FAILED);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"just support *.bmp file for image saving!"});
    EXPECT_EQ(YR_SaveImg(data.data(), "bmp", 2, 2, 4, 0), YR_ERR_FAILED);
    EXPECT_EQ(YR_SaveImg(data.data(), nullptr, 2, 2, 4, 0), YR_ERR_FAILED);
    EXPECT_EQ(YR_SaveImg(data.data(), (folder + "/empty.bmp").c_str(), 0, 2, 4, 0), YR_ERR_FAILED);
    // For 2 x 2 pixels the sizes that fit are 4 (grey) and 12 (colour); 7 is neither.
    EXPECT_EQ(YR_SaveImg(data.data(), (folder + "/odd.bmp").c_str(), 2, 2, 7, 0), YR_ERR_FAILED);
    EXPECT_EQ(YR_SaveImg(data.data(), (folder + "/" + std::string(300, 'n') + ".bmp").c_str(), 2, 2, 4, 0),
              YR_ERR_FAILED);
    EXPECT_FALSE(fs::exists(folder + "/empty.bmp"));
}

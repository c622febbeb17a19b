/*
 * Checks a frame, hands it to the platform's JPEG writer and turns the outcome into 1 or 0, with a
 * message box for a null image or a failed write.
 */
#include <algorithm>

#include <platform/JpegWriter.h>
#include <platform/MessageBox.h>

#include "ImageWriters.h"

namespace vantri {

int writeJpegFile(const std::string& path, const uint8_t* bgr, int width, int height, int dpi, int quality)
{
    if (!bgr) {
        platform::messageBox("No Image!", "");
        return 0;
    }
    // An empty frame fails without a message box.
    if (width <= 0 || height <= 0)
        return 0;
    // Quality 0 is written as 1, and 150 as 100.
    switch (platform::writeJpeg(path, bgr, width, height, dpi, std::clamp(quality, 1, 100))) {
    case platform::JpegResult::Written:
        return 1;
    case platform::JpegResult::CannotOpen:
        platform::messageBox("JpegFile :\nCan't open " + path + "\n", "");
        return 0;
    case platform::JpegResult::WriteFailed:
        break;
    }
    platform::messageBox("Write Error", "");
    return 0;
}

}  // namespace vantri

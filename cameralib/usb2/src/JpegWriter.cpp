/*
 * Passes an image to the platform's JPEG writer and turns its result into 1, or 0 after a message;
 * a null image is refused before the writer is called.
 */
#include "ImageWriters.h"

#include "Messages.h"

#include <platform/JpegWriter.h>

namespace tqvorere {

int writeJpegFile(const std::string& path, const uint8_t* bgr, int width, int height, int quality)
{
    if (bgr == nullptr) {
        showMessage("No Image!");
        return 0;
    }
    constexpr int kNoDensity = 0;
    switch (platform::writeJpeg(path, bgr, width, height, kNoDensity, effectiveJpegQuality(quality))) {
    case platform::JpegResult::Written:
        return 1;
    case platform::JpegResult::CannotOpen:
        showMessage(formatText("JpegFile :\nCan't open %s\n", path.c_str()));
        return 0;
    // Shares the message below with any result not listed here.
    case platform::JpegResult::WriteFailed:
        break;
    }
    showMessage("Write Error");
    return 0;
}

}  // namespace tqvorere

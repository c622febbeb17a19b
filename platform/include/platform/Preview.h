#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <platform/Export.h>
#include <platform/Window.h>

namespace platform {

// Stand-in for the libraries' preview drawing (DrawDib and GDI lines): every window keeps
// the last image drawn into it and the rectangles drawn since, for tests to read. Nothing
// is shown.

struct PreviewRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct PreviewImage {
    int width = 0;
    int height = 0;  // > 0: rows bottom-up, as in a DIB
    int bitsPerPixel = 0;
    PreviewRect source;  // part of the image drawn; -1 width or height means all of it
    int destinationWidth = 0;
    int destinationHeight = 0;
    std::vector<uint8_t> bytes;  // rows padded to 4 bytes, as passed
};

// DrawDibDraw: copies the image (stride rounded up to 4 bytes, times |height| rows from
// `bits`) into the window's surface and clears the rectangles. False, drawing nothing, for
// a window that does not exist or an empty image.
PLATFORM_EXPORT bool drawPreviewImage(WindowHandle window, int width, int height, int bitsPerPixel,
                                      const void* bits, const PreviewRect& source,
                                      int destinationWidth, int destinationHeight);
// Adds a rectangle outline drawn over the image. False for a window that does not exist.
PLATFORM_EXPORT bool drawPreviewRect(WindowHandle window, const PreviewRect& rect);

PLATFORM_EXPORT std::optional<PreviewImage> lastPreviewImage(WindowHandle window);
PLATFORM_EXPORT std::vector<PreviewRect> previewRects(WindowHandle window);

}  // namespace platform

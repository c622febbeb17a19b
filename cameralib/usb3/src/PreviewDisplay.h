#pragma once

// CPreviewDisplay: draws a camera's 24-bit frames (bottom-up blue-green-red rows) stretched
// into a window of its caller, and outlines rectangles on it, through the platform's
// preview surfaces.

#include <platform/CriticalSection.h>
#include <platform/Window.h>

namespace vantri {

class CPreviewDisplay {
public:
    CPreviewDisplay() = default;
    CPreviewDisplay(const CPreviewDisplay&) = delete;
    CPreviewDisplay& operator=(const CPreviewDisplay&) = delete;

    // Binds the display to a window for frames of the given size; answers 1.
    int Open(int imageWidth, int imageHeight, platform::WindowHandle window);
    // Releases the window binding; answers 1.
    int Close();
    void SetImageSize(int width, int height);
    void SetWindowSize(int width, int height);
    // Draws one frame of the image size stretched into (0, 0, drawing width, height).
    void Draw(const unsigned char* frame);
    // Outlines the rectangle with corners (x, y) and (x + width, y + height) in red; the
    // next frame drawn covers it.
    void DrawRect(int width, int height, int x, int y);

    platform::WindowHandle window() const { return boundWindow; }

private:
    platform::CriticalSection lock;  // guards imageWidth, imageHeight, drawWidth, drawHeight
    int imageWidth = 640;
    int imageHeight = 480;
    // 0 until SetWindowSize: frames are then drawn at their own size.
    int drawWidth = 0;
    int drawHeight = 0;
    platform::WindowHandle boundWindow = nullptr;
};

}  // namespace vantri

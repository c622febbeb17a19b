/*
 * Passes frames and rectangles to the platform's preview drawing for one bound window, with the
 * image and drawing sizes kept under a lock.
 */
#include "PreviewDisplay.h"

#include <platform/Preview.h>

namespace vantri {

namespace {

// The whole image as source of a draw.
constexpr platform::PreviewRect kWholeImage{0, 0, -1, -1};

}  // namespace

int CPreviewDisplay::Open(int width, int height, platform::WindowHandle window)
{
    // The drawing size is left alone, so an earlier SetWindowSize still applies after a new Open.
    Close();
    boundWindow = window;
    SetImageSize(width, height);
    return 1;
}

int CPreviewDisplay::Close()
{
    boundWindow = nullptr;
    return 1;
}

void CPreviewDisplay::SetImageSize(int width, int height)
{
    platform::CriticalSectionLock guard(lock);
    imageWidth = width;
    imageHeight = height;
}

void CPreviewDisplay::SetWindowSize(int width, int height)
{
    platform::CriticalSectionLock guard(lock);
    drawWidth = width;
    drawHeight = height;
}

void CPreviewDisplay::Draw(const unsigned char* frame)
{
    // Held for the whole draw, so that the width and height of a size come from the same call of
    // their setter.
    platform::CriticalSectionLock guard(lock);
    platform::drawPreviewImage(boundWindow, imageWidth, imageHeight, 24, frame, kWholeImage,
                               drawWidth > 0 ? drawWidth : imageWidth, drawHeight > 0 ? drawHeight : imageHeight);
}

void CPreviewDisplay::DrawRect(int width, int height, int x, int y)
{
    platform::drawPreviewRect(boundWindow, platform::PreviewRect{x, y, width, height});
}

}  // namespace vantri

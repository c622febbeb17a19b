/*
 * Keeps the latest preview image drawn to a window and the rectangles drawn after it, so that both
 * can be read back. They live in the state found by window handle, under its preview mutex; an
 * unknown handle gives false, nullopt or an empty list. A new image drops the earlier rectangles,
 * so draw the image first.
 */
#include <platform/Preview.h>

#include <cstdlib>
#include <cstring>

#include "WindowRegistry.h"

namespace platform {

namespace {

size_t dibStride(int width, int bitsPerPixel)
{
    // Rows are padded to four bytes: 5 pixels at 24 bits make 120 bits, rounded up to 4 words, so
    // 16 bytes.
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32) * 4;
}

}  // namespace

bool drawPreviewImage(WindowHandle window, int width, int height, int bitsPerPixel, const void* bits,
                      const PreviewRect& source, int destinationWidth, int destinationHeight)
{
    // A negative height is accepted and stored with its sign; only the byte count uses its
    // absolute value.
    if (width <= 0 || height == 0 || bitsPerPixel <= 0 || !bits)
        return false;
    std::shared_ptr<MessageSinkState> state = findWindow(window);
    if (!state)
        return false;
    PreviewImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.source = source;
    image.destinationWidth = destinationWidth;
    image.destinationHeight = destinationHeight;
    const auto* first = static_cast<const uint8_t*>(bits);
    // Copied before locking, which keeps the lock short. bits must hold stride times rows bytes.
    image.bytes.assign(first, first + dibStride(width, bitsPerPixel) * static_cast<size_t>(std::abs(height)));
    std::lock_guard<std::mutex> lock(state->previewMutex);
    state->previewImage = std::move(image);
    state->rects.clear();
    return true;
}

bool drawPreviewRect(WindowHandle window, const PreviewRect& rect)
{
    std::shared_ptr<MessageSinkState> state = findWindow(window);
    if (!state)
        return false;
    std::lock_guard<std::mutex> lock(state->previewMutex);
    state->rects.push_back(rect);
    return true;
}

std::optional<PreviewImage> lastPreviewImage(WindowHandle window)
{
    std::shared_ptr<MessageSinkState> state = findWindow(window);
    if (!state)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(state->previewMutex);
    return state->previewImage;
}

std::vector<PreviewRect> previewRects(WindowHandle window)
{
    std::shared_ptr<MessageSinkState> state = findWindow(window);
    if (!state)
        return {};
    std::lock_guard<std::mutex> lock(state->previewMutex);
    return state->rects;
}

}  // namespace platform

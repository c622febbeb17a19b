#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include <ViewPicking.h>
#include <vantri/CameraApi.h>

#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "LibraryValues.h"

// One-shot white balance over the whole preview image or over a rectangle the user picks
// in the host's image view; the camera balances at once, and its gains are shown.

namespace CameraDevice {

using LibraryValues::kPreviewSelection;

namespace {

// Both corners inside the image of width x height, as the library's 16-bit window.
struct Window {
    int left, top, width, height;
};

Window windowInside(const QPointF& first, const QPointF& second, int width, int height)
{
    const auto clampedX = [width](double x) { return std::clamp(static_cast<int>(x), 0, width); };
    const auto clampedY = [height](double y) { return std::clamp(static_cast<int>(y), 0, height); };
    const int x1 = clampedX(first.x()), x2 = clampedX(second.x());
    const int y1 = clampedY(first.y()), y2 = clampedY(second.y());
    return {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
}

}  // namespace

void CameraSettingWidget::measureRectCallback(const QPointF& point, void* context)
{
    followPointer(point, context);
}

void CameraSettingWidget::onOneShotWB()
{
    int roi = 0, left = 0, top = 0, width = 0, height = 0;
    if (CameraGetImageSize(cameraId(), &roi, &left, &top, &width, &height, kPreviewSelection) != HALIX_OK)
        return;
    CameraSetWBWindow(cameraId(), left, top, width, height);
    CameraSetOnceWB(cameraId());
    showCameraGains();
}

// The picked corners are kept inside the preview image: points beyond its edges would
// otherwise wrap to huge unsigned coordinates.
void CameraSettingWidget::onManualWB()
{
    const std::optional<PickedCorners> corners = askRectangle(
        tr("Please input the first point:"), tr("Please input the second point:"), &measureRectCallback);
    if (!corners)
        return;
    int roi = 0, left = 0, top = 0, width = 0, height = 0;
    if (CameraGetImageSize(cameraId(), &roi, &left, &top, &width, &height, kPreviewSelection) != HALIX_OK)
        return;
    const Window window = windowInside(corners->first, corners->second, width, height);
    CameraSetWBWindow(cameraId(), static_cast<std::uint16_t>(window.left), static_cast<std::uint16_t>(window.top),
                      static_cast<std::uint16_t>(window.width), static_cast<std::uint16_t>(window.height));
    CameraSetOnceWB(cameraId());
    showCameraGains();
}

}  // namespace CameraDevice

#include <algorithm>
#include <cmath>
#include <optional>

#include <Gui/Document.h>
#include <ViewPicking.h>

#include "NarvoDevice.h"
#include "NarvoDeviceForm.h"
#include "NarvoDeviceWidget.h"
#include "PostProcess.h"

// Points picked in the host's image view: the manual white balance and the clip rectangle.

namespace CameraDevice {

namespace {

// The manual white balance measures a square of this fraction of the frame's smaller side
// around the point (at least kMinimumBlock pixels).
constexpr int kBlockFraction = 16;
constexpr int kMinimumBlock = 8;

}  // namespace

QPointF NarvoDeviceWidget::framePoint(const QPointF& shown) const
{
    const NarvoDevice::CameraData* camera = device->currentCameraData();
    if (camera == nullptr) return shown;
    const CameraSettings profile = device->currentSettings();
    const QSize frame(camera->width, camera->height);
    const QRect clip = clipWithin(profile, frame);
    const QRect area = clip.isNull() ? QRect(QPoint(0, 0), frame) : clip;
    const double x = profile.Horizontal ? area.width() - shown.x() : shown.x();
    const double y = profile.Vertical ? area.height() - shown.y() : shown.y();
    return QPointF(area.left() + x, area.top() + y);
}

void NarvoDeviceWidget::onManualWhiteBalance()
{
    NarvoDevice::CameraData* camera = device->currentCameraData();
    // Before the first frame the frame's size is not known.
    if (camera == nullptr || YrGuiGetActiveDocument() == nullptr || camera->width <= 0 || camera->height <= 0)
        return;
    const PickingMode pickingMode;
    const std::optional<QPointF> point = askPoint(tr("Please select the point:"));
    if (!point) return;
    const int width = camera->width, height = camera->height;
    const QPointF at = framePoint(*point);
    const int block = std::min({std::max(kMinimumBlock, std::min(width, height) / kBlockFraction), width, height});
    const int left = std::clamp(static_cast<int>(at.x()) - block / 2, 0, width - block);
    const int top = std::clamp(static_cast<int>(at.y()) - block / 2, 0, height - block);
    // The library measures the mosaic area (left, top, block, block) of its next frame.
    qCamAutoWhiteBalance(camera->handle, static_cast<uint32_t>(left), static_cast<uint32_t>(top),
                         static_cast<uint32_t>(block), static_cast<uint32_t>(block));
    camera->whiteBalancePending = true;
}

void NarvoDeviceWidget::onSelectClipRect()
{
    const std::optional<PickedCorners> corners =
        askRectangle(tr("Please input the first point:"), tr("Please input the second point:"));
    if (!corners) return;

    // The corners as frame pixels, whichever way they were dragged, within the controls' ranges.
    const QPointF a = framePoint(corners->first), b = framePoint(corners->second);
    NarvoDeviceForm& ui = *form;
    const auto within = [](const QSlider* slider, double value) {
        return std::clamp(static_cast<int>(value), slider->minimum(), slider->maximum());
    };
    const int left = within(ui.clipLeftHorizontalSlider, std::min(a.x(), b.x()));
    const int top = within(ui.clipTopHorizontalSlider, std::min(a.y(), b.y()));
    const int width = within(ui.clipWidthHorizontalSlider, std::abs(b.x() - a.x()));
    const int height = within(ui.clipHeightHorizontalSlider, std::abs(b.y() - a.y()));
    showClipRegion(QRect(left, top, width, height));
    saveCurrentSettings();
}

}  // namespace CameraDevice

#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <Controls/SpinBoxSlider.h>
#include <Gui/Document.h>
#include <ViewPicking.h>

#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "LibraryCalls.h"

// White balance over the frame or from the image, and the picking of a region of
// interest in the host's image view.

namespace CameraDevice {

namespace {

constexpr int kLibraryWhiteBalanceTimeoutMs = 3000;

using Gains = std::array<int, 3>;

Gains libraryGains(const KorrinDevice& device)
{
    Gains gains{0, 0, 0};
    callLibrary<Usb2::CameraGetGainFn>(device, "CameraGetGain", &gains[0], &gains[1], &gains[2]);
    return gains;
}

// Kit gains as hundredths of the kit's factors, truncated toward zero.
std::optional<Gains> kitWhiteBalance(KorrinDevice& device, int mode, QPoint whitePoint)
{
    std::array<float, 3> factors{};
    if (!device.runWhiteBalance(mode, whitePoint, factors))
        return std::nullopt;
    Gains gains{};
    for (int i = 0; i < 3; ++i)
        gains[i] = static_cast<int>(factors[i] * 100.0F);
    return gains;
}

// The library measures the window on the next colour frame it processes and clears its
// request then; its gains are read once that has happened, never before. A request that
// no frame answers in time is withdrawn and the gains shown stay.
std::optional<Gains> libraryWhiteBalance(KorrinDevice& device, const QRect& window)
{
    callLibrary<Usb2::CameraRectFn>(device, "CameraSetWBWindow", asWord(window.x()), asWord(window.y()),
                                    asWord(window.width()), asWord(window.height()));
    // The library takes its time over the request and the next frame: the window keeps
    // turning meanwhile.
    const bool measured = device.waitResponsively([&] {
        setValue(device, "CameraSetAWBState", 1);
        if (libraryWhiteBalanceDone(device, kLibraryWhiteBalanceTimeoutMs))
            return 1;
        setValue(device, "CameraSetAWBState", 0);
        return 0;
    });
    if (!measured)
        return std::nullopt;
    return libraryGains(device);
}

QSize libraryFrameSize(const KorrinDevice& device)
{
    int width = 0;
    int height = 0;
    callLibrary<Usb2::CameraGetImageSizeFn>(device, "CameraGetImageSize", &width, &height);
    return {width, height};
}

}  // namespace

void CameraSettingWidget::measureRectCallback(const QPointF& point, void* context)
{
    followPointer(point, context);
}

void CameraSettingWidget::onAWB()
{
    KorrinDevice& device = *d->device;
    const QSize frame = libraryFrameSize(device);
    std::optional<Gains> gains;
    if (d->device->kitPipeline())
        gains = kitWhiteBalance(device, 0, QPoint());
    else
        gains = libraryWhiteBalance(device, QRect(QPoint(0, 0), frame));
    if (gains)
        showGains(*gains);
}

void CameraSettingWidget::onManualWB()
{
    Gui::Document* document = YrGuiGetActiveDocument();
    if (!document)
        return;
    const PickingMode pickingMode;
    const std::optional<QPointF> first = askPoint(tr("Please input the first point:"));
    if (!first)
        return;
    std::optional<Gains> gains;
    if (d->device->kitPipeline()) {
        const QPoint whitePoint(static_cast<int>(first->x()), static_cast<int>(first->y()));
        gains = kitWhiteBalance(*d->device, 1, whitePoint);
    } else if (const std::optional<QPointF> second = askSecondCorner(*document, *first, tr("Please input the second point:"),
                                                                        &measureRectCallback)) {
        const QRect picked(static_cast<int>(std::min(first->x(), second->x())),
                           static_cast<int>(std::min(first->y(), second->y())),
                           static_cast<int>(std::abs(second->x() - first->x())),
                           static_cast<int>(std::abs(second->y() - first->y())));
        // The library measures the window in its frame, which lacks the mirrors of the
        // picture it was picked in.
        const QRect window = d->device->measuredRegion(picked, libraryFrameSize(*d->device));
        gains = libraryWhiteBalance(*d->device, window);
    }
    if (gains)
        showGains(*gains);
}

void CameraSettingWidget::onManualROI()
{
    if (const std::optional<PickedCorners> corners = askRectangle(
            tr("Please input the first point:"), tr("Please input the second point:"), &measureRectCallback))
        setPickedRegion(corners->first, corners->second);
    updateCurrentSettings();
}

// The picked corners count from the region shown; the region is clamped to the frame.
void CameraSettingWidget::setPickedRegion(const QPointF& first, const QPointF& second)
{
    Ui::CameraSettingWidget& ui = d->ui;
    const int x0 = ui.xSpinBoxSlider->value();
    const int y0 = ui.ySpinBoxSlider->value();
    const int xMax = ui.xSpinBoxSlider->maximum();
    const int yMax = ui.ySpinBoxSlider->maximum();
    const auto clampedSpan = [](double low, double high, int origin, int maximum) {
        const int start = std::clamp(static_cast<int>(origin + low), 0, maximum);
        const int end = static_cast<int>(origin + high);
        return std::pair<int, int>(start, std::max(0, (end > maximum ? maximum : end) - start));
    };
    const auto [left, width] = clampedSpan(std::min(first.x(), second.x()), std::max(first.x(), second.x()), x0, xMax);
    const auto [top, height] = clampedSpan(std::min(first.y(), second.y()), std::max(first.y(), second.y()), y0, yMax);
    {
        const QSignalBlocker x(ui.xSpinBoxSlider);
        const QSignalBlocker y(ui.ySpinBoxSlider);
        const QSignalBlocker w(ui.wSpinBoxSlider);
        const QSignalBlocker h(ui.hSpinBoxSlider);
        ui.xSpinBoxSlider->setValue(left);
        ui.ySpinBoxSlider->setValue(top);
        ui.wSpinBoxSlider->setValue(width);
        ui.hSpinBoxSlider->setValue(height);
    }
    d->device->requestZoomFit();
}

void CameraSettingWidget::showGains(const std::array<int, 3>& gains)
{
    Ui::CameraSettingWidget& ui = d->ui;
    const std::pair<QSpinBox*, QSlider*> controls[] = {{ui.redSpinBox, ui.redScrollBar},
                                                       {ui.greenSpinBox, ui.greenScrollBar},
                                                       {ui.blueSpinBox, ui.blueScrollBar}};
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker spinBlocker(controls[i].first);
        const QSignalBlocker sliderBlocker(controls[i].second);
        controls[i].first->setValue(gains[i]);
        controls[i].second->setValue(gains[i]);
    }
    updateCurrentSettings();
}

}  // namespace CameraDevice

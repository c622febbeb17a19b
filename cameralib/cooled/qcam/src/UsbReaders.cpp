// The reader threads of the USB cameras: qCyUsb on both roads, qWinUsb on the first.

#include <algorithm>
#include <cmath>

#include <platform/Clock.h>
#include <platform/usb/KernelDriver.h>
#include <qCam/CooledProtocol.h>
#include <qCyUsb/qCyUsb.h>
#include <qWinUsb/qWinUsb.h>

#include "ChunkCollector.h"
#include "Readers.h"
#include "Requests.h"
#include "TransportHandles.h"
#include "TypeCodes.h"
#include "UsbAppliers.h"

namespace qcam {

namespace p = protocol;

namespace {

constexpr std::uint32_t kFamily2RestartPauseMs = 500;
// A camera pulled out is tried again this often until it is back.
constexpr std::uint32_t kReplugRetryMs = 1000;
constexpr std::uint32_t kSecondRoadWaitMarginMs = 500;


void applyFamily4Changes(Camera& camera)
{
    applyIfChanged(camera, camera.resolutionChanged, applyWindowFamily4);
    applyIfChanged(camera, camera.binningChanged, applyBinningFamily4);
    camera.depthChanged = false;
    applyIfChanged(camera, camera.speedChanged, applySpeedFamily4);
    applyIfChanged(camera, camera.trafficChanged, applyTrafficFamily4);
    applyIfChanged(camera, camera.exposureChanged, applyExposureFamily4);
    applyIfChanged(camera, camera.gainChanged, applyGainFamily4);
    if (camera.type == 0x40100 || camera.type == 0x40101)
        applyIfChanged(camera, camera.highGainBoostChanged, applyHighGainBoost);
}

// Takes the next chunk of the stream into the collector; true when a frame completed.
// `waitResult` receives the transport's result.
bool collectChunk(Camera& camera, ChunkCollector& collector, std::uint32_t waitMs, std::int32_t& waitResult)
{
    std::uint8_t* chunk = nullptr;
    std::int32_t length = 0;
    waitResult = qCyUsbWaitForData(cyUsb(camera), waitMs, &chunk, &length);
    if (waitResult == QCYUSB_WAIT_NO_DEVICE) camera.unplugged = true;
    if (waitResult != QCYUSB_WAIT_DATA) return false;
    if (length > 0) resetCameraSilence(camera);
    const bool complete = length > 0 && collector.add(chunk, length);
    qCyUsbResumeRawDataRead(cyUsb(camera));
    return complete;
}

bool secondRoadSettingsChanged(const Camera& camera)
{
    return camera.modeChanged || camera.depthChanged || camera.exposureChanged || camera.gainChanged ||
           camera.fineTuneChanged;
}

void applySecondRoadChanges(Camera& camera)
{
    applyIfChanged(camera, camera.modeChanged, applyModeSecondRoad);
    applyIfChanged(camera, camera.depthChanged, applyDepthSecondRoad);
    applyIfChanged(camera, camera.exposureChanged, applyExposureSecondRoad);
    applyIfChanged(camera, camera.gainChanged, applyGainSecondRoad);
    if (camera.fineTuneChanged.exchange(false) && isFamilyA(camera.type)) applyFineTuneFamilyA(camera);
}

// The camera is asked to stream: the wait for its data begins here. What the capture did on
// its way there (its buffers, its threads, the camera's settings, the transport's reads, all
// slow on a loaded machine) is its own work, not the camera's silence.
void startFirstRoadStream(Camera& camera)
{
    streamStartFirstRoad(camera);
    resetCameraSilence(camera);
}

void startSecondRoadStream(Camera& camera)
{
    streamStartSecondRoad(camera);
    resetCameraSilence(camera);
}

// A camera pulled out is tried again once a retry, the reader idle between tries, until it is
// plugged in again where it was and reached again; false when the capture is stopped first.
bool waitUntilBoundAgain(Camera& camera)
{
    // The capture waits for the camera: its silence counts.
    camera.programmingCamera = false;
    while (!bindCameraAgain(camera))
        if (!waitUnlessStopped(camera, kReplugRetryMs)) return false;
    return camera.running;
}

void raiseSecondRoadFlags(Camera& camera)
{
    camera.modeChanged = true;
    camera.depthChanged = true;
    camera.exposureChanged = true;
    camera.gainChanged = true;
    camera.fineTuneChanged = true;
}

}  // namespace

bool bindCameraAgain(Camera& camera)
{
    if (camera.transport == QCAM_TRANSPORT_CYUSB) {
        qCyUsbGuid guid{};
        qCyUsbGetGuid(cyUsb(camera), &guid);
        if (!qCyUsbRemapCam(cyUsb(camera), &guid)) return false;
    } else if (!communicationTest(camera)) {
        // qWinUsb keeps its handle on the device, which answers again once it is back.
        return false;
    }
    camera.unplugged = false;
    raiseEverySettingFlag(camera);
    return true;
}

bool cyUsbReachable(const Camera& camera)
{
    std::uint16_t vendorId = 0, productId = 0;
    return qCyUsbGetVidPid(cyUsb(camera), &vendorId, &productId) != 0;
}

bool failedAsGone(const Camera& camera)
{
    switch (camera.transport) {
    case QCAM_TRANSPORT_CYUSB: return !cyUsbReachable(camera);
    // qWinUsb leaves why a transfer failed for the thread's last error, as WinUSB does.
    case QCAM_TRANSPORT_WINUSB: return platform::usb::lastError() == platform::usb::IoError::DeviceNotConnected;
    default: return false;
    }
}

std::int32_t secondRoadCountdown(const Camera& camera)
{
    const qCamType type = camera.type;
    double shortest = 0;
    switch (type) {
    case 0x30600: case 0x30601: shortest = 50; break;
    case 0x31200: shortest = 100; break;
    case 0x32000: shortest = 166.67; break;
    case 0xA0500: shortest = 125; break;
    case 0xA0600: case 0xA0601: shortest = 150; break;
    case 0xB1600: case 0xB1601: case 0xC1600: case 0xC1000: shortest = 133.33; break;
    default: return 1;
    }
    if (camera.rawOutput) return 1;
    const bool scene3x = camera.scene == 30 || camera.scene == 31;
    double window = 800;
    if (camera.averaging) {
        if (isFamily3(type) && !scene3x) window = 3200;
        if (!isFamily3(type)) window = scene3x ? 16000 : 3200;
    }
    const double frames = std::trunc((window + 1) / std::max(double(camera.exposure), shortest));
    return std::max(1, static_cast<std::int32_t>(std::min(frames, 1.0e6)));
}

int framesDroppedAtStart(const Camera& camera)
{
    constexpr int kFramesDropped40100 = 8;
    constexpr int kFramesDropped30100 = 5;
    const qCamType type = camera.type;
    if (type == 0x40100) return kFramesDropped40100;
    if (type == 0x30100) return kFramesDropped30100;
    if (isFamily1(type) && type != 0x10110 && type != 0x10111) return camera.exposure < 1000.0 ? 2 : 1;
    return 0;
}

void runCyUsbFirstRoadReader(Camera& camera)
{
    const qCamType type = camera.type;
    const RawFraming framing = currentFraming(camera);
    const bool live = camera.continuous;
    const std::uint32_t waitMs = isFamily4(type) || isFamily5Or90600(type) ? 0 : 1;
    ChunkCollector collector(framing, camera.rawFrame.data());
    qCyUsbBeginRawDataRead(cyUsb(camera));
    // The first pass, and the first after the camera came back from being pulled out.
    bool firstPass = true;
    int framesToDrop = 0;
    while (camera.running) {
        if (camera.unplugged) {
            if (!waitUntilBoundAgain(camera)) break;
            qCyUsbBeginRawDataRead(cyUsb(camera));
            firstPass = true;
        }
        if (firstPass || live) {
            if (isFamily4(type)) applyFamily4Changes(camera);
            else if (isFamily5Or90600(type) && family5SettingsChanged(camera)) applyFamily5Settings(camera);
        }
        if (firstPass) {
            startFirstRoadStream(camera);
            framesToDrop = framesDroppedAtStart(camera);
            collector.search();
            firstPass = false;
        }
        if (!waitForFreeRawFrame(camera)) break;
        std::int32_t waitResult = 0;
        if (!collectChunk(camera, collector, waitMs, waitResult)) continue;
        if (framesToDrop > 0) {
            --framesToDrop;
            continue;
        }
        publishRawFrame(camera);
        if (!live) break;
    }
    cancelExposure(camera);
    qCyUsbStopRawDataRead(cyUsb(camera), 0);
    camera.readerActive = false;
}

void runWinUsbReader(Camera& camera)
{
    const qCamType type = camera.type;
    const RawFraming framing = currentFraming(camera);
    const auto rawSize = static_cast<std::uint32_t>(framing.rawSize());
    const bool live = camera.continuous;
    if (isFamily1(type)) {
        camera.resolutionChanged = true;
        camera.exposureChanged = true;
    } else if (isFamily2(type)) {
        camera.exposureChanged = true;
    } else if (type == 0x30100) {
        camera.gainChanged = true;
        camera.resolutionChanged = true;
        camera.exposureChanged = true;
    }
    // The first pass, and the first after the camera came back from being pulled out.
    bool restart = true, firstPass = true;
    int framesToDrop = 0;
    std::uint32_t waitStart = 0;
    while (camera.running) {
        if (camera.unplugged) {
            if (!waitUntilBoundAgain(camera)) break;
            firstPass = restart = true;
        }
        if (firstPass || live) {
            if (isFamily1(type)) {
                const bool resolution = camera.resolutionChanged.exchange(false);
                const bool depth = camera.depthChanged.exchange(false);
                const bool speed = camera.speedChanged.exchange(false);
                if (resolution || depth || speed) {
                    applyFamily1Settings(camera);
                    restart = true;
                }
                applyIfChanged(camera, camera.exposureChanged, applyFamily1Exposure);
                applyIfChanged(camera, camera.gainChanged, applyFamily1Gain);
                applyIfChanged(camera, camera.fineTuneChanged, applyFamily1FineTune);
            } else if (isFamily2(type)) {
                bool any = false;
                for (Flag* flag : {&camera.binningChanged, &camera.speedChanged, &camera.exposureChanged,
                                   &camera.gainChanged, &camera.fineTuneChanged})
                    any = flag->exchange(false) || any;
                if (any) applyFamily2Settings(camera);
            } else if (type == 0x30100) {
                if (applyIfChanged(camera, camera.resolutionChanged, applyWindow30100)) restart = true;
                applyIfChanged(camera, camera.exposureChanged, applyExposure30100);
                applyIfChanged(camera, camera.gainChanged, applyGain30100);
            }
            firstPass = false;
        }
        if (!camera.running) break;
        if (restart) {
            restart = false;
            startFirstRoadStream(camera);
            framesToDrop = framesDroppedAtStart(camera);
            if (isFamily2(type) && camera.exposure > 1000.0) {
                camera.longExposureWait = true;
                waitStart = platform::tickCount();
            }
        }
        if (isFamily2(type) && camera.longExposureWait) {
            // The exposure runs in the camera; read only near its end, unless a setter or a
            // stop ends the wait. A stop that came before the wait began cleared the flag
            // before it was raised: the capture's end is checked too.
            const auto waitMs = static_cast<std::uint32_t>(std::max(0.0, camera.exposure - 1000.0));
            while (camera.running && camera.longExposureWait && platform::tickCount() - waitStart < waitMs)
                platform::sleepMs(1);
            if (!camera.longExposureWait.exchange(false)) {
                if (!camera.running) break;
                platform::sleepMs(kFamily2RestartPauseMs);
                restartExposure(camera);
                restart = true;
                continue;
            }
        }
        if (!waitForFreeRawFrame(camera)) break;
        if (!qWinUsbRawDataRead(winUsb(camera), camera.rawFrame.data(), rawSize)) {
            if (failedAsGone(camera)) camera.unplugged = true;
            continue;
        }
        resetCameraSilence(camera);
        if (isFamily2(type) && live) restart = true;
        if (framesToDrop > 0) {
            --framesToDrop;
            continue;
        }
        if (type == 0x30100) {
            const std::uint8_t* middle = camera.rawFrame.data() + rawSize / 2 - 50;
            if (std::all_of(middle, middle + 100, [](std::uint8_t b) { return b == 0; })) continue;
        }
        publishRawFrame(camera);
        if (!live) break;
    }
    cancelExposure(camera);
    camera.readerActive = false;
}

void runCyUsbSecondRoadReader(Camera& camera)
{
    const RawFraming framing = currentFraming(camera);
    const bool live = camera.continuous;
    ChunkCollector collector(framing, camera.rawFrame.data());
    bool restart = true;
    int errors = 0;
    while (camera.running) {
        // A camera that failed again after it was bound again is left idle until the stop.
        if (errors >= 6) {
            waitUnlessStopped(camera, kReplugRetryMs);
            continue;
        }
        if (errors == 4) {
            if (!waitUntilBoundAgain(camera)) break;
            errors = 5;
            restart = true;
        }
        if ((restart || live) && secondRoadSettingsChanged(camera)) {
            if (!restart) streamStopSecondRoad(camera);
            applySecondRoadChanges(camera);
            restart = true;
        }
        if (restart) {
            restart = false;
            startSecondRoadStream(camera);
            collector.search();
            if (!live) camera.frameCountdown = secondRoadCountdown(camera);
        }
        if (!waitForFreeRawFrame(camera)) break;
        const auto waitMs = static_cast<std::uint32_t>(std::clamp(camera.exposure + kSecondRoadWaitMarginMs, 0.0, 1.0e9));
        std::int32_t waitResult = 0;
        const bool complete = collectChunk(camera, collector, waitMs, waitResult);
        if (waitResult == QCYUSB_WAIT_DATA) errors = 0;
        if (waitResult == QCYUSB_WAIT_IO_ERROR || waitResult == QCYUSB_WAIT_NO_DEVICE) {
            ++errors;
            streamStopSecondRoad(camera);
            if (errors >= 2 && errors < 4 && !qCyUsbResetCam(cyUsb(camera))) errors = 4;
            if (errors == 3 && !vendorWrite(camera, p::vendor::kReinitialise, 0, 0, {})) errors = 4;
            if (errors == 3) raiseSecondRoadFlags(camera);
            if (errors < 4) restart = true;
            continue;
        }
        if (!complete) continue;
        if (!live) --camera.frameCountdown;
        publishRawFrame(camera);
        if (!live && camera.frameCountdown == 0) break;
    }
    streamStopSecondRoad(camera);
    camera.readerActive = false;
}

}  // namespace qcam

// The processor threads: each takes the raw frame that its reader handed over, runs its
// road's pipeline into the ring's write slot and publishes the finished frame.

#include <cstring>
#include <exception>
#include <new>

#include <platform/Clock.h>
#include <platform/ExportBarrier.h>

#include "Capture.h"
#include "Pipelines.h"
#include "Readers.h"

namespace qcam {

namespace {

constexpr std::uint32_t kSecondRoadStatisticsPeriodMs = 1000;
// The processor looks at the capture this often while no raw frame comes: a thread that fails
// ends the capture without waking it.
constexpr std::uint32_t kProcessorLookMs = 100;

// Waits, idle, for a complete raw frame; false when capture stopped meanwhile.
bool waitForRawFrame(Camera& camera)
{
    while (!camera.rawFrameReady.load(std::memory_order_acquire)) {
        if (!camera.running) return false;
        camera.rawFrameWake.wait(kProcessorLookMs);
    }
    return true;
}

void releaseRawFrame(Camera& camera)
{
    camera.rawFrameReady.store(false, std::memory_order_release);
}

void startSlot(FrameSlot& slot, const RawFraming& framing)
{
    slot.width = framing.image.width;
    slot.height = framing.image.height;
    slot.bitsPerPixel = framing.bytesPerSample * 8;
    slot.histogramFilled = false;
    slot.statisticsWanted = false;
    slot.snapshotMark = false;
}

// A pipeline that fails (it runs out of memory, say) ends the capture with an empty frame
// and one log line; nothing leaves the thread.
template <typename Pipeline>
void runGuarded(Camera& camera, FrameSlot& slot, Pipeline pipeline)
{
    try {
        pipeline();
        return;
    } catch (const std::exception& error) {
        platform::logExportFailure("qCam frame pipeline", error.what());
    } catch (...) {
        platform::logExportFailure("qCam frame pipeline", "failed");
    }
    slot.width = 0;
    slot.height = 0;
    camera.running = false;
}

// qGigE single frames end when the reader has ended, so that it stops reading first.
void endGigESingleFrame(Camera& camera)
{
    camera.running = false;
    while (camera.readerActive) platform::sleepMs(1);
}

}  // namespace

bool waitForFreeRawFrame(Camera& camera)
{
    while (camera.rawFrameReady.load(std::memory_order_acquire)) {
        if (!camera.running) return false;
        resetCameraSilence(camera);
        platform::sleepMs(1);
    }
    return camera.running;
}

bool waitUnlessStopped(Camera& camera, std::uint32_t ms)
{
    if (camera.running) camera.captureStopped.wait(ms);
    return camera.running;
}

void resetCameraSilence(Camera& camera)
{
    // The tick first: a silence read once the programming is over counts from it.
    camera.cameraQuietSince = platform::tickCount();
    camera.programmingCamera = false;
}

void publishRawFrame(Camera& camera)
{
    ++camera.framesCollected;
    camera.rawFrameReady.store(true, std::memory_order_release);
    camera.rawFrameWake.set();
}

void runFirstRoadProcessor(Camera& camera)
{
    const RawFraming framing = currentFraming(camera);
    const std::size_t from = camera.transport == QCAM_TRANSPORT_CYUSB ? 0 : framing.head;
    const std::uint8_t binX = camera.binX, binY = camera.binY;
    const FrameSize output = outputSize(camera);
    const bool live = camera.continuous;
    FrameRing& ring = *camera.ring;
    while (camera.running) {
        if (!waitForRawFrame(camera)) break;
        FrameSlot& slot = ring.writeSlot();
        std::memcpy(slot.buffer.data(), camera.rawFrame.data() + from, framing.imageBytes());
        releaseRawFrame(camera);
        startSlot(slot, framing);
        runGuarded(camera, slot, [&] { runFirstRoadPipeline(camera, slot, binX, binY, output.width, output.height); });
        if (camera.autoExposure && slot.histogramFilled) firstRoadExposureStep(camera, slot);
        if (!live && camera.transport == QCAM_TRANSPORT_GIGE) endGigESingleFrame(camera);
        ring.publish();
        if (!live) {
            camera.running = false;
            break;
        }
    }
    camera.processorActive = false;
}

void runSecondRoadUsbProcessor(Camera& camera)
{
    const RawFraming framing = currentFraming(camera);
    const bool live = camera.continuous;
    const std::size_t pixels = std::size_t{framing.image.width} * framing.image.height;
    FrameRing& ring = *camera.ring;
    std::array<std::uint32_t, 256> previousHistogram{};
    std::uint32_t lastStatisticsTick = 0;
    std::uint32_t framesAveraged = 0;
    while (camera.running) {
        if (!waitForRawFrame(camera)) break;
        FrameSlot& slot = ring.writeSlot();
        if (live) {
            blockCopy(slot.buffer.data(), camera.rawFrame.data(), framing.imageBytes());
        } else {
            // The raw frames of one shot add up in 32-bit accumulators (16-bit samples).
            auto* sums = reinterpret_cast<std::uint32_t*>(camera.staging.data());
            if (framesAveraged == 0) std::memset(sums, 0, pixels * sizeof(std::uint32_t));
            const auto* samples = reinterpret_cast<const std::uint16_t*>(camera.rawFrame.data());
            for (std::size_t i = 0; i < pixels; ++i) sums[i] += samples[i];
            ++framesAveraged;
            if (camera.frameCountdown != 0) {
                releaseRawFrame(camera);
                continue;
            }
            auto* mean = reinterpret_cast<std::uint16_t*>(slot.buffer.data());
            for (std::size_t i = 0; i < pixels; ++i) mean[i] = static_cast<std::uint16_t>(sums[i] / framesAveraged);
            camera.staging.release();
        }
        releaseRawFrame(camera);
        startSlot(slot, framing);
        if (camera.autoExposure)
            slot.statisticsWanted = platform::tickCount() - lastStatisticsTick >= kSecondRoadStatisticsPeriodMs;
        slot.snapshotMark = camera.snapshotRequest;
        runGuarded(camera, slot, [&] { runSecondRoadPipeline(camera, slot); });
        camera.snapshotRequest = false;
        if (camera.running && camera.autoExposure && slot.statisticsWanted && slot.histogramFilled) {
            secondRoadExposureStep(camera, slot, previousHistogram);
            lastStatisticsTick = platform::tickCount();
        }
        ring.publish();
        if (!live) {
            camera.running = false;
            break;
        }
    }
    camera.processorActive = false;
}

void runSecondRoadGigEProcessor(Camera& camera)
{
    const RawFraming framing = currentFraming(camera);
    const bool live = camera.continuous;
    FrameRing& ring = *camera.ring;
    while (camera.running) {
        if (!waitForRawFrame(camera)) break;
        FrameSlot& slot = ring.writeSlot();
        std::memcpy(slot.buffer.data(), camera.rawFrame.data() + framing.head, framing.imageBytes());
        releaseRawFrame(camera);
        startSlot(slot, framing);
        runGuarded(camera, slot, [&] { prepareGigESecondRoad(camera, slot); });
        if (camera.autoExposure && slot.histogramFilled) firstRoadExposureStep(camera, slot);
        if (!live) endGigESingleFrame(camera);
        ring.publish();
        if (!live) break;
    }
    camera.processorActive = false;
}

}  // namespace qcam

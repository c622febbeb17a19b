/*
 * Turns a raw Bayer frame into the finished BGR image. Dead samples are patched first, then come
 * demosaicing, grey conversion or colour correction, auto exposure, the tone curve and the
 * orientation. A frame runs under `pipelineMutex`; the dead-pixel table, the white balance window
 * and the tone table have locks of their own, so they can be replaced from outside the pipeline.
 */
#include "CommUsb.h"

#include "Demosaic.h"

#include <cstring>

namespace tqvorere {

void CommUsb::rebuildToneTable()
{
    // Built before the lock is taken, so a running frame waits for no more than the copy.
    const ToneTable table = buildToneTable(gamma, contrast);
    std::lock_guard<std::mutex> lock(toneMutex);
    toneTable = table;
}

void CommUsb::process(const uint8_t* raw, uint8_t* bgr, int width, int height)
{
    std::lock_guard<std::mutex> lock(pipelineMutex);
    processLocked(raw, bgr, width, height);
}

// The caller must hold `pipelineMutex`, because the scratch buffers and the green plane are reused
// from frame to frame.
void CommUsb::processLocked(const uint8_t* raw, uint8_t* bgr, int width, int height)
{
    const size_t samples = static_cast<size_t>(width) * height;
    // The exchange takes and clears the request in one step, so a request made during detection
    // survives for the next frame.
    if (deadPixelDetectionRequest.exchange(0) != 0) {
        std::vector<PixelPosition> found = detectDeadPixels(raw, width, height, kDeadPixelLimit, model.deadPixelHistogramFloor);
        // Stored before the move below empties `found`, and outside the table lock. The new table
        // is used even if the EEPROM refuses it.
        storeDeadPixelTable(resolutionIndex, found);
        std::lock_guard<std::mutex> tableLock(deadPixelMutex);
        deadPixels = std::move(found);
    }
    {
        // The caller's frame stays untouched: repairs go into a private copy.
        std::lock_guard<std::mutex> tableLock(deadPixelMutex);
        if (!deadPixels.empty()) {
            rawScratch.assign(raw, raw + samples);
            correctDeadPixels(rawScratch.data(), width, height, deadPixels);
            raw = rawScratch.data();
        }
    }
    demosaic(demosaicMethodFromByte(static_cast<uint8_t>(demosaicMethod)), raw, bgr, width, height, greenPlane);
    if (monochrome) {
        toGrey(bgr, samples);
    } else {
        if (whiteBalanceRequest != 0) {
            // Starts from the present gains, so whatever the measurement leaves alone keeps its
            // value.
            Gains measured{gainRed, gainGreen, gainBlue};
            Window window;
            {
                std::lock_guard<std::mutex> windowLock(windowMutex);
                window = whiteBalanceWindow;
            }
            measureWhiteBalance(bgr, width, height, window, measured);
            gainRed = measured.red;
            gainGreen = measured.green;
            gainBlue = measured.blue;
            // Cleared once the gains are in place: a client that sees the request gone reads
            // the measured gains.
            whiteBalanceRequest = 0;
        }
        smooth(bgr, width, height, smoothScratch);
        ColourMatrix(Gains{gainRed, gainGreen, gainBlue}, saturation).apply(bgr, samples);
    }
    // Brightness is measured ahead of the tone table, so gamma and contrast don't steer the
    // exposure.
    if (model.autoExposureInPipeline && autoExposure)
        autoExposureStep(bgr, width, height);
    ToneTable table;
    {
        std::lock_guard<std::mutex> toneLock(toneMutex);
        table = toneTable;
    }
    applyToneTable(bgr, samples * 3, table);
    if (horizontalFlip)
        mirrorRows(bgr, width, height);
    // The rows are reversed when no flip is asked for, so the default output starts with the
    // bottom raw row.
    if (!verticalFlip)
        reverseRowOrder(bgr, width, height, rowScratch);
}

void CommUsb::autoExposureStep(const uint8_t* bgr, int width, int height)
{
    AutoExposureLimits limits{model.darkGainThreshold, model.brightGainThreshold, model.gainCapAtMaxExposure,
                              maxExposureRows};
    AutoExposureState state{runningAverage, workingExposure, analogGain};
    int rows = 0;
    const bool changed = tqvorere::autoExposureStep(state, measureBrightness(bgr, width, height), aeTarget, flickerRows,
                                                    limits, rows);
    // Kept even when nothing changed, so that the average carries over from frame to frame. Gain
    // and exposure registers are written only on a change.
    runningAverage = state.average;
    workingExposure = state.exposureRows;
    if (!changed)
        return;
    setAnalogGain(state.gain);
    setExposureRows(rows);
}

}  // namespace tqvorere

/*
 * Starts the sensor and sets its mode, speed, exposure and gain. The register sequences differ by
 * sensor family and come from the program that programOf selects; a mode index resolves to a fixed
 * table row or to one computed from the region of interest. Start-up has a fixed order, because
 * the frame speed determines the row time, and the row time converts the exposure from
 * microseconds to rows. switchResolution changes the mode on a running sensor and rescales the
 * exposure to match.
 */
#include "CommUsb.h"

#include "Messages.h"
#include "SensorPrograms.h"

#include <platform/Clock.h>

#include <algorithm>

namespace tqvorere {

namespace {

const SensorProgram& programOf(const ModelData& model)
{
    switch (model.family) {
    case SensorFamily::Dennor: return dennorProgram();
    case SensorFamily::Pellit: return pellitProgram();
    case SensorFamily::Quarvel: break;
    }
    return quarvelProgram();
}

constexpr uint16_t kPellixEepromAddress = 0x0018;
constexpr uint16_t kPellixWord = 0x4603;

}  // namespace

int CommUsb::normalisedIndex(int index) const
{
    // `roiIndex` itself is valid and selects the region of interest; anything outside the range
    // falls back to mode 0.
    return index >= 0 && index <= model.roiIndex ? index : 0;
}

ModeRow CommUsb::modeRow(int index) const
{
    index = normalisedIndex(index);
    if (index != model.roiIndex)
        return model.modes[index];
    const RoiTiming& t = model.roiTiming;
    const int w = roi.width, h = roi.height;
    ModeRow row{};
    // The start is 8 past a multiple of 16, hence even, so the Bayer colour order doesn't shift
    // with the region. With roi.x = 100 and a width of 640 the window runs from 104 to 743.
    row.xStart = static_cast<uint16_t>((roi.x & ~15) + 8);
    row.xEnd = static_cast<uint16_t>(row.xStart + w - 1);
    // Rows are centred on the sensor: a height of 480 out of 960 starts at 240 + 8 = 248.
    row.yStart = static_cast<uint16_t>((((model.fullHeight - h) / 2) & ~15) + 8);
    row.yEnd = static_cast<uint16_t>(row.yStart + h - 1);
    row.readMode = t.readMode;
    row.scaleFactor = 16;
    row.width = static_cast<uint16_t>(w);
    row.height = static_cast<uint16_t>(h);
    const int frameLength = h + t.frameLengthAdd;
    // Some models take the frame length in steps of 16, rounded down: 1000 becomes 992.
    row.frameLength = static_cast<uint16_t>(t.frameLengthToSixteen ? frameLength & ~15 : frameLength);
    row.lineLength = static_cast<uint16_t>(t.lineLengthPerColumn != 0 ? t.lineLengthPerColumn * w + t.lineLengthAdd
                                                                       : lineLengths[index]);
    return row;
}

// The position is limited first, because the room left for the size depends on it: on a sensor
// 1280 wide, x = 1301 becomes 1278 and the width can then be 2 at most.
void CommUsb::applyRoi(const Rect16& pending)
{
    // Values arrive from profile files; keep the region on the sensor whatever they hold.
    roi.x = static_cast<uint16_t>(std::min<int>(pending.x & ~1, (model.fullWidth - 2) & ~1));
    roi.y = static_cast<uint16_t>(std::min<int>(pending.y & ~1, (model.fullHeight - 2) & ~1));
    roi.width = static_cast<uint16_t>(std::min<int>(pending.width, model.fullWidth - roi.x));
    roi.height = static_cast<uint16_t>(std::min<int>(pending.height, model.fullHeight - roi.y));
}

void CommUsb::setResolutionMode(int index)
{
    // Records the mode and tells the driver the frame size; the sensor itself changes in
    // programMode or startSensor.
    index = normalisedIndex(index);
    resolutionIndex = index;
    const ModeRow row = modeRow(index);
    modeWidth = row.width;
    modeHeight = row.height;
    frameWidth = row.width;
    frameHeight = row.height;
    driver.setFrameGeometry(row.width, row.height);
}

bool CommUsb::programMode(int index)
{
    return programOf(model).programMode(*this, normalisedIndex(index));
}

int CommUsb::startSensor(int index)
{
    return programOf(model).startSensor(*this, normalisedIndex(index));
}

int CommUsb::initCamera(int index)
{
    if (!driver.open())
        return 0;
    setResolutionMode(index);
    if (!startSensor(resolutionIndex))
        return 0;
    // Some families already program the mode in their start sequence, and a second pass is skipped
    // for them.
    if (!programOf(model).modeProgrammedByStart && !programMode(resolutionIndex))
        return 0;
    // Has to come before the exposure below, since it computes `rowTime`.
    if (!setFrameSpeed(frameSpeed))
        return 0;
    uint32_t micros = exposureMicroseconds;
    if (model.initialExposureAtLeastOneRow)
        micros = std::max<uint32_t>(micros, static_cast<uint32_t>(rowTime.load()));
    savedResolution = resolutionIndex.load();
    // 10000 microseconds at a row time of 25 give 400 rows. The cap keeps the value positive as an
    // int, and a row time of 0 falls back to one row.
    setExposureRows(rowTime > 0 ? static_cast<int>(std::min<uint32_t>(micros / static_cast<uint32_t>(rowTime), 0xFFFFFF))
                                : 1);
    // saveTeam compares against this to see whether the exposure has changed since the start.
    exposureRowsAtInit = exposureRows.load();
    setAnalogGain(analogGain);
    loadDeadPixelTable(resolutionIndex);
    platform::sleepMs(200);
    {
        std::lock_guard<std::mutex> lock(windowMutex);
        // The white balance window covers the middle half of the image in each direction.
        whiteBalanceWindow = {modeWidth / 4, modeHeight / 4, modeWidth / 2, modeHeight / 2};
    }
    uint16_t word = 0;
    if (model.checksPellixWord && driver.readEeprom(kPellixEepromAddress, &word) && word == kPellixWord)
        showMessage(formatText("此产品是Pellix：0x%x", kPellixWord));
    return 1;
}

bool CommUsb::setFrameSpeed(int speed)
{
    if (speed < 0 || speed > 3)
        speed = 0;
    // Stored first, because computeRowTiming looks up the pixel clock by it.
    frameSpeed = speed;
    const bool programmed = programOf(model).programFrameSpeed(*this, speed);
    computeRowTiming();
    return programmed;
}

int CommUsb::computeRowTiming()
{
    const int lineLength = lineLengths[normalisedIndex(resolutionIndex)];
    // Without a line length the earlier timing stays, which also avoids dividing by zero below.
    if (lineLength == 0)
        return 0;
    const int clock = model.speeds[frameSpeed].pixelClock;
    // Counts the rows in one flicker period of mains lighting, 10 ms at 50 Hz or 8.33 ms at 60 Hz.
    // Clock 960 and line length 1920 give a row time of 20 microseconds and 500 rows, or 416 for
    // 60 Hz.
    flickerRows = lightFrequency == 1 ? clock * 10000 / (lineLength * 12) : clock * 1000 / lineLength;
    workingExposure = exposureRows.load();
    rowTime = lineLength * 10 / clock;
    return 1;
}

bool CommUsb::setExposureRows(int rows)
{
    if (model.exposureKeepsLow12Bits)
        rows &= 0xFFF;
    // `exposureRows` keeps the limited value, the same one that goes to the register, and keeps it
    // even if the write fails.
    rows = std::clamp(rows, 0, maxExposureRows - 1);
    exposureRows = rows;
    return driver.writeRegister(protocol::reg::kExposureRows, static_cast<uint16_t>(rows));
}

bool CommUsb::setAnalogGain(int gain)
{
    gain = std::clamp<int>(gain, 0, model.firmware->gainLimit);
    analogGain = gain;
    return driver.sendGainCode(protocol::gainCode(*model.firmware, static_cast<unsigned>(gain)));
}

int CommUsb::switchResolution(int index)
{
    // Read before setResolutionMode overwrites it, since `rescaled` needs the old line length.
    const int from = resolutionIndex;
    index = normalisedIndex(index);
    auto rescaled = [&] {
        // Keeps the exposure time by scaling the rows against the line length: 300 rows at length
        // 2000 become 600 at length 1000. The result is at least 1.
        const int to = lineLengths[index];
        return to > 0 ? std::max(1, lineLengths[from] * exposureRows / to) : exposureRows.load();
    };
    // The model decides whether the line lengths are read before or after programMode, which
    // matters where that call changes them.
    int rows = model.rescaleBeforeSwitch ? rescaled() : 0;
    setResolutionMode(index);
    if (!programMode(index))
        return 0;
    if (!model.rescaleBeforeSwitch)
        rows = rescaled();
    setExposureRows(rows);
    driver.writeRegister(0x301A, 0x90D8);
    driver.writeRegister(0x0104, 0);
    driver.writeRegister(0x0100, 0x0100);
    // Tables belong to a mode, and loading clamps to the frame size set above, so this comes last.
    if (model.deadPixelsReloadAfterSwitch)
        loadDeadPixelTable(index);
    return 1;
}

void CommUsb::releaseSensor()
{
    for (int i = 0; i < model.streamOffCount; ++i)
        driver.control(model.streamOff[i]);
}

}  // namespace tqvorere

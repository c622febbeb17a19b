// Filling the "Control & Snapshot" page with the library's state when it opens.

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "ControlPageControls.h"
#include "ControlSnapshotPage.h"
#include "Labels.h"

namespace yrgige::pages {

using namespace controlpage;

namespace {

// A factor of -1..1 as the number of its edit, trunc((f + 1) * 32), whatever the factor.
int factorEditValue(float factor)
{
    // Maps -1 to 0, 0 to 32 and 1 to 64; 0.5 gives trunc(1.5 * 32) = 48. applyFactor does the
    // reverse when the edit is changed.
    const double value = std::trunc((double(factor) + 1.0) * kFactorSteps);
    // NaN and values beyond int are caught before the cast, because converting such a double to
    // int is undefined behaviour.
    if (std::isnan(value))
        return 0;
    return value >= INT_MAX ? INT_MAX : value <= INT_MIN ? INT_MIN : int(value);
}

}  // namespace

void ControlSnapshotPage::initGamma()
{
    // Preset to 0, so the box shows off if the read leaves the variable untouched.
    int on = 0;
    library.YR_GetImageGammaStat(&on, index);
    dialog.setChecked(kGamma, on != 0);
    dialog.enable(kGamma, true);
}

// Runs inside the Quietly guard of initialise, so the numbers written by these steps do not start
// the edit handlers.
void ControlSnapshotPage::initControls()
{
    initBrightnessContrast();
    initResolutionList();
    initColour();
    initExposure();
    initBlackLevel();
    initGains();
    initMirrorList();
    initGamma();
    initSnapshot();
    applyLanguage();
}

void ControlSnapshotPage::initResolutionList()
{
    std::vector<std::string> items;
    for (const FrameSize& size : kFrameSizes)
        items.emplace_back(size.text);
    dialog.resetList(kFrameSize, items);
    YR_Resolution resolution{};
    if (library.YR_GetResolution(&resolution, index) != YR_SUCCESS)
        return;
    // Width alone identifies an entry, except for 1280, which two entries share: 1280x960 passes
    // over entry 4 and selects entry 5. Without a match nothing is selected and last.frameSize
    // stays empty, so the user's first choice is applied whatever it is.
    for (int i = 0; i < kFrameSizeCount; ++i) {
        const FrameSize& size = kFrameSizes[i];
        if (size.width == resolution.width && (size.width != 1280 || size.height == resolution.height)) {
            dialog.select(kFrameSize, i);
            last.frameSize = i;
            return;
        }
    }
}

void ControlSnapshotPage::initColour()
{
    int on = 0;
    library.YR_GetImageColorStat(&on, index);
    dialog.setChecked(kColour, on != 0);
    // A type in neither list, such as 13, leaves the enabled state of both controls as it is; only
    // the check mark follows the library.
    const bool colourType = isOneOf(cameraType, {1, 3, 5, 7, 9, 11, 14, 16});
    if (colourType || isOneOf(cameraType, {2, 4, 6, 8, 10, 12, 15})) {
        dialog.enable(kColour, colourType);
        dialog.enable(kWhiteBalance, colourType);
    }
}

void ControlSnapshotPage::initExposure()
{
    YR_SnapInfo snap{};
    library.YR_GetSnapInfo(&snap, index);
    dialog.setNumber(kExposureTime, snap.exposureTime);
    // Remembered so that ending an edit without changing the time does not send it to the camera
    // again.
    last.exposureTime = snap.exposureTime;

    YR_ExposureInfo exposure{};
    library.YR_GetExposureInfo(&exposure, index);
    dialog.setRange(kRowsSlider, exposure.minimum, exposure.maximum);
    // Uses the chip version that belongs to the camera type, whereas the handlers ask the library
    // for the version of this device index.
    const std::optional<int> rows = rowsFromTime(timing(chipVersionOfType(cameraType)), snap.exposureTime);
    // Without the timing (before capture set-up) the page shows the rows the camera holds.
    const int shown = cameraType == 13 ? 0 : rows.value_or(exposure.value);
    // Opening the page is not read-only: when rows can be computed from the snapshot time, the
    // camera's exposure is set to match that time.
    if (rows)
        library.YR_SetExposureValue(*rows, index);
    dialog.setPosition(kRowsSlider, shown);
    dialog.setNumber(kRowsEdit, shown);
}

void ControlSnapshotPage::initBlackLevel()
{
    YR_BlackLevelInfo info{};
    library.YR_GetBlackLevelInfo(&info, index);
    dialog.setRange(kBlackLevelSlider, info.minimum, info.maximum);
    // Level controls are usable only in manual mode, the same rule the three radio button handlers
    // apply.
    if (info.enable != 0) {
        const bool automatic = info.autoLevel != 0;
        dialog.setChecked(automatic ? kBlackLevelAuto : kBlackLevelManual, true);
        dialog.enable(kBlackLevelSlider, !automatic);
        dialog.enable(kBlackLevelEdit, !automatic);
    } else {
        dialog.setChecked(kBlackLevelDisable, true);
    }
    // The page shows one level for the whole array and takes it from element 1; onBlackLevelEdited
    // writes elements 1 to 4 alike.
    dialog.setNumber(kBlackLevelEdit, info.value[1]);
    dialog.setPosition(kBlackLevelSlider, info.value[1]);
    last.blackLevel = info.value[1];
}

void ControlSnapshotPage::initGains()
{
    YR_GainInfo info{};
    library.YR_GetGainInfo(&info, index);
    // YR_Range lists the maximum first, so the braces must keep that order. Types with their own
    // global gain get a narrower range for the global slider than for the colour sliders.
    const YR_Range global = hasSeparateGlobalGain(cameraType) ? globalGainRange() : YR_Range{info.maximum, info.minimum};
    dialog.setRange(kGlobalGainSlider, global.minimum, global.maximum);
    for (int slider : {kGreenGainSlider, kRedGainSlider, kBlueGainSlider})
        dialog.setRange(slider, info.minimum, info.maximum);
    // The library's order is global, G1, G2, R, B. Element 2 is left out because G2 has no edit of
    // its own, and the remaining four line up with the first four entries of kSliderEdits.
    const int shown[4] = {info.gain[0], info.gain[1], info.gain[3], info.gain[4]};
    for (int i = 0; i < 4; ++i) {
        dialog.setNumber(kSliderEdits[i].edit, shown[i]);
        dialog.setPosition(kSliderEdits[i].slider, shown[i]);
    }
    last.globalGain = info.gain[0];
    // Holds what the edits show, not what the camera holds: G1 stands in for G2 too, since
    // onChannelGainEdited reads the G1 edit for both and would otherwise see a change where the
    // user made none.
    last.channelGains = {info.gain[0], info.gain[1], info.gain[1], info.gain[3], info.gain[4]};
}

void ControlSnapshotPage::initMirrorList()
{
    dialog.resetList(kMirror, {"Normal", "V Mirror", "H Mirror", "H+V Mirror"});
    int mode = 0;
    library.YR_GetImageMirror(&mode, index);
    // The mode doubles as the list index, so a value outside 0..3 falls back to "Normal".
    if (mode < 0 || mode > 3)
        mode = 0;
    dialog.select(kMirror, mode);
    last.mirror = mode;
    dialog.enable(kMirror, true);
}

void ControlSnapshotPage::initSnapshot()
{
    std::vector<std::string> modes = {"Preview", "Snap 0", "Snap 1", "Snap 2"};
    if (hasFlashMode(cameraType))
        modes.emplace_back("Snap 3");
    dialog.resetList(kTriggerMode, modes);
    int modeAndTrigger[2] = {};
    library.YR_GetPreviewSnapMode(modeAndTrigger, index);
    // The first element is 1 for preview and 0 for snapshot, where the second gives the trigger
    // mode. Preview takes entry 0, so trigger mode n sits at entry n + 1: {0, 2} selects "Snap 2".
    // Mode 3 is selected only for types whose list has "Snap 3".
    if (modeAndTrigger[0] == 1)
        dialog.select(kTriggerMode, 0);
    else if (modeAndTrigger[0] == 0 && modeAndTrigger[1] >= 0 && modeAndTrigger[1] + 1 < int(modes.size()))
        dialog.select(kTriggerMode, modeAndTrigger[1] + 1);
    dialog.resetList(kIoInput, {"0 falling edge", "1 rising edge", "2 low level", "3 high level"});
    dialog.resetList(kIoOutput, {"0 low level", "1 high level"});

    YR_SnapInfo snap{};
    library.YR_GetSnapInfo(&snap, index);
    dialog.setNumber(kDebounce, snap.debounceTime);
    dialog.setNumber(kExposureTime, snap.exposureTime);
    dialog.setNumber(kTriggerFrequency, snap.triggerFrequency);
    dialog.setNumber(kImageCount, snap.imageCount);
    dialog.select(kIoInput, snap.ioMode);
    dialog.select(kIoOutput, snap.ioLevel);
    last.exposureTime = snap.exposureTime;
    last.ioInput = snap.ioMode;
    last.ioOutput = snap.ioLevel;
    // The flash control stays hidden until onTriggerModeSelected shows it for "Snap 3".
    dialog.show(kFlash, false);
}

void ControlSnapshotPage::initBrightnessContrast()
{
    float brightness = 0.0F;
    float contrast = 0.0F;
    library.YR_GetBrightnessFactor(&brightness, index);
    library.YR_GetContrastFactor(&contrast, index);
    const int shown[2] = {factorEditValue(brightness), factorEditValue(contrast)};
    const int edits[2] = {kBrightnessEdit, kContrastEdit};
    const int spins[2] = {kBrightnessSpin, kContrastSpin};
    for (int i = 0; i < 2; ++i) {
        // The up-down range is far wider than the edit's 0..64; applyFactor does the limiting. As
        // the handlers are quiet here, a factor the edit cannot show exactly is not written back:
        // 0.01 shows as 32, which would be sent as 0.
        dialog.setRange(spins[i], 0, kSpinMaximum);
        dialog.setNumber(edits[i], shown[i]);
        dialog.setPosition(spins[i], shown[i]);
    }
}

void ControlSnapshotPage::applyLanguage()
{
    const bool chinese = library.language(index) != 0;
    for (const LabelPair& label : controlPageLabels())
        dialog.setText(label.id, chinese ? label.chinese : label.english);
}

}  // namespace yrgige::pages

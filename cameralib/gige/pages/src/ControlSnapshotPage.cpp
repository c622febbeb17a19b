/*
 * Turns the user's clicks, list choices, edits and slider moves into library calls for one device
 * index. Gain, black level and up-down moves only write a number into their edit; the change
 * notification that this raises at once carries the value to the library. Because of that
 * re-entry, handlers that limit a number record it in `last` before rewriting the edit, so the
 * nested call finds nothing new and returns. Where several edits must change together, a Quietly
 * guard holds back the edit handlers until all are written.
 */
#include "ControlSnapshotPage.h"

#include <string>

#include <platform/Clock.h>

#include "ControlPageControls.h"

namespace yrgige::pages {

using namespace controlpage;

namespace {

constexpr uint32_t kRestartDelayMs = 200;

// The smallest frame-size entry a type offers, for a selection in the list.
int lowestFrameSize(int type, int selection)
{
    // Results are indices into kFrameSizes, which runs from large to small, so the lowest index is
    // the largest frame allowed: types 7 and 8 start at entry 1, 2592x1944. Types 13 and 14 fall
    // through and get their own selection back, which means no limit.
    if (isOneOf(type, {7, 8}))
        return 1;
    if (isOneOf(type, {5, 6}))
        return 2;
    if (isOneOf(type, {1, 2}))
        return 8;
    if (isOneOf(type, {3, 4, 9, 10, 11, 12}) && selection >= 0)
        return 4;
    if (isOneOf(type, {15, 16}) && selection >= 0)
        return 5;
    return selection;
}

}  // namespace

// Scope guard that silences every edit handler through editChanged while it lives. It counts
// instead of setting a flag, so guards may nest, and it cannot be copied because a copy would
// lower the count twice.
class ControlSnapshotPage::Quietly {
public:
    explicit Quietly(ControlSnapshotPage& quieted) : page(quieted) { ++page.quiet; }
    ~Quietly() { --page.quiet; }
    Quietly(const Quietly&) = delete;
    Quietly& operator=(const Quietly&) = delete;

private:
    ControlSnapshotPage& page;
};

// Both references are kept, so the controls and the library access must outlive the page.
ControlSnapshotPage::ControlSnapshotPage(DialogControls& controls, const LibraryAccess& access, int deviceIndex)
    : dialog(controls), library(access), index(deviceIndex), cameraType(access.cameraType(deviceIndex))
{
}

void ControlSnapshotPage::initialise()
{
    // Must cover the whole filling: each number written raises a change notification, and the
    // handlers would send the values just read back to the camera.
    const Quietly filling(*this);
    dialog.setTitle("Control & Snapshot for Device " + std::to_string(index));
    initControls();
}

void ControlSnapshotPage::clicked(int id)
{
    switch (id) {
    case kExit: dialog.hideWindow(); break;
    case kBlackLevelAuto: onBlackLevelAuto(); break;
    case kBlackLevelManual: onBlackLevelManual(); break;
    case kBlackLevelDisable: onBlackLevelDisable(); break;
    case kSaveParameters: saveParameters(); break;
    case kColour: toggleColour(); break;
    case kSoftwareTrigger: softwareTrigger(); break;
    case kLanguage: toggleLanguage(); break;
    case kGamma: toggleGamma(); break;
    case kSetTrigger: applyTriggerSettings(); break;
    case kWhiteBalance: runWhiteBalance(); break;
    default: break;
    }
}

void ControlSnapshotPage::selectionChanged(int id)
{
    switch (id) {
    case kFrameSize: onResolutionSelected(); break;
    case kMirror: onMirrorSelected(); break;
    case kTriggerMode: onTriggerModeSelected(); break;
    case kIoInput: onIoInputSelected(); break;
    case kIoOutput: onIoOutputSelected(); break;
    default: break;
    }
}

void ControlSnapshotPage::editChanged(int id)
{
    // Debounce, trigger frequency and image count have no case below, as they wait for the
    // kSetTrigger button. The flash edit has none either; it is read when the exposure time
    // changes.
    if (quiet > 0)
        return;
    switch (id) {
    case kBlackLevelEdit: onBlackLevelEdited(); break;
    case kGlobalGainEdit: onGlobalGainEdited(); break;
    case kExposureTime: onExposureTimeEdited(); break;
    case kBrightnessEdit: onBrightnessEdited(); break;
    case kContrastEdit: onContrastEdited(); break;
    case kGreenGainEdit: case kRedGainEdit: case kBlueGainEdit: onChannelGainEdited(); break;
    default: break;
    }
}

void ControlSnapshotPage::sliderMoved(int id)
{
    onSliderMoved(id);
}

void ControlSnapshotPage::spinMoved(int id)
{
    onSpinMoved(id);
}

void ControlSnapshotPage::toggleGamma()
{
    int on = 0;
    // The library's state is inverted, not the check mark's, so the library decides what "on"
    // currently means.
    library.YR_GetImageGammaStat(&on, index);
    library.YR_SetImageGammaStat(on != 0 ? 0 : 1, index);
}

void ControlSnapshotPage::softwareTrigger()
{
    library.YR_SnapSWTrigger(index);
}

void ControlSnapshotPage::onTriggerModeSelected()
{
    const int item = dialog.selection(kTriggerMode);
    if (item < 0)
        return;
    // Entry 0 is preview and entry n is snapshot with trigger mode n - 1, the reverse of the
    // mapping in initSnapshot: entry 3 sends (0, 2).
    if (item == 0)
        library.YR_SetPreviewSnapMode(1, 0, index);
    else
        library.YR_SetPreviewSnapMode(0, item - 1, index);
    // Entry 4 exists only in the lists of flash types. There the time is set together with the
    // flash exposure, so the rows slider is locked.
    if (item == 4 && hasFlashMode(cameraType)) {
        dialog.enable(kRowsSlider, false);
        dialog.show(kFlash, true);
    } else if (item > 0) {
        dialog.enable(kRowsSlider, true);
    }
}

void ControlSnapshotPage::onIoOutputSelected()
{
    const int level = dialog.selection(kIoOutput);
    if (level < 0 || last.ioOutput == level)
        return;
    last.ioOutput = level;
    // The library takes input mode and output level in one call, so the current pair is read first
    // and the input mode passed back unchanged.
    int modes[2] = {};
    library.YR_GetSnapIOMode(modes, index);
    library.YR_SetSnapIOMode(modes[0], level, index);
}

void ControlSnapshotPage::onIoInputSelected()
{
    const int mode = dialog.selection(kIoInput);
    if (mode < 0 || last.ioInput == mode)
        return;
    last.ioInput = mode;
    // Same read and write back as for the output, this time keeping element 1, the output level.
    int modes[2] = {};
    library.YR_GetSnapIOMode(modes, index);
    library.YR_SetSnapIOMode(mode, modes[1], index);
}

void ControlSnapshotPage::applyTriggerFrequency()
{
    // Without a table entry for the frame width the maximum stays 0, so the minimum wins.
    YR_Range range{0, 0};
    library.YR_GetTrigFreqRange(&range, index);
    const int typed = dialog.number(kTriggerFrequency).value_or(0);
    // The maximum is applied before the minimum, so a range whose maximum is below its minimum
    // still gives a defined result, which std::clamp does not: 50 in a range of maximum 0 and
    // minimum 5 becomes 0, then 5. An empty edit counts as 0 and is raised to the minimum as well.
    const int frequency = limitedMaximumFirst(typed, range);
    if (frequency != typed)
        dialog.setNumber(kTriggerFrequency, frequency);
    // The count edit takes digits only: it holds no negative count.
    library.YR_SetSnapTrigFreqImgCount(frequency, dialog.number(kImageCount).value_or(0), index);
}

void ControlSnapshotPage::applyDebounceTime()
{
    // An edit without a number sends 0.
    library.YR_SetSnapDebounceTime(dialog.number(kDebounce).value_or(0), index);
}

void ControlSnapshotPage::applyTriggerSettings()
{
    applyDebounceTime();
    applyTriggerFrequency();
}

void ControlSnapshotPage::runWhiteBalance()
{
    if (library.YR_AKeyWhiteBalance(index) != YR_SUCCESS)
        dialog.showMessage("Not Support!", "Error");
    // The gains go into the edits, whose handlers apply them.
    YR_GainValue gains{};
    if (library.YR_GetGainValue(&gains, index) != YR_SUCCESS)
        return;
    // The global gain has to go first. On types without a separate one, a changed global gain
    // overwrites all colour edits, and the three writes after it then put the colour gains in
    // place. Written last, it would wipe them out.
    dialog.setNumber(kGlobalGainEdit, gains.global);
    dialog.setNumber(kGreenGainEdit, gains.g1);
    dialog.setNumber(kRedGainEdit, gains.r);
    dialog.setNumber(kBlueGainEdit, gains.b);
}

void ControlSnapshotPage::onResolutionSelected()
{
    int selection = dialog.selection(kFrameSize);
    const int lowest = lowestFrameSize(cameraType, selection);
    // Choosing a larger frame than the type offers moves the selection to the largest one it does
    // offer.
    if (selection < lowest) {
        selection = lowest;
        dialog.select(kFrameSize, selection);
    }
    if (selection < 0 || selection >= kFrameSizeCount || last.frameSize == selection)
        return;
    last.frameSize = selection;

    // Success of the stop is taken as the sign that capture was running; only then is it started
    // again at the end.
    const bool wasCapturing = library.YR_StopCapture(index) == YR_SUCCESS;
    const FrameSize& size = kFrameSizes[selection];
    int maximumWidth = 0;
    int maximumHeight = 0;
    library.YR_GetMaxResolution(&maximumWidth, &maximumHeight, index);
    // Centres the window on the sensor: 1600x1200 within 2592x1944 starts at x = 496, y = 372.
    int x = (maximumWidth - size.width) / 2;
    const int y = (maximumHeight - size.height) / 2;
    if (isOneOf(cameraType, {9, 10}) && x % 16 != 0)
        x += x % 16;
    library.YR_SetROI(x, y, size.width, size.height, index);

    // The row timing follows the window.
    int microseconds = 0;
    if (library.YR_GetSnapExpTime(&microseconds, index) == YR_SUCCESS)
        library.YR_SetSnapExpTime(microseconds, index);
    YR_Range range{0, 0};
    library.YR_GetExposureRange(&range, index);
    library.YR_SetExposureRange(range.maximum, range.minimum, index);
    library.YR_GetExposureRange(&range, index);
    dialog.setRange(kRowsSlider, range.minimum, range.maximum);
    // The rows shown may lie outside the new range, so they are limited again. The rows edit has
    // no change handler, hence the explicit call that sends them.
    const int rows = limitedMaximumFirst(dialog.number(kRowsEdit).value_or(0), range);
    library.YR_SetExposureValue(rows, index);
    dialog.setNumber(kRowsEdit, rows);
    dialog.setPosition(kRowsSlider, rows);

    if (wasCapturing) {
        // Blocks the caller for 200 ms between setting the window and restarting capture.
        platform::sleepMs(kRestartDelayMs);
        library.YR_StartCapture(index);
    }
}

void ControlSnapshotPage::toggleColour()
{
    int on = 0;
    library.YR_GetImageColorStat(&on, index);
    // White balance follows the colour state and can be clicked only while colour is on.
    const int next = on != 0 ? 0 : 1;
    library.YR_SetImageColorStat(next, index);
    dialog.enable(kWhiteBalance, next != 0);
}

void ControlSnapshotPage::onExposureTimeEdited()
{
    const std::optional<int> typed = dialog.number(kExposureTime);
    if (!typed || last.exposureTime == *typed)
        return;
    // In this mode the typed time goes out as it is, paired with the flash exposure, and the rows
    // controls are left alone.
    if (library.trigger3(index) != 0) {
        last.exposureTime = *typed;
        library.YR_SetGrrMode_ExpFlash(*typed, dialog.number(kFlash).value_or(0), index);
        return;
    }
    YR_Range range{0, 0};
    library.YR_GetSnapExpTimeRange(&range, index);
    const int microseconds = limitedMaximumFirst(*typed, range);
    // Must come before the rewrite. If 9000 is limited to 5000, writing 5000 runs this handler
    // again; it meets an equal last value and returns, and the outer call does the sending.
    last.exposureTime = microseconds;
    if (microseconds != *typed)
        dialog.setNumber(kExposureTime, microseconds);
    library.YR_SetSnapExpTime(microseconds, index);
    // Without known timing there is no row count, and the slider, the rows edit and the exposure
    // value keep what they had.
    if (const std::optional<int> rows = rowsFromTime(timing(ownChipVersion()), microseconds)) {
        dialog.setPosition(kRowsSlider, *rows);
        dialog.setNumber(kRowsEdit, *rows);
        library.YR_SetExposureValue(*rows, index);
    }
}

void ControlSnapshotPage::onSliderMoved(int id)
{
    const int position = dialog.position(id);
    if (id == kRowsSlider) {
        dialog.setNumber(kRowsEdit, position);
        // Writing the time edit runs onExposureTimeEdited at once when the time differs from the
        // last one. That nested call limits the time, works out the rows again and sets the
        // exposure value, so the slider may end on a slightly different row.
        if (const std::optional<int> microseconds = timeFromRows(timing(ownChipVersion()), position)) {
            dialog.setNumber(kExposureTime, *microseconds);
            library.YR_SetSnapExpTime(*microseconds, index);
        }
        return;
    }
    // The edit's handler does the applying and sets the slider position in turn; setting a
    // position raises nothing, so this does not loop.
    for (const SliderEdit& pair : kSliderEdits)
        if (pair.slider == id) {
            dialog.setNumber(pair.edit, position);
            return;
        }
    dialog.showMessage("Slider handle is invalid!", "Error");
}

void ControlSnapshotPage::onBlackLevelDisable()
{
    library.YR_SetBlackLevelEnable(0, index);
    dialog.enable(kBlackLevelSlider, false);
    dialog.enable(kBlackLevelEdit, false);
}

void ControlSnapshotPage::onBlackLevelManual()
{
    library.YR_SetBlackLevelEnable(1, index);
    library.YR_SetBlackLevelAuto(0, index);
    dialog.enable(kBlackLevelSlider, true);
    dialog.enable(kBlackLevelEdit, true);
    // Writing the level into the edit runs onBlackLevelEdited, which sends something only if the
    // level differs from the last one handled.
    int32_t value[5] = {};
    if (library.YR_GetBlackLevelValue(value, index) == YR_SUCCESS)
        dialog.setNumber(kBlackLevelEdit, value[1]);
}

void ControlSnapshotPage::onBlackLevelAuto()
{
    library.YR_SetBlackLevelEnable(1, index);
    library.YR_SetBlackLevelAuto(1, index);
    dialog.enable(kBlackLevelSlider, false);
    dialog.enable(kBlackLevelEdit, false);
}

void ControlSnapshotPage::onBlackLevelEdited()
{
    // Read as signed, unlike the gain edits, so a level below zero can be typed.
    const std::optional<int> typed = dialog.number(kBlackLevelEdit, true);
    if (!typed || last.blackLevel == *typed)
        return;
    YR_Range range{0, 0};
    library.YR_GetBlackLevelRange(&range, index);
    const int level = limitedMaximumFirst(*typed, range);
    last.blackLevel = level;
    if (level != *typed)
        dialog.setNumber(kBlackLevelEdit, level);
    // One level goes to elements 1 to 4, while element 0 is sent as 0.
    const int32_t value[5] = {0, level, level, level, level};
    library.YR_SetBlackLevelValue(value, index);
    dialog.setPosition(kBlackLevelSlider, level);
}

void ControlSnapshotPage::onGlobalGainEdited()
{
    const std::optional<int> typed = dialog.number(kGlobalGainEdit);
    if (!typed || last.globalGain == *typed)
        return;
    const int gain = limitedMaximumFirst(*typed, globalGainRange());
    last.globalGain = gain;
    // Kept in step with last.globalGain, because onChannelGainEdited reads the global edit too and
    // would otherwise take this gain for a new change and limit it by the general range.
    last.channelGains[0] = gain;
    if (gain != *typed)
        dialog.setNumber(kGlobalGainEdit, gain);
    // These types change only the global gain; the colour gains are sent along as their edits show
    // them, an empty edit counting as 0.
    if (hasSeparateGlobalGain(cameraType)) {
        const auto shown = [this](int edit) { return dialog.number(edit).value_or(0); };
        const YR_GainValue gains{gain, shown(kGreenGainEdit), shown(kGreenGainEdit), shown(kRedGainEdit),
                                 shown(kBlueGainEdit)};
        library.YR_SetGainValue(&gains, index);
        return;
    }
    last.channelGains = {gain, gain, gain, gain, gain};
    // On the other types the global gain sets every channel. Without the guard, writing the green
    // edit would run onChannelGainEdited while red and blue still showed old values, and it would
    // record and send that mixture.
    const Quietly applying(*this);
    for (const SliderEdit& pair : {kSliderEdits[0], kSliderEdits[1], kSliderEdits[2], kSliderEdits[3]}) {
        dialog.setPosition(pair.slider, gain);
        dialog.setNumber(pair.edit, gain);
    }
    const YR_GainValue gains{gain, gain, gain, gain, gain};
    library.YR_SetGainValue(&gains, index);
}

void ControlSnapshotPage::onChannelGainEdited()
{
    YR_Range range{0, 0};
    library.YR_GetGainRange(&range, index);
    int gains[5] = {};
    bool changed = false;
    bool rewrite[5] = {};
    // Reads every edit because the library takes all five gains in one call. The green edit is
    // read twice, which gives G1 and G2 the same value. Only entries that differ from the last
    // ones are limited.
    for (int i = 0; i < 5; ++i) {
        const std::optional<int> typed = dialog.number(kGainEdits[i]);
        if (!typed)
            return;
        gains[i] = *typed;
        if (last.channelGains[size_t(i)] == *typed)
            continue;
        changed = true;
        gains[i] = limitedMaximumFirst(*typed, range);
        last.channelGains[size_t(i)] = gains[i];
        rewrite[i] = gains[i] != *typed;
    }
    if (!changed)
        return;
    // Keeps the rewrites below, including that of the global edit, from starting the gain handlers
    // again.
    const Quietly applying(*this);
    for (int i = 0; i < 5; ++i)
        if (rewrite[i])
            dialog.setNumber(kGainEdits[i], gains[i]);
    dialog.setPosition(kGlobalGainSlider, gains[0]);
    dialog.setPosition(kGreenGainSlider, gains[1]);
    dialog.setPosition(kRedGainSlider, gains[3]);
    dialog.setPosition(kBlueGainSlider, gains[4]);
    // Once all colour gains agree, the global gain follows them on types where it is no separate
    // setting: green, red and blue at 6 with global at 3 turns global into 6.
    if (!hasSeparateGlobalGain(cameraType) && gains[1] == gains[2] && gains[1] == gains[3] && gains[1] == gains[4]) {
        gains[0] = gains[1];
        last.globalGain = gains[0];
        last.channelGains[0] = gains[0];
        dialog.setPosition(kGlobalGainSlider, gains[0]);
        dialog.setNumber(kGlobalGainEdit, gains[0]);
    }
    const YR_GainValue value{gains[0], gains[1], gains[2], gains[3], gains[4]};
    library.YR_SetGainValue(&value, index);
}

void ControlSnapshotPage::onMirrorSelected()
{
    const int mode = dialog.selection(kMirror);
    if (mode < 0 || last.mirror == mode)
        return;
    last.mirror = mode;
    // Other types, 13 among them, are sent mode 0 whatever is selected.
    const bool mirrors = cameraType >= 1 && cameraType <= 16 && cameraType != 13;
    library.YR_SetImageMirror(mirrors ? mode : 0, index);
}

void ControlSnapshotPage::onBrightnessEdited()
{
    applyFactor(kBrightnessEdit, kBrightnessSpin, library.YR_SetBrightnessFactor);
}

void ControlSnapshotPage::onContrastEdited()
{
    applyFactor(kContrastEdit, kContrastSpin, library.YR_SetContrastFactor);
}

void ControlSnapshotPage::applyFactor(int edit, int spin, decltype(&::YR_SetBrightnessFactor) set)
{
    const std::optional<int> typed = dialog.number(edit);
    if (!typed)
        return;
    // The edit's 0..64 maps to a factor of -1..1 around 32: 48 gives 16 / 32 = 0.5. An edit
    // without a number changes nothing.
    const int value = std::clamp(*typed, 0, 2 * kFactorSteps);
    if (value != *typed) {
        // The rewrite runs this handler again with the limited value.
        dialog.setNumber(edit, value);
        return;
    }
    set(float(value - kFactorSteps) / kFactorSteps, index);
    dialog.setPosition(spin, value);
}

void ControlSnapshotPage::onSpinMoved(int id)
{
    const int edit = id == kBrightnessSpin ? kBrightnessEdit : id == kContrastSpin ? kContrastEdit : 0;
    // Only the low 16 bits of the position are used. The edit's handler then limits the number and
    // moves the up-down control back: position 65 is written as 65, rewritten as 64, and the
    // control is set to 64.
    if (edit != 0)
        dialog.setNumber(edit, dialog.position(id) & 0xFFFF);
}

void ControlSnapshotPage::toggleLanguage()
{
    // The language is stored in the library per device index, and applyLanguage reads it from
    // there to relabel the page.
    library.setLanguage(index, library.language(index) != 0 ? 0 : 1);
    applyLanguage();
}

void ControlSnapshotPage::saveParameters()
{
    library.YR_SaveParaToIniFile(index);
}

// Collected afresh for each conversion between time and rows, so a change in the library's sensor
// values takes effect at once. The chip version is a parameter because initExposure uses a
// different source for it than the handlers.
RowTiming ControlSnapshotPage::timing(int chipVersion) const
{
    RowTiming timing;
    timing.cameraType = cameraType;
    timing.chipVersion = chipVersion;
    timing.slot3 = library.sensorSlot(index, 3);
    timing.slot16 = library.sensorSlot(index, 16);
    timing.slot19 = library.sensorSlot(index, 19);
    timing.rowMicroseconds = library.rowMicroseconds(index, chipVersion);
    return timing;
}

int ControlSnapshotPage::ownChipVersion() const
{
    return library.chipVersion(index);
}

YR_Range ControlSnapshotPage::globalGainRange() const
{
    // Maximum first: type 1 allows 1..4, types 9 and 11 allow 1..5, and the rest share the general
    // gain range.
    if (cameraType == 1)
        return {4, 1};
    if (isOneOf(cameraType, {9, 11}))
        return {5, 1};
    YR_Range range{0, 0};
    library.YR_GetGainRange(&range, index);
    return range;
}

}  // namespace yrgige::pages

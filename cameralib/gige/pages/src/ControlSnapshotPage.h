#pragma once

// The "Control & Snapshot" page of one device index: image, black level, gain, exposure,
// snapshot and trigger settings, each acting through the library's exported operations.

#include <array>
#include <optional>

#include <yrgige/PagesInterface.h>

#include "Dialog.h"
#include "ExposureRows.h"

namespace yrgige::pages {

class ControlSnapshotPage : public DialogHandler {
public:
    // The camera type is taken now and kept for the life of the page.
    ControlSnapshotPage(DialogControls& dialog, const LibraryAccess& library, int index);

    void initialise() override;
    void clicked(int id) override;
    void selectionChanged(int id) override;
    void editChanged(int id) override;
    void sliderMoved(int id) override;
    void spinMoved(int id) override;

private:
    void toggleGamma();
    void initGamma();
    void softwareTrigger();
    void onTriggerModeSelected();
    void onIoOutputSelected();
    void onIoInputSelected();
    void applyTriggerFrequency();
    void applyDebounceTime();
    void runWhiteBalance();
    void initControls();
    void onResolutionSelected();
    void initResolutionList();
    void initColour();
    void toggleColour();
    void initExposure();
    void onExposureTimeEdited();
    void onSliderMoved(int id);
    void initBlackLevel();
    void onBlackLevelDisable();
    void onBlackLevelManual();
    void onBlackLevelAuto();
    void onBlackLevelEdited();
    void initGains();
    void onGlobalGainEdited();
    void onChannelGainEdited();
    void onMirrorSelected();
    void initMirrorList();
    void initSnapshot();
    void initBrightnessContrast();
    void onBrightnessEdited();
    void onContrastEdited();
    void onSpinMoved(int id);
    void applyLanguage();

    void toggleLanguage();
    void saveParameters();
    void applyTriggerSettings();
    void applyFactor(int edit, int spin, decltype(&::YR_SetBrightnessFactor) set);
    RowTiming timing(int chipVersion) const;
    int ownChipVersion() const;
    YR_Range globalGainRange() const;

    DialogControls& dialog;
    const LibraryAccess& library;
    const int index;
    const int cameraType;
    // While the page fills the controls with the library's state, or writes into edits the
    // values a handler is applying itself, the edits' handlers do not apply them again.
    int quiet = 0;
    class Quietly;

    // The values the handlers last acted on (or that the page showed when it opened), so
    // that an unchanged value, the handlers' own write-backs among them, is ignored.
    struct LastValues {
        std::optional<int> frameSize, exposureTime, blackLevel, globalGain, mirror, ioInput, ioOutput;
        std::array<std::optional<int>, 5> channelGains;  // the edits read as global, G1, G2, R, B
    } last;
};

}  // namespace yrgige::pages

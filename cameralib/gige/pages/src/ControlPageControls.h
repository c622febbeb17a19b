#pragma once

// The controls of the "Control & Snapshot" page and the type rules its handlers share.

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include <yrgige/YRGigE_WP.h>

namespace yrgige::pages::controlpage {

// Control ids of the page.
enum Control : int {
    kExit = 2,
    kFlash = 1000,
    kBlackLevelEdit = 1002,
    kFrameSize = 1008,
    kMirror = 1009,
    kBlackLevelAuto = 1010,
    kBlackLevelManual = 1011,
    kBlackLevelDisable = 1012,
    kBlackLevelSlider = 1013,
    kGlobalGainEdit = 1014,
    kGlobalGainSlider = 1016,
    kRowsEdit = 1017,
    kRowsSlider = 1018,
    kDebounce = 1020,
    kSaveParameters = 1021,
    kExposureTime = 1022,
    kTriggerFrequency = 1024,
    kTriggerMode = 1026,
    kImageCount = 1028,
    kGreenGainEdit = 1031,
    kGreenGainSlider = 1033,
    kColour = 1034,
    kSoftwareTrigger = 1037,
    kRedGainEdit = 1042,
    kRedGainSlider = 1044,
    kIoInput = 1045,
    kBlueGainEdit = 1046,
    kIoOutput = 1047,
    kBlueGainSlider = 1048,
    kLanguage = 1049,
    kGamma = 1050,
    kSetTrigger = 1072,
    kBrightnessEdit = 1108,
    kBrightnessSpin = 1109,
    kContrastEdit = 1110,
    kContrastSpin = 1111,
    kWhiteBalance = 1114,
};

struct FrameSize {
    const char* text;
    int width, height;
};
inline constexpr FrameSize kFrameSizes[] = {
    {"3664x2748", 3664, 2748}, {"2592x1944", 2592, 1944}, {"2048x1536", 2048, 1536}, {"1600x1200", 1600, 1200},
    {"1280X1024", 1280, 1024}, {"1280X960", 1280, 960},   {"1024X768", 1024, 768},   {"800x600", 800, 600},
    {"752x480", 752, 480},     {"640X480", 640, 480},
};
inline constexpr int kFrameSizeCount = int(std::size(kFrameSizes));

// The edits the gain handlers read, as global, G1, G2, R, B (G2 shows in the G1 edit).
inline constexpr int kGainEdits[5] = {kGlobalGainEdit, kGreenGainEdit, kGreenGainEdit, kRedGainEdit, kBlueGainEdit};

// Where a slider's position goes.
struct SliderEdit {
    int slider, edit;
};
inline constexpr SliderEdit kSliderEdits[] = {
    {kGlobalGainSlider, kGlobalGainEdit}, {kGreenGainSlider, kGreenGainEdit}, {kRedGainSlider, kRedGainEdit},
    {kBlueGainSlider, kBlueGainEdit},     {kBlackLevelSlider, kBlackLevelEdit},
};

inline constexpr int kSpinMaximum = 4194304;
inline constexpr int kFactorSteps = 32;  // brightness and contrast edits: 0..64 for factors -1..1

inline bool isOneOf(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Types that keep their own global gain beside the four colour gains.
inline bool hasSeparateGlobalGain(int type)
{
    return isOneOf(type, {1, 9, 11});
}

// Types with the flash exposure of trigger mode "Snap 3".
inline bool hasFlashMode(int type)
{
    return isOneOf(type, {7, 8, 14});
}

inline int limitedMaximumFirst(int value, const YR_Range& range)
{
    return std::max(std::min(value, range.maximum), range.minimum);
}

}  // namespace yrgige::pages::controlpage

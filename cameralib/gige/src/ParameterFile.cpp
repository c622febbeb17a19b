// The parameter file of each camera and the parameter initialisation that applies it.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <string>

#include <platform/PrivateProfile.h>
#include <platform/StateRoot.h>

#include <yrgige/YRGigE_WP.h>

#include "CameraTypes.h"
#include "Capture.h"
#include "Device.h"
#include "ExportCall.h"
#include "Requests.h"
#include "RowTime.h"
#include "SetupSequences.h"

using namespace yrgige;

namespace {

// Values are read into a buffer of this size, as the library has always read them.
constexpr size_t kValueChars = 20;

// Section names, shared by loading and saving. They and the key texts are the file format:
// changing one makes existing files fall back to the defaults for those values.
const char* const kResolution = "Resolution Info";
const char* const kColour = "Color Info";
const char* const kGamma = "Gamma Info";
const char* const kMirror = "Mirror Info";
const char* const kBlackLevel = "Black Level Info";
const char* const kGain = "Gain Info";
const char* const kSnap = "Snap Control Info";
const char* const kExposure = "Exposure Integration Row Info";
const char* const kBrightness = "Brightness Info";
const char* const kContrast = "Contrast Info";
const char* const kLanguage = "Language Info";

// The position in the array is the mirror mode, so the order matters: mirrorModeOf turns a text
// into its index and YR_SaveParaToIniFile writes the text at the index.
const char* const kMirrorTexts[4] = {"Normal", "V Mirror", "H Mirror", "V+H Mirror"};

// The folder of the parameter files when the caller names none: the library's own folder
// under the machine state, never the process's current directory, where anyone who can
// write there could plant a file that programs the camera.
std::string defaultDirectory()
{
    return platform::stateFolder("GigE");
}

// "KQ" + the model from its third character + the device index + ".ini". The model comes
// from the camera, so only letters, digits, '-' and '_' of it reach the file name.
std::string parameterFileName(const Device& device)
{
    // For example, model "AB12.5" at index 2 gives "KQ12_52.ini". A model of two characters or
    // fewer leaves just the index, as in "KQ2.ini". The index keeps two cameras of one model
    // apart.
    std::string name = "KQ";
    for (size_t i = 2; i < device.model.size(); ++i) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the
        // unsigned cast.
        const unsigned char c = static_cast<unsigned char>(device.model[i]);
        name += std::isalnum(c) != 0 || c == '-' || c == '_' ? char(c) : '_';
    }
    const std::string directory = device.parameterDirectory.empty() ? defaultDirectory() : device.parameterDirectory;
    return directory + "/" + name + std::to_string(device.index) + ".ini";
}

// Holds only the path. Values are not cached: every read and write goes to the profile functions
// with that path, so a rewritten key is what a later read asks for.
class ParameterFile {
public:
    explicit ParameterFile(std::string path) : fileName(std::move(path)) {}

    std::string text(const char* section, const char* key, const char* fallback) const
    {
        // At most 19 characters and the terminator. A new text that is compared after reading has
        // to fit in that.
        char buffer[kValueChars] = {};
        platform::getPrivateProfileString(section, key, fallback, buffer, sizeof buffer, fileName);
        return buffer;
    }

    int number(const char* section, const char* key, int fallback) const
    {
        return platform::getPrivateProfileInt(section, key, fallback, fileName);
    }

    void write(const char* section, const char* key, const std::string& value) const
    {
        platform::writePrivateProfileString(section, key, value.c_str(), fileName);
    }

    void write(const char* section, const char* key, int value) const { write(section, key, std::to_string(value)); }

    // A value that had to be limited replaces the key (deleted first, then written).
    void rewrite(const char* section, const char* key, int value) const
    {
        platform::writePrivateProfileString(section, key, nullptr, fileName);
        write(section, key, value);
    }

    // Keeps `value` within [minimum, maximum] (the maximum taken first) and rewrites the key
    // when it changed.
    int limited(const char* section, const char* key, int value, int minimum, int maximum) const
    {
        // With 300 in [1, 255] this gives 255 and the key is rewritten. With an empty range such
        // as [10, 5] the minimum wins: 7 becomes 5, then 10.
        const int kept = std::max(std::min(value, maximum), minimum);
        if (kept != value)
            rewrite(section, key, kept);
        return kept;
    }

private:
    std::string fileName;
};

// The register numbers and first values of the sensor register table by type.
void fillRegisterTable(Device& device)
{
    // Slots are addressed by fixed position, whatever the type. Some cases set register numbers,
    // some values, some both; what a case does not set keeps its earlier content.
    // rowsFromExposureTime later divides by slots 3, 16 and 19, so this has to run before the
    // exposure is applied.
    auto& slots = device.slots;
    switch (device.cameraType) {
    case 4: case 5: case 7: case 8: {
        // One register number per slot, in slot order. The values are left alone for these types.
        static const uint8_t kRegisters[kSensorSlots] = {0x20, 0x02, 0x01, 0x04, 0x03, 0x62, 0x60, 0x61,
                                                         0x63, 0x64, 0x35, 0x2B, 0x2E, 0x2D, 0x2C, 0x09,
                                                         0x05, 0x06, 0x08, 0x0C, 0x22, 0x23, 0x1E};
        for (int k = 0; k < kSensorSlots; ++k)
            slots[size_t(k)].reg = kRegisters[k];
        break;
    }
    case 1: case 2: {
        static const struct {
            int slot;
            uint8_t reg;
            uint16_t value;
        } kTable[] = {{0, 0x0D, 0x300}, {1, 0x01, 1},     {2, 0x02, 4},     {3, 0x04, 0x2EF},
                      {4, 0x03, 0x1DF}, {5, 0x47, 0x81},  {6, 0x48, 0x80},  {10, 0x35, 16},
                      {15, 0x0B, 0},    {16, 0x05, 0x5E}, {17, 0x06, 0},    {19, 0xD5, 0}};
        for (const auto& entry : kTable) {
            slots[size_t(entry.slot)].reg = entry.reg;
            // Slots 15 and 17 receive their register number but keep the value they already have;
            // the zeros in the table are not used for them.
            if (entry.slot != 15 && entry.slot != 17)
                slots[size_t(entry.slot)].value = entry.value;
        }
        break;
    }
    case 14: {
        static const int kSlots[] = {0, 3, 4, 5, 6, 15, 19};
        static const uint16_t kValues[] = {0x41, 0xE50, 0xABC, 0x10DC, 0x28, 16, 0x1E10};
        // The two arrays are paired by position, so an entry added to one needs its partner in the
        // other: slot 19 gets 0x1E10, the last value.
        for (size_t i = 0; i < std::size(kSlots); ++i)
            slots[size_t(kSlots[i])].value = kValues[i];
        break;
    }
    case 15: case 16:
        slots[19].value = 0x10DC;
        break;
    default:
        break;
    }
}

// The comparison is exact, including case and spaces. Text that matches none of the four gives -1,
// which the caller passes on to YR_SetImageMirror.
int mirrorModeOf(const std::string& text)
{
    for (int mode = 0; mode < 4; ++mode)
        if (text == kMirrorTexts[mode])
            return mode;
    return -1;
}

// Converts an exposure time to sensor rows with the formula of the camera type. `fileRows` comes
// back unchanged for types without a formula, or when the row time or divisor is not positive,
// which also keeps the divisions from dividing by zero.
int rowsFromExposureTime(Device& device, int t, int fileRows)
{
    // Widened to 64 bits because the products below outgrow an int: time * 1000 already does so
    // above about 2.1 million.
    const int64_t time = t;
    const auto slot = [&](int k) { return int64_t(device.slots[size_t(k)].value); };
    switch (device.cameraType) {
    case 1: case 2: {
        const int64_t divisor = slot(16) + slot(3);
        // The inner division drops the remainder before scaling up again. With the first values of
        // fillRegisterTable the divisor is 0x5E + 0x2EF = 845, so a time of 80000 gives 2160 *
        // 1000 / 845 = 2556 rows.
        return divisor > 0 ? static_cast<int>(((time * 27 / 1000) * 1000 - slot(19)) / divisor) : fileRows;
    }
    case 4: case 5: case 7: case 8: {
        const double d = rowTimeMicroseconds(device.chipVersion, device.slots);
        // The time is cut to whole thousands, then d - 1 is added to round up. At a row time of
        // 30, 80999 becomes 80000, and 80029 / 30 gives 2667 rows where plain division would give
        // 2666.
        return d > 0 ? static_cast<int>(((time / 1000) * 1000 + d - 1) / d) : fileRows;
    }
    case 9: case 10:
        return t / 10;
    case 14:
        // With slot 19 at 0x1E10 (7696), a time of 80000 gives 12798990 / 7696 = 1663 rows.
        return slot(19) > 0 ? static_cast<int>((time * 160 - 1010) / slot(19)) : fileRows;
    case 15: case 16:
        // Needs no slot: a time of 80000 gives 8000000 / 1650 = 4848 rows.
        return static_cast<int>((time * 1000 / 10) / 1650);
    default:
        return fileRows;
    }
}

// Maps the file's integer scale to a factor around zero: 32 gives 0.0, 48 gives 0.5 and 64 gives
// 1.0. Values outside the range give 0.0. The lower bound is exclusive, so the 0 read for a
// missing key, which works out at -1.0, also means no change.
float factorOf(int value)
{
    const float factor = static_cast<float>(value - 32) / 32.0F;
    return factor > -1.0F && factor <= 1.0F ? factor : 0.0F;
}

void applyWindow(const ParameterFile& file, Device& device)
{
    int x = file.number(kResolution, "Start_X", 0);
    int y = file.number(kResolution, "Start_Y", 0);
    int width = file.number(kResolution, "Width", 0);
    int height = file.number(kResolution, "Height", 0);
    // A missing key reads as 0, so a file without a window selects the largest one. The offsets
    // are cleared with it, since a full-size window leaves no room for them.
    if (width == 0 || height == 0) {
        x = y = 0;
        YR_GetMaxResolution(&width, &height, device.index);
    }
    // The window is first set as a region of interest; YR_SetResolution is tried with the same
    // numbers when that is refused.
    if (YR_SetROI(x, y, width, height, device.index) != YR_SUCCESS)
        YR_SetResolution(x, y, width, height, device.index);
}

void applyBlackLevel(const ParameterFile& file, Device& device)
{
    YR_BlackLevelInfo info{};
    // Unknown text counts as automatic here, while the next line enables only on the exact word
    // "Enable".
    info.autoLevel = file.text(kBlackLevel, "Auto", "Auto") != "Manual";
    info.enable = file.text(kBlackLevel, "Enable", "Enable") == "Enable";
    info.maximum = file.number(kBlackLevel, "Range Max", 255);
    info.minimum = file.number(kBlackLevel, "Range Min", -255);
    // A limit of -1 in the file stands for "ask the camera", and one such limit replaces both, so
    // the pair comes from a single source.
    if (info.maximum == -1 || info.minimum == -1) {
        YR_Range range{};
        YR_GetBlackLevelRange(&range, device.index);
        info.maximum = range.maximum;
        info.minimum = range.minimum;
    }
    // Element 0 carries the mode and is not limited; the four channel values follow at 1 to 4 in
    // the order of the keys. YR_SaveParaToIniFile uses the same layout.
    info.value[0] = file.number(kBlackLevel, "MODE", 0);
    const char* const keys[4] = {"G1 Value", "G2 Value", "R Value", "B Value"};
    for (int i = 0; i < 4; ++i)
        info.value[i + 1] =
            file.limited(kBlackLevel, keys[i], file.number(kBlackLevel, keys[i], 0), info.minimum, info.maximum);
    YR_SetBlackLevelInfo(info, device.index);
}

// Returns the settings it applied because applyExposure falls back on their auto and enable flags.
YR_GainInfo applyGain(const ParameterFile& file, Device& device)
{
    YR_GainInfo info{};
    info.autoGain = file.text(kGain, "Auto", "Auto") != "Manual";
    info.enable = file.text(kGain, "Enable", "Enable") != "Disable";
    YR_Range current{};
    YR_GetGainRange(&current, device.index);
    info.maximum = file.number(kGain, "Range Max", current.maximum);
    info.minimum = file.number(kGain, "Range Min", current.minimum);
    const char* const keys[5] = {"Global Gain", "G1 Gain", "G2 Gain", "R Gain", "B Gain"};
    bool anyZero = false;
    for (int i = 0; i < 5; ++i) {
        info.gain[i] = file.number(kGain, keys[i], 0);
        anyZero = anyZero || info.gain[i] == 0;
    }
    const CameraTypeInfo* type = cameraTypeInfo(device.cameraType);
    // One missing or zero gain replaces all five: 30, 20, 0, 20, 20 becomes the complete default
    // set of the type, not a mixture. Types whose first default is 0 have no such set and keep the
    // file's values.
    if (anyZero && type != nullptr && type->defaultGains[0] != 0)
        std::copy(type->defaultGains, type->defaultGains + 5, info.gain);
    YR_SetGainRange(info.maximum, info.minimum, device.index);
    // Gains are kept within the range the camera holds now: a range read from the file can
    // lie beyond the type's limits, or be empty before the first one was set.
    YR_Range held{};
    YR_GetGainRange(&held, device.index);
    // Defaults pass through the limits too, but a key is rewritten only when its value was changed
    // by them.
    for (int i = 0; i < 5; ++i)
        info.gain[i] = file.limited(kGain, keys[i], info.gain[i], held.minimum, held.maximum);
    YR_SetGainInfo(info, device.index);
    return info;
}

// Returns the exposure time after limiting, so that applyExposure computes the rows from the time
// that was really set and not from the one in the file.
int applySnapshot(const ParameterFile& file, Device& device)
{
    YR_SnapInfo info{};
    info.mode = 1;
    info.trigger = file.number(kSnap, "Snap State", 0);
    info.debounceTime = file.number(kSnap, "Debouncer Time", 20);
    YR_Range exposureRange{};
    YR_GetSnapExpTimeRange(&exposureRange, device.index);
    info.exposureTime = file.limited(kSnap, "Exposure Time", file.number(kSnap, "Exposure Time", 80000),
                                     exposureRange.minimum, exposureRange.maximum);
    // If the maximum for this type and width came out below 1, limited() would still give 1,
    // because the minimum wins.
    const int frequencyMaximum = triggerFrequencyMaximumForAnyWidth(device.cameraType, device.width);
    info.triggerFrequency =
        file.limited(kSnap, "Trig Freq.", file.number(kSnap, "Trig Freq.", 14), 1, frequencyMaximum);
    info.imageCount = std::max(file.number(kSnap, "Trig output Image Count", 1), 0);
    const int ioMode = file.number(kSnap, "IO In Mode", 0);
    // Out-of-range modes and levels fall back to 0 for the camera only. Unlike the limited values
    // above, they are not corrected in the file.
    info.ioMode = ioMode < 0 || ioMode > 4 ? 0 : ioMode;
    const int ioLevel = file.number(kSnap, "IO Out Mode", 0);
    info.ioLevel = ioLevel < 0 || ioLevel > 1 ? 0 : ioLevel;
    YR_SetExposureRange(file.number(kExposure, "Range Max", 10000), file.number(kExposure, "Range Min", 1),
                        device.index);
    YR_SetSnapInfo(info, device.index);
    return info.exposureTime;
}

void applyExposure(const ParameterFile& file, Device& device, int exposureTime, const YR_GainInfo& gain)
{
    YR_ExposureInfo info{};
    const std::string autoText = file.text(kExposure, "Auto", "Auto");
    // Three outcomes: the two known words decide by themselves, and any other text takes over the
    // flag of the gain settings. A missing key counts as "Auto".
    info.autoExposure = autoText == "Auto" ? 1 : autoText == "Manual" ? 0 : gain.autoGain;
    const std::string enableText = file.text(kExposure, "Enable", "Enable");
    info.enable = enableText == "Enable" ? 1 : enableText == "Disable" ? 0 : gain.enable;
    info.maximum = file.number(kExposure, "Range Max", 10000);
    info.minimum = file.number(kExposure, "Range Min", 1);
    YR_SetExposureRange(info.maximum, info.minimum, device.index);
    const int fileRows = file.number(kExposure, "Integration Rows", 100);
    // The exposure time takes precedence over the stored row count, which serves as the fallback.
    int rows = rowsFromExposureTime(device, exposureTime, fileRows);
    // Keeps the file in step with the result. For type 9 a time of 80000 gives 8000 rows and
    // replaces a stored 100; with a maximum of 5000 the next step then rewrites the key once more,
    // to 5000.
    if (rows != fileRows)
        file.rewrite(kExposure, "Integration Rows", rows);
    info.value = file.limited(kExposure, "Integration Rows", rows, info.minimum, info.maximum);
    YR_SetExposureInfo(info, device.index);
}

void initialiseParameters(Device& device, const char* directory)
{
    // Has to be set before the file name is built, which reads it. It also stays with the device,
    // so a later YR_SaveParaToIniFile writes to the same folder.
    device.parameterDirectory = directory != nullptr && *directory != '\0' ? directory : defaultDirectory();
    const ParameterFile file(parameterFileName(device));
    const int index = device.index;

    switch (device.cameraType) {
    case 9: case 10: case 14: case 15: case 16:
        sendSetupSequence(device);
        break;
    case 13:
        break;
    default:
        // Types 7 and 8 go through both steps, the table first and then the setup sequence. Type
        // 13 above does neither.
        readSensorRegisterTable(device);
        if (device.cameraType == 7 || device.cameraType == 8)
            sendSetupSequence(device);
        break;
    }
    // Comes after the steps above so that the fixed values stand, whatever those steps left in the
    // slots.
    fillRegisterTable(device);

    YR_SetImageMirror(mirrorModeOf(file.text(kMirror, "Mirror", "V+H Mirror")), index);
    applyWindow(file, device);

    const std::string colour = file.text(kColour, "Color", "Default");
    int channels = 0;
    YR_GetImageChannel(&channels, index);
    // Any text other than "Color" or "Gray", including the default for a missing key, follows the
    // camera: colour when it reports three channels.
    YR_SetImageColorStat(colour == "Color" ? 1 : colour == "Gray" ? 0 : channels == 3, index);
    YR_SetImageGammaStat(file.text(kGamma, "Gamma", "No Gamma") == "Gamma", index);

    applyBlackLevel(file, device);
    // The order of these three steps is fixed by their results: the exposure needs the gain flags
    // and the limited exposure time.
    const YR_GainInfo gain = applyGain(file, device);
    const int exposureTime = applySnapshot(file, device);
    applyExposure(file, device, exposureTime, gain);

    YR_SetBrightnessFactor(factorOf(file.number(kBrightness, "Brightness Factor", 0)), index);
    YR_SetContrastFactor(factorOf(file.number(kContrast, "Contrast Factor", 0)), index);
    device.language = file.text(kLanguage, "Language", "English") == "Chinese" ? 1 : 0;
}

// The inverse of factorOf, used when saving: 0.5 becomes 48 and 0.0 becomes 32, which load back as
// the same factors.
int factorValue(float factor)
{
    return static_cast<int>((factor + 1.0F) * 32.0F);
}

}  // namespace

YRGIGE_API YR_STATUS YR_IniCamFromIniFile(int index, const char* iniDir)
{
    return exportCall("YR_IniCamFromIniFile", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_IniCamFromIniFile", index, YR_ERR_PARAM, YR_ERR_FAILED);
        initialiseParameters(device, iniDir);
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SaveParaToIniFile(int index)
{
    return exportCall("YR_SaveParaToIniFile", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        // Uses the folder remembered in the device, or the default one if parameters were never
        // initialised from a named folder.
        const ParameterFile file(parameterFileName(device));

        // Starting from zero matters if the call leaves them unset: a width of 0 in the file makes
        // applyWindow choose the largest window.
        int x = 0, y = 0, width = 0, height = 0;
        YR_GetROI(&x, &y, &width, &height, index);
        file.write(kResolution, "Start_X", x);
        file.write(kResolution, "Start_Y", y);
        file.write(kResolution, "Width", width);
        file.write(kResolution, "Height", height);

        int on = 0;
        YR_GetImageColorStat(&on, index);
        file.write(kColour, "Color", on != 0 ? "Color" : "Gray");
        // Cleared again so that the colour state cannot pass for the gamma state if the next call
        // leaves it unset.
        on = 0;
        YR_GetImageGammaStat(&on, index);
        file.write(kGamma, "Gamma", on != 0 ? "Gamma" : "No Gamma");
        const int mirror = device.mirrorMode;
        // Guards the array index. With a mode outside 0 to 3 the key keeps its earlier text.
        if (mirror >= 0 && mirror <= 3)
            file.write(kMirror, "Mirror", kMirrorTexts[mirror]);

        YR_BlackLevelInfo blackLevel{};
        YR_GetBlackLevelInfo(&blackLevel, index);
        file.write(kBlackLevel, "Auto", blackLevel.autoLevel == 1 ? "Auto" : "Manual");
        file.write(kBlackLevel, "Enable", blackLevel.enable == 1 ? "Enable" : "Disable");
        file.write(kBlackLevel, "Range Max", blackLevel.maximum);
        file.write(kBlackLevel, "Range Min", blackLevel.minimum);
        file.write(kBlackLevel, "MODE", blackLevel.value[0]);
        const char* const levelKeys[4] = {"G1 Value", "G2 Value", "R Value", "B Value"};
        for (int i = 0; i < 4; ++i)
            file.write(kBlackLevel, levelKeys[i], blackLevel.value[i + 1]);

        YR_GainInfo gain{};
        YR_GetGainInfo(&gain, index);
        file.write(kGain, "Auto", gain.autoGain == 1 ? "Auto" : "Manual");
        file.write(kGain, "Enable", gain.enable == 1 ? "Enable" : "Disable");
        file.write(kGain, "Range Max", gain.maximum);
        file.write(kGain, "Range Min", gain.minimum);
        const char* const gainKeys[5] = {"Global Gain", "G1 Gain", "G2 Gain", "R Gain", "B Gain"};
        for (int i = 0; i < 5; ++i)
            file.write(kGain, gainKeys[i], gain.gain[i]);

        YR_ExposureInfo exposure{};
        YR_GetExposureInfo(&exposure, index);
        file.write(kExposure, "Auto", exposure.autoExposure == 1 ? "Auto" : "Manual");
        file.write(kExposure, "Enable", exposure.enable == 1 ? "Enable" : "Disable");
        file.write(kExposure, "Range Max", exposure.maximum);
        file.write(kExposure, "Range Min", exposure.minimum);
        // When loaded again, this count is used only where rowsFromExposureTime has no formula or
        // cannot apply it; otherwise the exposure time written further down decides.
        file.write(kExposure, "Integration Rows", exposure.value);

        YR_SnapInfo snap{};
        YR_GetSnapInfo(&snap, index);
        // Mode 1 is stored with a state of 0 whatever trigger is set, mode 0 with its trigger. Any
        // other mode leaves both keys as they were. Loading reads only "Snap State" and starts in
        // mode 1.
        if (snap.mode == 1 || snap.mode == 0) {
            file.write(kSnap, "PrevSnap State", snap.mode == 1 ? "Preview" : "Snapshot");
            file.write(kSnap, "Snap State", snap.mode == 1 ? 0 : snap.trigger);
        }
        file.write(kSnap, "Debouncer Time", snap.debounceTime);
        file.write(kSnap, "Exposure Time", snap.exposureTime);
        file.write(kSnap, "Trig Freq.", snap.triggerFrequency);
        file.write(kSnap, "Trig output Image Count", snap.imageCount);
        file.write(kSnap, "IO In Mode", snap.ioMode);
        file.write(kSnap, "IO Out Mode", snap.ioLevel);

        file.write(kBrightness, "Brightness Factor", factorValue(device.brightness));
        file.write(kContrast, "Contrast Factor", factorValue(device.contrast));
        file.write(kLanguage, "Language", device.language == 1 ? "Chinese" : "English");
        return YR_SUCCESS;
    });
}

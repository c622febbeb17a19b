/*
 * Holds what differs between camera models, looked up by the numeric type the library reports. The
 * tables and switches give a model's display word, its frame sizes with their binning, its longest
 * exposure and its snapshot depth. Sizes are found by a key that the panel's combo boxes and the
 * profile also use, so a key must keep its meaning. A type not listed falls to a default: an empty
 * word, no sizes, or the plain limit. The functions keep no state between calls.
 */
#include "CooledModels.h"

#include <initializer_list>
#include <utility>

namespace CameraDevice {

namespace {

// Pairs a camera type with the word used to build its display name.
struct ModelWord {
    int type;
    const char* word;
};

// Searched from the start by modelWord. A type may be missing here and still appear in the tables
// below, as 0x20105 does in binsBySize.
constexpr ModelWord kModelWords[] = {
    {0x10110, "Kelo-A1"}, {0x10111, "Kelo-A1m"}, {0x10300, "Kelo-A2"}, {0x10500, "Kelo-A3"},
    {0x20100, "Kelo-B1"}, {0x20400, "Kelo-B2"},  {0x20611, "Kelo-B3"}, {0x30100, "Kelo-C1"},
    {0x30600, "Sarn-1C"}, {0x30601, "Sarn-1M"},  {0x31200, "Sarn-2C"}, {0x32000, "Sarn-3C"},
    {0x40500, "Kelo-C2"}, {0x40501, "Kelo-C2m"}, {0x80500, "Gira-1"},  {0x80501, "Gira-1m"},
    {0x81400, "Gira-2"},
};

// The types whose 16-bit snapshots come as 8-bit frames: every type without 16-bit snapshots
// (isSupport16Bits), whose frames are taken at 8 bits, and the types listed after them.
struct EightBitType {
    int type;
    DeepSnapshotFrames frames;
};

constexpr DeepSnapshotFrames kColour = DeepSnapshotFrames::EightBitColour;
constexpr DeepSnapshotFrames kGrey = DeepSnapshotFrames::EightBitGrey;

// The first group repeats the types that isSupport16Bits refuses, apart from -1, so a type added
// there needs a row here too.
constexpr EightBitType kEightBitTypes[] = {
    // Without 16-bit snapshots.
    {0x30100, kColour}, {0x40100, kColour}, {0x40101, kGrey}, {0x40110, kGrey}, {0x40300, kColour},
    {0x40500, kColour}, {0x40501, kGrey}, {0x80500, kColour}, {0x80501, kGrey}, {0x81400, kColour},
    // 8-bit frames at 16 bits.
    {0x30600, kColour}, {0x31200, kColour}, {0x32000, kColour}, {0xA0500, kColour}, {0xA0600, kColour},
    {0xB1600, kColour}, {0xB1604, kColour}, {0x60100, kGrey}, {0x60500, kGrey},
};

using Sizes = std::initializer_list<std::pair<int, QSize>>;

// Adds to the map without clearing it; a key already present takes the new size.
void insert(QMap<int, QSize>& out, Sizes sizes)
{
    for (const auto& [key, size] : sizes) out.insert(key, size);
}

// Shared by several models. An initializer_list does not own its elements, but those of a constant
// at namespace scope live as long as the program.
constexpr Sizes kThreeSizes2560 = {{0, {2560, 1920}}, {1, {1280, 960}}, {2, {640, 480}}};

// Tells for which types keys 1 and 2 mean binning by 2 and by 4.
bool binsBySize(int type)
{
    switch (type) {
    case 0x40500: case 0x40501: case 0x20100: case 0x20105: case 0x20300: case 0x20400:
    case 0x20611: case 0x80501: case 0x80500:
        return true;
    default:
        return false;
    }
}

// Looks a key up in the preview or snapshot table and works out the size and binning to program.
// For an unknown type or key it sets the size to 0 and leaves binX and binY untouched, so callers
// give them a value beforehand.
void resolutionOf(int type, int key, int& width, int& height, int& binX, int& binY, bool snap)
{
    QMap<int, QSize> table;
    snap ? snapResolutionList(type, table) : previewResolutionList(type, table);
    if (!table.contains(key)) {
        width = height = 0;
        return;
    }
    width = table[key].width();
    height = table[key].height();
    binX = binY = 1;
    // The full size of these types is read at the half size.
    if (key == 0 && (type == 0x30100 || (!snap && type == 0x10500))) {
        // Type 0x10500 with key 0 gives 1280 x 960 in preview but 2560 x 1920 for a snapshot. Such
        // a type needs an entry 1, because operator[] on a missing key would insert an invalid
        // size.
        width = table[1].width();
        height = table[1].height();
    }
    // Type 0x20611 with key 2 gives 687 x 550 and 4 x 4 binning. Models with readout modes use
    // keys from 10 upwards and stay at 1 x 1.
    if (binsBySize(type) && (key == 1 || key == 2)) binX = binY = key == 1 ? 2 : 4;
}

}  // namespace

// An empty result tells scanDevice to build the name from the type number instead.
QString modelWord(int type)
{
    for (const ModelWord& entry : kModelWords)
        if (entry.type == type) return entry.word;
    return QString();
}

// The keys are stored in the profile as its Resolution, whose accepted range ends at 21, the
// highest key here.
void previewResolutionList(int type, QMap<int, QSize>& out)
{
    switch (type) {
    case 0x10110: case 0x10111: insert(out, {{0, {1360, 1024}}, {1, {640, 480}}}); break;
    case 0x10300: insert(out, {{0, {2048, 1536}}, {1, {1024, 768}}, {2, {640, 480}}}); break;
    case 0x10500: case 0x40500: case 0x40501: case 0x80500: case 0x80501: insert(out, kThreeSizes2560); break;
    case 0x20100: insert(out, {{0, {1360, 1024}}, {1, {680, 512}}, {2, {340, 256}}}); break;
    case 0x20400: insert(out, {{0, {2048, 2048}}, {1, {1024, 1024}}, {2, {512, 512}}}); break;
    case 0x20611: insert(out, {{0, {2750, 2200}}, {1, {1375, 1100}}, {2, {687, 550}}}); break;
    case 0x30100: insert(out, {{0, {1920, 1536}}, {1, {1280, 1024}}, {2, {640, 480}}}); break;
    case 0x30600: case 0x30601: insert(out, {{10, {3072, 2048}}, {20, {1536, 1024}}}); break;
    case 0x31200: insert(out, {{10, {4000, 3000}}, {21, {1332, 1000}}}); break;
    case 0x32000: insert(out, {{10, {5472, 3648}}, {20, {2736, 1824}}}); break;
    case 0x81400: insert(out, {{0, {4352, 3280}}}); break;
    default: break;
    }
}

// Models with readout modes take snapshots at full size only; the others share their preview
// sizes.
void snapResolutionList(int type, QMap<int, QSize>& out)
{
    switch (type) {
    case 0x30600: case 0x30601: insert(out, {{10, {3072, 2048}}}); break;
    case 0x31200: insert(out, {{10, {4000, 3000}}}); break;
    case 0x32000: insert(out, {{10, {5472, 3648}}}); break;
    default: previewResolutionList(type, out);
    }
}

// Gives the listed size, without the replacement that resolutionOf makes for key 0: type 0x10500
// gives 2560 x 1920 here. Unknown types and keys give 0 x 0.
void getResolution(int type, int key, int& width, int& height)
{
    QMap<int, QSize> table;
    previewResolutionList(type, table);
    width = table.contains(key) ? table[key].width() : 0;
    height = table.contains(key) ? table[key].height() : 0;
}

void getPreviewResolution(int type, int key, int& width, int& height, int& binX, int& binY)
{
    resolutionOf(type, key, width, height, binX, binY, false);
}

void getSnapResolution(int type, int key, int& width, int& height, int& binX, int& binY)
{
    resolutionOf(type, key, width, height, binX, binY, true);
}

bool usesReadoutModes(int type)
{
    return type == 0x30600 || type == 0x30601 || type == 0x31200 || type == 0x32000;
}

// Without long exposure every model has the same limit. The largest value, 600000, is also the
// upper bound of ExposureTime in the profile.
double getMaxExposureTime(int type, bool longExposure)
{
    if (!longExposure) return 3000;
    switch (type) {
    case 0x10110: case 0x10111: case 0x20100: case 0x20400: case 0x20611: return 600000;
    case 0x10300: case 0x10500: return 60000;
    default: return 3000;
    }
}

// The type -1 is what currentCameraType returns when there is no camera, so that case counts as
// unsupported.
bool isSupport16Bits(int type)
{
    switch (type) {
    case 0x30100: case 0x40100: case 0x40101: case 0x40110: case 0x40300: case 0x40500: case 0x40501:
    case 0x80500: case 0x80501: case 0x81400: case -1:
        return false;
    default:
        return true;
    }
}

DeepSnapshotFrames deepSnapshotFrames(int type)
{
    for (const EightBitType& entry : kEightBitTypes)
        if (entry.type == type) return entry.frames;
    return DeepSnapshotFrames::SixteenBit;
}

// Both tests are needed. Type 0x30600 supports 16-bit snapshots but delivers 8-bit colour frames,
// so it gives false; type -1 has no row in the frame table and is refused by the first test.
bool givesSixteenBitFiles(int type)
{
    return isSupport16Bits(type) && deepSnapshotFrames(type) == DeepSnapshotFrames::SixteenBit;
}

bool isDisplayReadoutSpeed(int type)
{
    switch (type) {
    case 0x40100: case 0x40101: case 0x40110: case 0x40300: case 0x40500: case 0x40501: return true;
    default: return false;
    }
}

}  // namespace CameraDevice

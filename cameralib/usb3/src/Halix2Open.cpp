// New-model device list, open, initialisation with the frame callback, close, parameter
// files of the open and the capability record built from the driver's records.

#include <cstring>

#include <platform/Module.h>
#include <platform/Registry.h>

#include "ConfigText.h"
#include "Halix2Internal.h"
#include "Library.h"
#include "LibraryPaths.h"

namespace vantri {

// Carries a camera from discovery to close. CameraInitEx creates the entry, opens the driver,
// builds the capability record and loads the parameter files; CameraInit calls it, then adds the
// callback, the preview display and the grab side. The context owned by the entry is the state
// they share, and the capability's tables point into the vectors and the exposure entry kept
// there. Close runs the other way: streaming stops, a recording is finished, the driver is closed
// and the context is freed last.
void registerFrameCallbacks(CameraEntry& entry);

namespace {

// Bounds both the WorkPath value read from the registry and the buffer sent to the driver, where
// it leaves 259 characters and the terminator.
constexpr size_t kPathBytes = 260;
// Longest name CameraInitEx accepts: 64 characters pass, 65 give -4.
constexpr size_t kNameLimit = 64;
constexpr const char* kExposureEntryText = "Exposure(unit:100ns) & Gain";
// Data format codes of the sensor's 8-bit, 10-bit and 12-bit data by the media record's
// pattern (1 RG, 2 GR, 3 GB, 4 BG, else mono).
constexpr int kRaw8ByPattern[5] = {3, 12, 11, 13, 14};
// Indexed like the 8-bit table, and the codes do not rise with the index: pattern 1 gives 16,
// pattern 2 gives 15.
constexpr int kRaw10ByPattern[5] = {5, 16, 15, 17, 18};
constexpr int kRaw12ByPattern[5] = {7, 20, 19, 21, 22};
constexpr const char* kBayerNames[5] = {"MONO", "BAYER_RG", "BAYER_GR", "BAYER_GB", "BAYER_BG"};

// Cuts text that does not fit, so the field always ends in a zero byte: "RAW10" in a field of 4
// becomes "RAW".
template <size_t N>
void setText(char (&field)[N], const std::string& text)
{
    // Clearing the whole field first supplies the terminator and removes the tail of a longer
    // earlier text, which matters where one request is filled again for each choice.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The length is bounded by the field, so a driver text that fills it without a terminator is read
// no further than its end.
template <size_t N>
std::string textOf(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// A name from the driver as one file-name component.
std::string fileComponent(std::string name)
{
    // A slash would make joinPath's result point into another folder; "a/b" becomes "a_b".
    for (char& c : name)
        if (c == '/')
            c = '_';
    // These two names hold no slash but stand for folders, so they need a test of their own.
    return name == ".." || name == "." ? "_" : name;
}

// Falls back to the program's folder when the key cannot be opened or the path ends up empty.
// Failures are only logged, so opening a camera does not depend on the registry entry.
std::string workPathOfMachine()
{
    platform::RegistryKey key;
    platform::RegistryResult result = key.open(platform::RegistryRoot::LocalMachine, kHalix2Key);
    std::string path;
    if (result != platform::RegistryResult::Ok)
        TQ_LOG(kLogApi, kLogWarn, "RegOpenKeyEx(SOFTWARE\\KORRIN\\HALIX2) failed, LastError:%d\r\n", static_cast<int>(result));
    else if ((result = key.readString("WorkPath", path, kPathBytes)) != platform::RegistryResult::Ok)
        TQ_LOG(kLogApi, kLogWarn, "RegQueryValueEx(WorkPath) failed, LastError:%d\r\n", static_cast<int>(result));
    // Drops one trailing slash; the length test keeps a path that is just "/" from becoming empty
    // and so being replaced by the program's folder.
    if (path.size() >= 2 && path.back() == '/')
        path.pop_back();
    return path.empty() ? platform::executableFolder() : path;
}

// Keeps the index inside the five-entry format and name tables: 3 stays 3, while 7 or -1 becomes
// 0, the mono entry.
int patternIndex(int pattern)
{
    return pattern >= 1 && pattern <= 4 ? pattern : 0;
}

// Table entries of one configuration text: the choices and the index of the current one.
struct Choices {
    std::vector<std::string> list;
    // Stays 0 when the list is empty or the current text matches none of the choices.
    int current = 0;
};

// The request is the caller's so that it can be used again after the call: resolutionTable sends
// the same record back with a new value. A failed read gives an empty list, which later becomes an
// empty table.
Choices choicesOf(TqcamDevice* device, const char* name, HalixConfigText& request)
{
    Choices choices;
    if (getConfigText(device, name, request) != 1)
        return choices;
    choices.list = configChoices(request);
    const std::string current = textOf(request.current);
    for (size_t i = 0; i < choices.list.size(); ++i)
        if (choices.list[i] == current)
            choices.current = static_cast<int>(i);
    return choices;
}

// The table only borrows the vector's storage, so the vector must outlive it and must not be
// resized or assigned afterwards. An empty vector gives a null pointer and count 0 whatever count
// was passed, which covers the caller that passes size minus one.
template <typename Entry>
void setTable(HalixTable<Entry>& table, std::vector<Entry>& entries, int count, int current)
{
    table.entries = entries.empty() ? nullptr : entries.data();
    table.count = entries.empty() ? 0 : count;
    table.current = current;
}

// Selects each choice of "ReadOut" or "QuickROI" in turn and keeps the size it gives.
std::vector<HalixResolution> resolutionTable(TqcamDevice* device, const char* name, bool quickRoi, int& current)
{
    HalixConfigText request;
    const Choices choices = choicesOf(device, name, request);
    current = choices.current;
    std::vector<HalixResolution> entries;
    // The loop changes the camera's real setting and leaves the last choice selected. It therefore
    // has to run before the parameter files are loaded, or it would replace the selection they
    // made.
    for (size_t i = 0; i < choices.list.size(); ++i) {
        HalixResolution entry{};
        entry.index = static_cast<int32_t>(i);
        setText(entry.description, choices.list[i]);
        setText(request.value, choices.list[i]);
        // A refused choice is logged but still gets an entry, so that an entry's position stays
        // equal to the driver's choice index.
        const int set = device->ops->setParam(device, tqcam::kConfigText, &request, nullptr);
        if (set != 1)
            TQ_LOG(kLogApi, kLogError, "Set TQCAM_PARAM_CONFIG_TEXT failed, name:%s, value:%s, err:%d\r\n", name,
                   choices.list[i].c_str(), set);
        SizeRecord size;
        device->ops->getParam(device, tqcam::kImageSize, size.bytes, nullptr);
        if (quickRoi) {
            entry.width = size.get<int32_t>(tqcam::imagesize::kWidth);
            entry.height = size.get<int32_t>(tqcam::imagesize::kHeight);
            entry.horizontalOffset = size.get<int32_t>(tqcam::imagesize::kOffsetX);
            entry.verticalOffset = size.get<int32_t>(tqcam::imagesize::kOffsetY);
            // The read-out mode that goes with this region is asked for after the region is set;
            // if it cannot be read, the entry keeps 0.
            int readOut = 0;
            if (currentConfigIndex(device, "ReadOut", &readOut) == 1)
                entry.readOutMode = readOut;
        } else {
            entry.readOutMode = size.get<int32_t>(tqcam::imagesize::kFullWidth);
            entry.width = size.get<int32_t>(tqcam::imagesize::kFullHeight);
        }
        entries.push_back(entry);
    }
    return entries;
}

// Unlike resolutionTable this only reads the list, so the camera's setting is left as it was.
std::vector<HalixChoice> choiceTable(TqcamDevice* device, const char* name, int& current)
{
    HalixConfigText request;
    const Choices choices = choicesOf(device, name, request);
    current = choices.current;
    std::vector<HalixChoice> entries;
    for (size_t i = 0; i < choices.list.size(); ++i) {
        HalixChoice entry{};
        entry.index = static_cast<int32_t>(i);
        setText(entry.text, choices.list[i]);
        entries.push_back(entry);
    }
    return entries;
}

// Joins the source's bit depth with the sensor's pattern. For "RAW10" and pattern 3 the text is
// "BAYER_GB" plus "10", and the format is kRaw10ByPattern[3], which is 17; a mono sensor gives
// "MONO10" and 5.
std::vector<HalixMediaType> mediaTable(TqcamDevice* device, int pattern, int& current)
{
    HalixConfigText request;
    const Choices choices = choicesOf(device, "Source", request);
    current = choices.current;
    std::vector<HalixMediaType> entries;
    const int p = patternIndex(pattern);
    for (size_t i = 0; i < choices.list.size(); ++i) {
        HalixMediaType entry{};
        entry.index = static_cast<int32_t>(i);
        const std::string& choice = choices.list[i];
        const int* formats = choice == "RAW8" ? kRaw8ByPattern : choice == "RAW10" ? kRaw10ByPattern
                           : choice == "RAW12" ? kRaw12ByPattern : nullptr;
        if (formats) {
            const std::string bits = choice.substr(3);
            setText(entry.text, std::string(kBayerNames[p]) + bits);
            entry.format = formats[p];
        } else {
            // An unknown source keeps its place with an empty text and no format, since dropping
            // it would shift the indexes of the choices after it.
            TQ_LOG(kLogApi, kLogError, "Source type %s cannot be recognized\r\n", choice.c_str());
        }
        entries.push_back(entry);
    }
    return entries;
}

// Code picks both the parameter and the buffer size at compile time, so the two cannot drift
// apart.
template <int Code>
RecordOf<Code> readRecord(TqcamDevice* device)
{
    RecordOf<Code> record;
    device->ops->getParam(device, Code, record.bytes, nullptr);
    return record;
}

// Also takes the gamma, contrast, sharpness and noise reduction records. That compiles because
// RecordOf depends on the size alone, so all five records must keep the same size and the same
// offsets for their limits.
void copyRange(int32_t (&range)[3], const RecordOf<tqcam::kSaturation>& record)
{
    range[0] = record.get<int32_t>(tqcam::setting::kMinimum);
    range[1] = record.get<int32_t>(tqcam::setting::kMaximum);
    range[2] = record.get<int32_t>(tqcam::setting::kDefault);
}

// The block is the offset of one colour's limits, so a single read of the record serves red, green
// and blue.
void copyGain(float (&range)[3], const RecordOf<tqcam::kDigitalGain>& record, size_t block)
{
    range[0] = record.get<float>(block + tqcam::digitalgain::kMinimum);
    range[1] = record.get<float>(block + tqcam::digitalgain::kMaximum);
    range[2] = record.get<float>(block + tqcam::digitalgain::kDefault);
}

// Fills the context's capability from the driver, which must already be open. It runs once per
// open, and the tables it sets stay valid only while the context's vectors are left alone.
void buildCapability(TqcamDevice* device, CameraContext& context)
{
    HalixCapability& c = context.capability;
    c = HalixCapability{};
    const auto media = readRecord<tqcam::kMediaInfo>(device);
    // Read before the tables below switch the size, so the open width and height are those the
    // camera had when it was opened.
    const auto size = readRecord<tqcam::kImageSize>(device);
    const int pattern = media.get<int32_t>(tqcam::media::kPattern);
    c.sensorFlag = media.get<int32_t>(tqcam::media::kSensorFlag) != 0 ? 1 : 0;
    c.modelFlag = 1;
    c.monochrome = pattern == 0 ? 1 : 0;
    // For pattern 2 this is kRaw8ByPattern[2], which is 11.
    c.rawFormat = kRaw8ByPattern[patternIndex(pattern)];
    c.flag16 = 1;
    c.maxHeight = media.get<int32_t>(tqcam::media::kMaxHeight);
    c.minHeight = size.get<int32_t>(tqcam::imagesize::kMinHeight);
    c.openHeight = size.get<int32_t>(tqcam::imagesize::kHeight);
    c.maxWidth = media.get<int32_t>(tqcam::media::kMaxWidth);
    c.minWidth = size.get<int32_t>(tqcam::imagesize::kMinWidth);
    c.openWidth = size.get<int32_t>(tqcam::imagesize::kWidth);
    c.flag44 = 1;
    const auto gains = readRecord<tqcam::kDigitalGain>(device);
    copyGain(c.redGain, gains, tqcam::digitalgain::kRed);
    copyGain(c.greenGain, gains, tqcam::digitalgain::kGreen);
    copyGain(c.blueGain, gains, tqcam::digitalgain::kBlue);
    copyRange(c.saturation, readRecord<tqcam::kSaturation>(device));
    copyRange(c.gamma, readRecord<tqcam::kGamma>(device));
    copyRange(c.contrast, readRecord<tqcam::kContrast>(device));
    copyRange(c.sharpness, readRecord<tqcam::kSharpness>(device));
    copyRange(c.noiseReduction, readRecord<tqcam::kNoiseReduction>(device));

    const auto analog = readRecord<tqcam::kAnalogGain>(device);
    const auto exposure = readRecord<tqcam::kExposure>(device);
    const auto autoExposure = readRecord<tqcam::kAutoExposure>(device);
    // Lives in the context and not on the stack because the capability keeps a pointer to it.
    HalixExposureEntry& entry = context.exposureEntry;
    entry = HalixExposureEntry{};
    setText(entry.text, kExposureEntryText);
    entry.aeTargetMinimum = autoExposure.get<int32_t>(tqcam::autoexposure::kEntry24);
    entry.aeTargetMaximum = autoExposure.get<int32_t>(tqcam::autoexposure::kEntry28);
    entry.aeTargetDefault = autoExposure.get<int32_t>(tqcam::autoexposure::kEntry36);
    entry.analogGainMinimum = analog.get<float>(tqcam::analoggain::kMinimum);
    entry.analogGainMaximum = analog.get<float>(tqcam::analoggain::kMaximum);
    entry.analogGainDefault = analog.get<float>(tqcam::analoggain::kDefault);
    // The factor 10 turns the driver's value into the 100 ns units the entry's text announces:
    // 10000 becomes 100000. The cast drops what is left below one unit, so 12.34 becomes 123.
    entry.exposureMinimum = static_cast<int64_t>(exposure.get<double>(tqcam::exposure::kMinimum) * 10);
    entry.exposureMaximum = static_cast<int64_t>(exposure.get<double>(tqcam::exposure::kMaximum) * 10);
    entry.exposureDefault = static_cast<int64_t>(exposure.get<double>(tqcam::exposure::kDefault) * 10);
    c.exposure = {&entry, 1, 0};

    // One variable serves all the tables: each table call overwrites it, so the matching setTable
    // has to come before the next table is built.
    int current = 0;
    context.readOuts = resolutionTable(device, "ReadOut", false, current);
    setTable(c.readOutModes, context.readOuts, static_cast<int>(context.readOuts.size()), current);
    context.quickRois = resolutionTable(device, "QuickROI", true, current);
    // The last choice is never offered as a resolution.
    setTable(c.resolutions, context.quickRois, static_cast<int>(context.quickRois.size()) - 1, current);
    context.mediaTypes = mediaTable(device, pattern, current);
    setTable(c.mediaTypes, context.mediaTypes, static_cast<int>(context.mediaTypes.size()), current);
    context.pixelRates = choiceTable(device, "PixelRate", current);
    setTable(c.pixelRates, context.pixelRates, static_cast<int>(context.pixelRates.size()), current);
    context.colours = choiceTable(device, "Color", current);
    setTable(c.colourMatrices, context.colours, static_cast<int>(context.colours.size()), current);
    context.triggers = choiceTable(device, "Trigger", current);
    setTable(c.triggerModes, context.triggers, static_cast<int>(context.triggers.size()), current);
}

// The parameter file of the camera (team 0) or of team 1, 2, 3.
std::string parameterFilePath(const CameraEntry& entry, int team)
{
    // Team 2 with the name "cam" gives "cam_c.ini" in the work path; a team outside 1 to 3 gets
    // the plain "cam.ini".
    static const char* const kTeamSuffixes[4] = {"", "_b", "_c", "_d"};
    const std::string name = fileComponent(textOf(entry.info.parameterFile));
    return joinPath(entry.context->workPath, name + kTeamSuffixes[team >= 1 && team <= 3 ? team : 0] + ".ini");
}

}  // namespace

// Reads the preview size, the current "QuickROI" and "ReadOut" indexes and the light-frequency
// flag after a parameter file was loaded; the capture settings follow the preview's.
int refreshAfterLoad(CameraEntry& entry, bool ignoreSizeFailure, bool copyToCapture)
{
    // The two flags separate the callers. The open ignores a failed size read and copies to the
    // capture settings; a later load reports that failure and leaves the capture settings alone.
    CameraContext& context = *entry.context;
    TqcamDevice* device = entry.device;
    int result = device->ops->getParam(device, tqcam::kImageSize, context.previewSize.bytes, nullptr);
    context.noteFrameSizes();
    if (result != 1 && !ignoreSizeFailure)
        return result;
    int index = 0;
    result = currentConfigIndex(device, "QuickROI", &index);
    // Without copyToCapture an unreadable index keeps the old preview value and the refresh goes
    // on; with it the function returns at once, so that a stale value is not copied to the capture
    // settings.
    if (result == 1)
        context.previewSelection = index;
    else if (copyToCapture)
        return result;
    result = currentConfigIndex(device, "ReadOut", &index);
    if (result == 1)
        context.previewReadOut = index;
    else if (copyToCapture)
        return result;
    if (copyToCapture) {
        context.captureSize = context.previewSize;
        context.captureSelection = context.previewSelection;
        context.captureReadOut = context.previewReadOut;
        // Noted a second time because the capture size has changed since the first call.
        context.noteFrameSizes();
    }
    RecordOf<tqcam::kExposure> exposure;
    result = device->ops->getParam(device, tqcam::kExposure, exposure.bytes, nullptr);
    if (result != 1)
        return result;
    // Only the value 2 sets the flag; every other value clears it.
    context.lightFrequencyFlag = exposure.get<int32_t>(tqcam::exposure::kAntiFlicker) == 2 ? 1 : 0;
    return 1;
}

std::string parameterFileOf(const CameraEntry& entry, int team)
{
    return parameterFilePath(entry, team);
}

}  // namespace vantri

using namespace vantri;

// The count works both ways: the room in the list on entry, the number of records written on
// return. With room for 2 and three cameras present, two are written and the result is still 1.
int vantri::halix2::CameraGetDevList(HalixDeviceInfo* list, int* count)
{
    if (!list || !count)
        return -4;
    API2_ENTRY("Halix2_CameraGetDevList: NumMax:%d\r\n", *count);
    // A negative count is taken as no room, so nothing is written and 0 is returned in count.
    const int room = std::max(*count, 0);
    runtime().enumerator.Refresh();
    int written = 0;
    for (CameraEntry* entry : runtime().enumerator.entries()) {
        if (written >= room)
            break;
        // Skipped entries use up no slot. The blank entry under ID 0 must be left out here,
        // because the driver's path is read below.
        if (entry->id == 0 || !entry->present)
            continue;
        HalixDeviceInfo& record = list[written++];
        std::memset(&record, 0, sizeof record);
        const TqcamDeviceInfo& info = entry->info;
        setText(record.vendor, textOf(info.vendor));
        setText(record.driverText, textOf(info.secondText));
        setText(record.model, textOf(info.model));
        setText(record.friendlyName, textOf(info.friendlyName));
        setText(record.driverFile, entry->driver->path);
        setText(record.linkName, textOf(info.creationText));
        setText(record.driverText2, textOf(info.firmware));
        setText(record.driverText3, textOf(info.text928));
        setText(record.driverText4, textOf(info.text960));
    }
    *count = written;
    return 1;
}

int vantri::halix2::CameraInitEx(const char* name, int* cameraId)
{
    if (!name || !cameraId)
        return -4;
    API2_ENTRY("Halix2_CameraInitEx: %s\r\n", name);
    // An empty name would find the blank entry under ID 0, which has no driver.
    if (name[0] == '\0' || std::strlen(name) > kNameLimit)
        return -4;
    CameraEntry* entry = nullptr;
    const int created = runtime().enumerator.CreateDevice(name, &entry);
    // The camera is already open: its ID is handed back and nothing is opened or loaded again, so
    // its present settings stay.
    if (created == -1102) {
        TQ_LOG(kLogApi, kLogWarn,
               "Halix2_CameraInitEx: %s is opened before(due to CameraUninit not called), Now return the ID directly\r\n",
               name);
        *cameraId = entry->id;
        return entry->id < 0 ? 0 : 1;
    }
    if (created != 1)
        return created;
    // Held locally until the driver has opened, so a failed open frees it on return and the entry
    // never gets a context.
    auto context = std::make_unique<CameraContext>();
    context->workPath = workPathOfMachine();
    TQ_LOG(kLogApi, kLogInfo, "Tqcam Path is %s\r\n", entry->driver->path.c_str());
    TQ_LOG(kLogApi, kLogInfo, "Work Path is %s\r\n", context->workPath.c_str());
    TqcamDevice* device = entry->device;
    char workPath[kPathBytes] = {};
    // Copies at most 259 bytes into a zeroed buffer, so a longer path is cut and still terminated.
    std::strncpy(workPath, context->workPath.c_str(), kPathBytes - 1);
    device->ops->setParam(device, tqcam::kWorkPath, workPath, nullptr);
    const int opened = device->ops->open(device, 1);
    if (opened != 1) {
        // Undoes CreateDevice, so that the same name can be tried again.
        runtime().enumerator.DeleteDevice(entry->id);
        return opened;
    }
    entry->context = std::move(context);
    CameraContext& ctx = *entry->context;
    // Asks the opened driver when the enumeration left the parameter file's name empty; this has
    // to come before that name is used to build the path below.
    if (entry->info.parameterFile[0] == '\0')
        device->ops->getParam(device, tqcam::kDeviceInfo, &entry->info, nullptr);
    *cameraId = entry->id;
    if (device->ops->getParam(device, tqcam::kInterfaceVersion, ctx.interfaceVersion, nullptr) == 1)
        TQ_LOG(kLogApi, kLogInfo, "Tqcam interface version is %d.%d.%d\r\n", ctx.interfaceVersion[0],
               ctx.interfaceVersion[1], ctx.interfaceVersion[2]);
    buildCapability(device, ctx);
    int result = device->ops->setParam(device, tqcam::kDefaults, nullptr, nullptr);
    if (result != 1)
        return result;
    // The model's file lies beside the driver file, while the camera's own file lies in the work
    // path.
    const std::string modelFile = joinPath(folderOfPath(entry->driver->path), fileComponent(textOf(entry->info.model)) + ".ini");
    // The result is not looked at, so a model without such a file still opens. The camera's own
    // file is loaded after it, and its result does decide.
    device->ops->loadParameters(device, 2, modelFile.c_str());
    result = device->ops->loadParameters(device, 1, parameterFilePath(*entry, 0).c_str());
    if (result != 1)
        return result;
    refreshAfterLoad(*entry, true, true);
    ctx.dpi = 300;
    return 1;
}

int vantri::halix2::CameraInit(HalixFrameCallback callback, const char* name, HalixWindow window, int* cameraId)
{
    if (!cameraId || !name || !callback)
        return -4;
    API2_ENTRY("Halix2_CameraInit: %s\r\n", name);
    // Also returns 1 for a camera that was already open, which is how the callbackMode branch
    // below is reached.
    const int result = Halix2_CameraInitEx(name, cameraId);
    if (result != 1)
        return result;
    CameraEntry* entry = runtime().enumerator.find(*cameraId);
    CameraContext& context = *entry->context;
    // A camera opened before and not closed keeps its events, lock and grab thread.
    if (context.callbackMode) {
        // The lock makes the new callback and window appear together to code that takes the same
        // lock.
        platform::CriticalSectionLock guard(context.lock);
        context.callback = callback;
        context.window = window;
        context.preview->Open(1000, 1000, window);
        return 1;
    }
    {
        platform::CriticalSectionLock guard(context.lock);
        context.callback = callback;
        context.inCallback = false;
        context.sizeChange = false;
    }
    context.callbackMode = true;
    context.window = window;
    context.preview = std::make_unique<CPreviewDisplay>();
    context.preview->Open(1000, 1000, window);
    // Comes last so that the callback, the cleared flags and the preview are in place before
    // frames can arrive.
    registerFrameCallbacks(*entry);
    return 1;
}

int vantri::halix2::CameraUnInit(int cameraId)
{
    API2_ENTRY("Halix2_CameraUnInit: CamID:%d\r\n", cameraId);
    // The grab thread would go on in a context already freed.
    if (insideFrameCallback()) {
        TQ_LOG(kLogApi, kLogError, "Halix2_CameraUnInit: refused inside a frame callback, CamID:%d\r\n", cameraId);
        return -2;
    }
    CameraEntry* entry = findEntry(cameraId);
    if (!entry)
        return -1100;
    // A stop or play on another thread finishes before the context goes.
    std::lock_guard<std::recursive_mutex> stream(entry->streamLock);
    // The model's own stop, whatever the mode the exported functions dispatch by.
    Halix2_CameraStop(cameraId);
    // Taken only after the stop, because stopCamera joins the grab thread and requires that the
    // entry's lock is not held. The order, stream lock first and entry lock second, is the same as
    // in holdingCallbacks.
    HALIX2_ENTRY(cameraId);
    // A recording still open is finished, so that its file is whole.
    closeRecording(guard.entry());
    TqcamDevice* device = guard.device();
    // The device has to be closed while the entry still exists, so this comes before DeleteDevice.
    device->ops->close(device);
    runtime().enumerator.DeleteDevice(cameraId);
    // Frees the tables too, so pointers taken from a capability record end here.
    guard.entry().context.reset();
    return 1;
}

// Teams 0 to 3 choose a file, 254 means the same file as team 0, and 255 loads the defaults
// instead of a file; other numbers give -4.
int vantri::halix2::CameraReadParameter(int cameraId, int team)
{
    API2_ENTRY("Halix2_CameraReadParameter: CamID:%d, team:%d\r\n", cameraId, team);
    HALIX2_ENTRY(cameraId);
    if (team == 255)
        return Halix2_CameraLoadDefaultParameter(cameraId);
    if (!(team >= 0 && team <= 3) && team != 254)
        return -4;
    const int result =
        guard.device()->ops->loadParameters(guard.device(), 1, parameterFilePath(guard.entry(), team == 254 ? 0 : team).c_str());
    if (result != 1)
        return result;
    // Here a failed size read is reported, and only the preview settings follow the loaded file.
    return refreshAfterLoad(guard.entry(), false, false);
}

// The record is copied, but its tables still point into the camera's context, so the caller may
// use them only until CameraUnInit.
int vantri::halix2::CameraGetCapability(int cameraId, HalixCapability* capability)
{
    API2_ENTRY("Halix2_CameraGetCapability: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    // Tested after the guard, so an unknown ID gives the guard's status even when the pointer is
    // null.
    if (!capability)
        return -4;
    *capability = guard.context().capability;
    return 1;
}

// Changes nothing: an ID the guard accepts gets -2, any other gets the guard's status.
int vantri::halix2::CameraReinit(int cameraId)
{
    API2_ENTRY("Halix2_CameraReinit: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return -2;
}

/*
 * Simulates cameras behind a table of logic device operations, so that a library gets settings,
 * frames and error results without hardware. Plugged cameras wait in a process-wide list;
 * legacyGetLogicCameraList reports those of a driver title, and legacyCreateLogicDevice opens one,
 * building a new Device and handing out the head of a LegacyDeviceObject. Operations find their
 * camera again from that head, lock its mutex, journal the call through enter and then return a
 * forced failure or act on the Device; getFrame and releaseFrame are not journalled. getFrame
 * brings the settings together: it waits for a frame, lets automatic exposure and white balance
 * move the stored values, and draws the scene under the result. The camera's own methods force
 * failures, hold frames and read the journal on the same Device under the same mutex.
 */
#include <outside/usb3/AutoExposure.h>
#include <outside/usb3/LegacyCamera.h>
#include <outside/usb3/ThrownFaults.h>
#include <outside/usb3/WhiteBalance.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>
#include <tuple>

namespace outside::usb3 {

namespace {

using Clock = std::chrono::steady_clock;

// User data requests must end within this many bytes; userData refuses a range that goes past it.
constexpr size_t kUserMemoryBytes = 256;
// The look-up table requests copy this many bytes in either direction, so the caller's buffer must
// hold them whole.
constexpr size_t kLutBytes = 256;
// Longer serial number reads and writes are cut to this length, and the caller is told the length
// used.
constexpr size_t kSerialBytes = 32;
// Frames handed to the library that stay drawn after a change of response: the library
// reads a frame until it asks for the next one or releases it.
constexpr size_t kHandedOutFramesKept = 4;
// The team whose loading restores the camera's defaults.
constexpr uint8_t kDefaultsTeam = 255;

// Operation values (by get slot) of the picture's settings, which the defaults restore:
// frame speed, RGB matrix, exposure, automatic exposure and its window, analog gain,
// anti-flicker, mirrors, inverse, monochrome, white balance and its window, gamma, contrast,
// saturation, colour gains, black level, sharpness and noise reduction.
constexpr int kPictureSettings[] = {20, 22, 24, 26, 28, 30, 32, 57, 59, 61, 63, 65, 67, 69, 71, 73, 75, 77, 79, 81};

// The list of plugged cameras, in the order of plugging. It holds pairs and not a map because
// several cameras may share one driver title.
struct LegacyBus {
    std::mutex mutex;  // guards cameras, overrides
    std::vector<std::pair<std::string, std::shared_ptr<SimulatedLegacyCamera>>> cameras;
    // By driver title, the forced {result, count} that replaces a real listing.
    std::map<std::string, std::pair<int, int>> overrides;
};

// Built on first use, which C++ makes thread-safe, so plugging a camera does not depend on the
// order in which static objects start.
LegacyBus& bus()
{
    static LegacyBus instance;
    return instance;
}

// Keeps at most 63 bytes of the text. Clearing the field first supplies the closing zero and
// leaves no old bytes behind a short text.
void copyText(char (&field)[64], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// The copy stops at N - 1 characters, so the last byte stays zero from the clearing even when the
// text is too long.
template <size_t N>
void copyText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

}  // namespace

// The library's view of a device is the head; the rest is this simulation's.
struct LegacyDeviceObject {
    // Must stay the first member: cameraOf casts the address of the head back to the whole object.
    TqcamLogicDevice head;
    // Does not own the camera. The camera holds a reference to itself while this object exists, so
    // the pointer stays valid that long.
    SimulatedLegacyCamera* camera;
};

// The state of one opening of the camera. createDevice builds it anew from the configuration, so
// settings and journal do not carry over to the next opening. It outlives its LegacyDeviceObject:
// after deletion the journal and the stored requests can still be read.
struct SimulatedLegacyCamera::Device {
    explicit Device(const LegacyCameraConfig& config);

    HalixCapability capability{};
    // The capability points into the storage of this list and the next three, so none may grow or
    // shrink once the constructor is done.
    std::vector<HalixResolution> resolutions;
    std::vector<HalixMediaType> media;
    std::vector<HalixChoice> triggerModes;
    std::vector<HalixChoice> matrices;
    HalixExposureEntry exposureEntry{};

    // Operation values: the values of each get slot, set by its set slot.
    std::map<int, std::vector<double>> values;
    // The values as the camera starts.
    std::map<int, std::vector<double>> defaultValues;
    // An exposure (100 ns) that automatic exposure holds while it runs.
    std::optional<double> heldExposure;
    // Bytes stored by requests, mostly under the code that reads them back and not the code that
    // set them.
    std::map<int, std::vector<uint8_t>> requests;
    // A copy of the camera's forced results by slot; failSlot keeps the two the same.
    std::map<int, int> failures;
    // getFrame has no journalled slot, so its forced failures are a result and a number of calls
    // still to fail.
    int failFrameResult = 0;
    int failFrameCount = 0;
    bool framesHeld = false;
    // Reads that ended without a frame during a hold; starting a hold sets it back to 0.
    uint64_t heldReads = 0;
    std::vector<JournalEntry> journal;
    uint8_t userMemory[kUserMemoryBytes] = {};
    uint8_t serialNumbers[3][kSerialBytes] = {};
    uint8_t luts[3][kLutBytes] = {};
    std::string iniPath;

    int resolutionIndex = 0;
    int roi = 0;
    int window[4] = {0, 0, 0, 0};  // image size: horizontal offset, vertical offset, width, height
    // Region flag, horizontal offset, vertical offset, width, height: the same order as the
    // arguments of the trigger image size calls, one element more than window.
    int triggerWindow[5] = {0, 0, 0, 0, 0};
    int mediaIndex = 0;
    uint32_t framePeriodMs = 10;
    bool videoOn = false;
    // A count and not a flag: triggers fired before a frame is read add up, and each triggered
    // frame uses one.
    int pendingTriggers = 0;
    // Numbers the frames and is the base of their time stamps, so both start from 0 with each new
    // Device.
    uint64_t framesDelivered = 0;
    // The earliest time at which the next untriggered frame may be given.
    Clock::time_point nextFrame{};
    // Used with the camera's mutex. Whatever can end a wait in getFrame early, such as stopping
    // the video, a trigger or the end of a hold, must notify it.
    std::condition_variable frameSignal;
    // The last frame drawn per format and size, with the response it was drawn under.
    struct RenderedFrame {
        // Compared with the response in force; a difference means the bytes must be drawn again.
        SensorResponse response;
        // Shared with handedOut, so replacing the cached frame does not free bytes that the
        // library may still be reading.
        std::shared_ptr<const std::vector<uint8_t>> bytes;
    };
    // The key is {format, width, height}.
    std::map<std::tuple<int, int, int>, RenderedFrame> renderedFrames;
    // Oldest first; renderedFrame drops from the front.
    std::deque<std::shared_ptr<const std::vector<uint8_t>>> handedOut;
    // Null once the library has deleted its device, while the rest of the state stays.
    // createDevice allocates it and deleteDevice frees it.
    LegacyDeviceObject* object = nullptr;
};

// The order matters: the lists are filled first, then the capability takes pointers into them,
// then the values are set from the capability's defaults, and the copy of the defaults comes last.
SimulatedLegacyCamera::Device::Device(const LegacyCameraConfig& config)
{
    for (size_t i = 0; i < config.resolutions.size(); ++i) {
        const LegacyResolution& r = config.resolutions[i];
        HalixResolution entry{};
        entry.index = static_cast<int32_t>(i);
        copyText(entry.description, r.description);
        entry.width = r.width;
        entry.height = r.height;
        entry.horizontalOffset = r.horizontalOffset;
        entry.verticalOffset = r.verticalOffset;
        resolutions.push_back(entry);
    }
    for (size_t i = 0; i < config.mediaFormats.size(); ++i) {
        HalixMediaType entry{};
        entry.index = static_cast<int32_t>(i);
        // Format 3, for example, is listed as "FORMAT3".
        copyText(entry.text, ("FORMAT" + std::to_string(config.mediaFormats[i])).c_str());
        entry.format = config.mediaFormats[i];
        media.push_back(entry);
    }
    for (int i = 0; i < config.triggerModes; ++i) {
        HalixChoice entry{};
        entry.index = i;
        // Mode 0 is the free-running one, matching getFrame, which waits for a trigger on any
        // other value. The temporary string lives until copyText has returned.
        copyText(entry.text, i == 0 ? "Continuous" : ("Trigger " + std::to_string(i)).c_str());
        triggerModes.push_back(entry);
    }
    for (int i = 0; i < config.colourMatrices; ++i) {
        HalixChoice entry{};
        entry.index = i;
        copyText(entry.text, ("Matrix " + std::to_string(i)).c_str());
        matrices.push_back(entry);
    }
    exposureEntry.index = 0;
    copyText(exposureEntry.text, "Exposure & Gain");
    exposureEntry.aeTargetMinimum = 16;
    exposureEntry.aeTargetMaximum = 220;
    exposureEntry.aeTargetDefault = defaultAutoExposureTarget(config.scene);
    exposureEntry.analogGainMinimum = 1.0f;
    exposureEntry.analogGainMaximum = 8.0f;
    exposureEntry.analogGainDefault = 1.0f;
    // In units of 100 ns, so the range is 10 microseconds to 1 second and the default is 10 ms.
    exposureEntry.exposureMinimum = 100;
    exposureEntry.exposureMaximum = 10000000;
    exposureEntry.exposureDefault = 100000;

    HalixCapability& c = capability;
    // The first media format alone decides: a list that is empty or begins with HALIX_MONO8 makes
    // a monochrome camera.
    c.monochrome = config.mediaFormats.empty() || config.mediaFormats[0] == HALIX_MONO8 ? 1 : 0;
    c.rawFormat = config.mediaFormats.empty() ? HALIX_MONO8 : config.mediaFormats[0];
    c.maxWidth = config.maxWidth;
    c.maxHeight = config.maxHeight;
    c.minWidth = config.minWidth;
    c.minHeight = config.minHeight;
    // Ranges are minimum, maximum, default. balanceWhite takes its limits from the first two, and
    // responseOf measures gamma, contrast and saturation against the third.
    const float gains[3] = {0.5f, 4.0f, 1.0f};
    std::copy(gains, gains + 3, c.redGain);
    std::copy(gains, gains + 3, c.greenGain);
    std::copy(gains, gains + 3, c.blueGain);
    const int32_t byteRange[3] = {0, 255, 128};
    std::copy(byteRange, byteRange + 3, c.saturation);
    std::copy(byteRange, byteRange + 3, c.gamma);
    std::copy(byteRange, byteRange + 3, c.contrast);
    const int32_t sharpness[3] = {0, 100, 0};
    std::copy(sharpness, sharpness + 3, c.sharpness);
    const int32_t noise[3] = {0, 10, 0};
    std::copy(noise, noise + 3, c.noiseReduction);
    // Each list is a pointer, a count and the selected index. The pointers may be taken here
    // because the vectors no longer change.
    c.exposure = {&exposureEntry, 1, 0};
    c.triggerModes = {triggerModes.data(), static_cast<int32_t>(triggerModes.size()), 0};
    c.resolutions = {resolutions.data(), static_cast<int32_t>(resolutions.size()), config.defaultResolution};
    c.mediaTypes = {media.data(), static_cast<int32_t>(media.size()), config.currentMedia};
    c.colourMatrices = {matrices.data(), static_cast<int32_t>(matrices.size()), 0};

    resolutionIndex = config.defaultResolution;
    mediaIndex = config.currentMedia;
    framePeriodMs = config.framePeriodMs;
    // With a default resolution outside the list, the window stays all zero until a resolution or
    // an image size is set.
    if (resolutionIndex >= 0 && resolutionIndex < static_cast<int>(resolutions.size())) {
        const HalixResolution& r = resolutions[static_cast<size_t>(resolutionIndex)];
        window[0] = r.horizontalOffset;
        window[1] = r.verticalOffset;
        window[2] = r.width;
        window[3] = r.height;
    }
    // The trigger window starts as the same picture; its first element, the region flag, stays 0.
    std::copy(window, window + 4, triggerWindow + 1);

    // The keys are get slots, and the values stand in the order of that slot's output parameters.
    // getValues fills the outputs by position, so a value added or moved here changes what the
    // library reads.
    values[24] = {100000, 10000000, 100};  // exposure, maximum, minimum (100 ns)
    values[26] = {1, double(exposureEntry.aeTargetDefault)};  // AE state, target
    values[28] = {1.0};                    // analog gain
    values[30] = {0, 0, 64, 64};           // AE window
    values[32] = {0, 50};                  // anti-flicker state, frequency
    values[36] = {0};
    values[38] = {0};
    values[40] = {0};
    values[42] = {100000, 10000000, 100};
    values[44] = {1.0};
    values[51] = {0, 10, 0, 0};  // trigger pulse
    values[53] = {0, 10, 0};     // strobe pulse
    values[57] = {0};
    values[59] = {0};
    values[61] = {0};
    values[63] = {0};
    values[65] = {0};                                                        // automatic white balance, off
    values[67] = {0, 0, double(config.maxWidth), double(config.maxHeight)};  // its window
    values[69] = {1, double(c.gamma[2])};       // gamma state, gamma
    values[71] = {1, double(c.contrast[2])};    // contrast state, contrast
    values[73] = {1, double(c.saturation[2])};  // saturation state, saturation
    // The colour gains stand at 1 to 3, after the first argument of the call; responseOf and
    // balanceWhite rely on these places.
    values[75] = {0, 1.0, 1.0, 1.0};
    values[77] = {0, 0, 0, 0};
    values[79] = {0, 0};
    values[81] = {0, 0};
    values[83] = {0};
    values[89] = {0};
    values[8] = {4};    // transfer packet length
    values[10] = {1};   // time-stamp unit
    values[20] = {0};   // frame speed
    values[22] = {0};   // RGB matrix
    // Eight bytes, the size of the two int32 values that the set request stores, so a read before
    // any set answers zeros.
    requests[LOGIC_REQUEST_GET_3D_NOISE_REDUCTION] = std::vector<uint8_t>(8, 0);
    // Must follow the last change to values: loadParameters looks up the picture's slots here with
    // at(), which throws for a missing slot.
    defaultValues = values;
}

// Keeps the configuration only; the Device comes into being when the library opens the camera.
SimulatedLegacyCamera::SimulatedLegacyCamera(LegacyCameraConfig config) : settings(std::move(config)) {}

// Defined here, where Device is a complete type, because the owning pointer needs that to delete
// it.
SimulatedLegacyCamera::~SimulatedLegacyCamera() = default;

namespace {

// Works only on a head made by createDevice, since the cast assumes the LegacyDeviceObject around
// it.
SimulatedLegacyCamera* cameraOf(TqcamLogicDevice* head)
{
    return reinterpret_cast<LegacyDeviceObject*>(head)->camera;
}

}  // namespace

// Runs the logic device's operations on a camera's state.
struct DeviceAccess {
    // The caller must hold the camera's mutex while it uses the reference; a new opening replaces
    // the Device behind it.
    static SimulatedLegacyCamera::Device& state(TqcamLogicDevice* head) { return *cameraOf(head)->device; }
    static std::mutex& mutex(TqcamLogicDevice* head) { return cameraOf(head)->mutex; }
    static const LegacyCameraConfig& config(TqcamLogicDevice* head) { return cameraOf(head)->settings; }
};

namespace {

using Device = SimulatedLegacyCamera::Device;

// Journals a call and tells whether the slot is made to fail (with its result).
bool enter(Device& device, int slot, std::vector<double> arguments, int& failure, std::string text = {})
{
    // Journaled before the failure is looked up, so calls made to fail are in the journal too. The
    // caller must already hold the camera's mutex.
    device.journal.push_back(JournalEntry{slot, std::move(arguments), std::move(text)});
    const auto found = device.failures.find(slot);
    if (found == device.failures.end())
        return false;
    // Gets the forced result before it is returned. If it throws, the call is already journalled
    // and the caller's lock guard frees the mutex.
    throwIfAsked(found->second);
    failure = found->second;
    return true;
}

// The get slot of a pair answers what its set slot stored.
template <typename... Out>
int getValues(TqcamLogicDevice* head, int slot, Out*... out)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    // The journal shows each output pointer as 1 when given and 0 when null.
    if (enter(device, slot, {(out ? 1.0 : 0.0)...}, failure))
        return failure;
    // A slot that was never set gets an empty entry here and so answers 0 for every output. The
    // trigger mode, slot 18, starts this way and reads as continuous.
    const std::vector<double>& stored = device.values[slot];
    // The index moves on for null outputs too, so the later ones keep their places: an exposure
    // call with a null maximum still gets the minimum from element 2, which is 100 at the start.
    size_t index = 0;
    ((out ? (*out = static_cast<Out>(index < stored.size() ? stored[index] : 0)) : Out{}, ++index), ...);
    return 1;
}

// Stores all arguments as the new values of the get slot, in the order the get call reads them.
// setGamma(1, 200) is journalled as slot 70 and leaves {1, 200} under 69, from which responseOf
// later makes 200 / 128 = 1.5625.
template <typename... In>
int setValues(TqcamLogicDevice* head, int slot, int getSlot, In... in)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    // A forced failure returns before the store, so the former values stay in force.
    if (enter(device, slot, {static_cast<double>(in)...}, failure))
        return failure;
    // Replaces the whole vector. A setter that must keep elements it is not given, such as
    // setExposureTime, cannot use this helper.
    device.values[getSlot] = {static_cast<double>(in)...};
    return 1;
}

// A call the device only journals.
template <typename... In>
int record(TqcamLogicDevice* head, int slot, In... in)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    int failure = 0;
    return enter(DeviceAccess::state(head), slot, {static_cast<double>(in)...}, failure) ? failure : 1;
}

// The same as record, for operations without arguments to journal.
int simpleCall(TqcamLogicDevice* head, int slot)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    int failure = 0;
    return enter(DeviceAccess::state(head), slot, {}, failure) ? failure : 1;
}

// Null when the index lies outside the list, which the configured default may do.
const HalixResolution* currentResolution(Device& device)
{
    const int index = device.resolutionIndex;
    return index >= 0 && index < static_cast<int>(device.resolutions.size()) ? &device.resolutions[static_cast<size_t>(index)]
                                                                            : nullptr;
}

// Choosing a resolution also replaces any image size set before, offsets and region flag included.
// An index outside the list would leave the window as it was, so setImageSizeSel checks it first.
void selectResolution(Device& device, int index)
{
    device.resolutionIndex = index;
    device.roi = 0;
    if (const HalixResolution* r = currentResolution(device)) {
        device.window[0] = r->horizontalOffset;
        device.window[1] = r->verticalOffset;
        device.window[2] = r->width;
        device.window[3] = r->height;
    }
}

// Falls back to HALIX_MONO8 when the selected index is outside the list.
int currentFormat(const Device& device)
{
    const int index = device.mediaIndex;
    return index >= 0 && index < static_cast<int>(device.media.size()) ? device.media[static_cast<size_t>(index)].format
                                                                       : HALIX_MONO8;
}

// Hands out the device's own structure and not a copy. The pointer, and those to the lists inside
// it, last until the camera is opened anew.
int getCapability(TqcamLogicDevice* head, const HalixCapability** out)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 2, {}, failure))
        return failure;
    // The selections were written into the capability at construction, so each call brings them up
    // to date.
    device.capability.resolutions.current = device.resolutionIndex;
    device.capability.mediaTypes.current = device.mediaIndex;
    *out = &device.capability;
    return 1;
}

// Writes through all five pointers, so none may be null.
int getImageSize(TqcamLogicDevice* head, int* roi, int* x, int* y, int* width, int* height)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 34, {}, failure))
        return failure;
    *roi = device.roi;
    *x = device.window[0];
    *y = device.window[1];
    *width = device.window[2];
    *height = device.window[3];
    return 1;
}

int setImageSize(TqcamLogicDevice* head, int roi, int x, int y, int width, int height)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 35, {double(roi), double(x), double(y), double(width), double(height)}, failure))
        return failure;
    // Refused before anything is stored, so the former window stays whole. The refused call is
    // still in the journal, because enter ran first.
    if (width <= 0 || height <= 0 || width > device.capability.maxWidth || height > device.capability.maxHeight)
        return -4;
    device.roi = roi;
    device.window[0] = x;
    device.window[1] = y;
    device.window[2] = width;
    device.window[3] = height;
    return 1;
}

int getImageSizeSel(TqcamLogicDevice* head, int* index)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 14, {}, failure))
        return failure;
    *index = device.resolutionIndex;
    return 1;
}

int setImageSizeSel(TqcamLogicDevice* head, int index)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 15, {double(index)}, failure))
        return failure;
    if (index < 0 || index >= static_cast<int>(device.resolutions.size()))
        return -4;
    // Goes through selectResolution so that the window, and with it the frame size, changes
    // together with the index.
    selectResolution(device, index);
    return 1;
}

int getMediaTypeSel(TqcamLogicDevice* head, int* index)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 6, {}, failure))
        return failure;
    *index = device.mediaIndex;
    return 1;
}

int setMediaTypeSel(TqcamLogicDevice* head, int index)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 7, {double(index)}, failure))
        return failure;
    if (index < 0 || index >= static_cast<int>(device.media.size()))
        return -4;
    // Frames already drawn stay: the library may hold one until it releases it.
    device.mediaIndex = index;
    return 1;
}

// Slot 18 also steers getFrame: 0 gives frames by time, any other value one frame per trigger.
int getTriggerMode(TqcamLogicDevice* head, int* mode)
{
    return getValues(head, 18, mode);
}

int setTriggerMode(TqcamLogicDevice* head, uint8_t mode)
{
    return setValues(head, 19, 18, mode);
}

int getImageSizeForTrig(TqcamLogicDevice* head, int* roi, int* x, int* y, int* width, int* height)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 46, {}, failure))
        return failure;
    int* out[5] = {roi, x, y, width, height};
    // Unlike getImageSize, this call accepts null pointers and skips them.
    for (int i = 0; i < 5; ++i)
        if (out[i])
            *out[i] = device.triggerWindow[i];
    return 1;
}

int setImageSizeForTrig(TqcamLogicDevice* head, int roi, int x, int y, int width, int height)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 47, {double(roi), double(x), double(y), double(width), double(height)}, failure))
        return failure;
    const int window[5] = {roi, x, y, width, height};
    std::copy(window, window + 5, device.triggerWindow);
    return 1;
}

int getExposureTime(TqcamLogicDevice* head, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum)
{
    return getValues(head, 24, exposure, maximum, minimum);
}

int setExposureTime(TqcamLogicDevice* head, uint64_t exposure)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 25, {double(exposure)}, failure))
        return failure;
    // Changes the first element alone. The maximum and minimum behind it are part of the same get
    // call's answer and would be lost if the vector were replaced.
    device.values[24][0] = static_cast<double>(exposure);
    return 1;
}

int startVideo(TqcamLogicDevice* head)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 97, {}, failure))
        return failure;
    device.videoOn = true;
    // Makes the first frame due at once, and keeps time spent stopped from counting as missed
    // frames.
    device.nextFrame = Clock::now();
    return 1;
}

int stopVideo(TqcamLogicDevice* head)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 98, {}, failure))
        return failure;
    device.videoOn = false;
    // Wakes a waiting getFrame, which sees that the video is off and returns -1000 without sitting
    // out its deadline.
    device.frameSignal.notify_all();
    return 1;
}

int softwareTrigger(TqcamLogicDevice* head)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 54, {}, failure))
        return failure;
    // Counts even when no getFrame is waiting, so the next triggered read is served at once.
    ++device.pendingTriggers;
    device.frameSignal.notify_all();
    return 1;
}

// A factor of the device's values against its default; 1 where the values make no sense.
double factor(const std::vector<double>& values, size_t index, double reference)
{
    // An exposure of 200000 against the default 100000 gives 2. A missing element counts as the
    // default.
    const double ratio = index < values.size() ? values[index] / reference : 1.0;
    // A reference of 0 gives infinity or not-a-number and lands here, as a negative ratio does. A
    // ratio of 0 is valid and kept.
    return std::isfinite(ratio) && ratio >= 0 ? ratio : 1.0;
}

// A setting of the processing, {state, value}, against its default; 1 while it is off.
double toneOf(const std::vector<double>& setting, double reference)
{
    // Contrast {1, 192} against the default 128 gives 1.5; {0, 192} gives 1, because the setting
    // is off.
    return !setting.empty() && setting[0] != 0 ? factor(setting, 1, reference) : 1.0;
}

// The exposure and analog gain in force against the camera's defaults, and its colour gains.
SensorResponse responseOf(Device& device)
{
    SensorResponse sensor;
    // Ratios and not absolute values, so a camera at its defaults has a response of 1 in exposure
    // and gain.
    sensor.exposure = factor(device.values[24], 0, double(device.exposureEntry.exposureDefault));
    sensor.analogGain = factor(device.values[28], 0, double(device.exposureEntry.analogGainDefault));
    const std::vector<double>& gains = device.values[75];
    sensor.red = factor(gains, 1, 1.0);
    sensor.green = factor(gains, 2, 1.0);
    sensor.blue = factor(gains, 3, 1.0);
    const HalixCapability& c = device.capability;
    sensor.gamma = toneOf(device.values[69], c.gamma[2]);
    sensor.contrast = toneOf(device.values[71], c.contrast[2]);
    sensor.saturation = toneOf(device.values[73], c.saturation[2]);
    return sensor;
}

// While automatic exposure runs, the exposure and the analog gain move toward the target
// before each frame.
void autoExpose(Device& device, const Scene& scene)
{
    std::vector<double>& ae = device.values[26];
    // Needs both the state and the target; with automatic exposure off, the set exposure and gain
    // stay untouched.
    if (ae.size() < 2 || ae[0] == 0)
        return;
    std::vector<double>& exposure = device.values[24];
    std::vector<double>& gain = device.values[28];
    if (exposure.empty() || gain.empty())
        return;
    // A held exposure is written back before each frame and replaces the search, so a value set in
    // between does not last. The gain is left alone.
    if (device.heldExposure) {
        exposure[0] = *device.heldExposure;
        return;
    }
    const HalixExposureEntry& entry = device.exposureEntry;
    const double exposureDefault = double(entry.exposureDefault);
    const double gainDefault = entry.analogGainDefault;
    // The limits use the same scale as the response: 100 to 10000000 against a default of 100000
    // becomes 0.001 to 100, and the gain runs from 1 to 8.
    const ExposureLimits limits{double(entry.exposureMinimum) / exposureDefault, double(entry.exposureMaximum) / exposureDefault,
                                entry.analogGainMinimum / gainDefault, entry.analogGainMaximum / gainDefault};
    const SensorResponse now = responseOf(device);
    const ExposureControl next = nextAutoExposure(scene, now, ae[1], limits);
    // At rest nothing is written, so rounding cannot shift the stored values and the cached frame
    // can be used again.
    if (next.exposure == now.exposure && next.analogGain == now.analogGain)
        return;
    // Back from a ratio to whole units of 100 ns: 1.234567 becomes 123457.
    exposure[0] = std::round(next.exposure * exposureDefault);
    // Cut to float, the type of the set and get calls, so the library reads exactly the gain under
    // which the frame is drawn.
    gain[0] = static_cast<float>(next.analogGain * gainDefault);
}

// The colour gains balanced over the white-balance window (in sensor coordinates), within
// the gains' limits.
void balanceWhite(Device& device, const Scene& scene)
{
    const std::vector<double>& window = device.values[67];
    std::vector<double>& gains = device.values[75];
    // A window or gain entry with fewer than four values leaves the gains as they are.
    if (window.size() < 4 || gains.size() < 4)
        return;
    const HalixCapability& c = device.capability;
    const ColourGainLimits limits{{c.redGain[0], c.greenGain[0], c.blueGain[0]}, {c.redGain[1], c.greenGain[1], c.blueGain[1]}};
    // The stored window counts from the sensor's corner, the picture from the image window's
    // corner: a left edge of 100 with an image offset of 40 becomes 60. The result may be negative
    // when the image window starts further in.
    const PictureWindow inPicture{static_cast<int>(window[0]) - device.window[0], static_cast<int>(window[1]) - device.window[1],
                                  static_cast<int>(window[2]), static_cast<int>(window[3])};
    const ColourGains balanced =
        balancedGains(scene, responseOf(device), inPicture, device.window[2], device.window[3], limits);
    // Red and blue are written and green keeps its value. The results go into the slot of the
    // manual gains, so getColourGains reports them.
    gains[1] = static_cast<float>(balanced.red);
    gains[3] = static_cast<float>(balanced.blue);
}

int oneShotWhiteBalance(TqcamLogicDevice* head)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 55, {}, failure))
        return failure;
    // Works once, whatever the state of automatic white balance; the gains it finds stay until
    // something sets them again.
    balanceWhite(device, DeviceAccess::config(head).scene);
    return 1;
}

// The frame of the format and size under the response in force, drawn again only when it
// changed; the frame is kept among those handed out.
const std::vector<uint8_t>& renderedFrame(Device& device, const LegacyCameraConfig& config, int format, int width,
                                          int height)
{
    // Taken from the stored values at this moment, so automatic exposure and white balance must
    // have run before.
    const SensorResponse sensor = responseOf(device);
    Device::RenderedFrame& frame = device.renderedFrames[{format, width, height}];
    // A new key has no bytes yet and is drawn here for the first time. Replacing an entry drops
    // only the cache's share; a frame already handed out lives on in handedOut.
    if (!frame.bytes || !(frame.response == sensor))
        frame = {sensor, std::make_shared<const std::vector<uint8_t>>(
                             renderRaw(exposedScene(config.scene, sensor), format, width, height, config.blobBytes))};
    // A frame used again is added again, which renews its stay among those kept.
    device.handedOut.push_back(frame.bytes);
    if (device.handedOut.size() > kHandedOutFramesKept)
        device.handedOut.pop_front();
    return *frame.bytes;
}

// Forced failures come first, then a hold, then the wait for a trigger or for the frame's time.
// Only a read that gets past all of them moves exposure and white balance, draws and counts. A
// read that ends without a frame returns -1000.
int getFrame(TqcamLogicDevice* head, uint8_t** frame, int* byteCount, HalixFrameInfo* info)
{
    // A unique_lock, because the waits below must free the mutex: otherwise no trigger, stop or
    // setting could reach the camera while a read is waiting.
    std::unique_lock<std::mutex> lock(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    const LegacyCameraConfig& config = DeviceAccess::config(head);
    // Format and size are taken before the waits, so a change made during a wait shows from the
    // next read on.
    const int format = currentFormat(device);
    const int width = device.window[2];
    const int height = device.window[3];
    // Fails at once, without waiting or counting a frame. The caller still gets valid frame data,
    // while byteCount and info stay unwritten.
    if (device.failFrameCount > 0) {
        --device.failFrameCount;
        *frame = const_cast<uint8_t*>(renderedFrame(device, config, format, width, height).data());
        return device.failFrameResult;
    }
    const bool triggered = !device.values[18].empty() && device.values[18][0] != 0;
    // The device waits for a frame at most two frame periods.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<uint32_t>(device.framePeriodMs, 1) * 2);
    // A hold that ends before the deadline lets the read go on normally. The deadline is shared
    // with the wait below, so both together last no longer than two periods: 20 ms at a period of
    // 10 ms.
    if (device.framesHeld) {
        device.frameSignal.wait_until(lock, deadline, [&] { return !device.videoOn || !device.framesHeld; });
        // A read that finds the video off during a hold is counted as held as well.
        if (!device.videoOn || device.framesHeld) {
            ++device.heldReads;
            return -1000;
        }
    }
    if (triggered) {
        device.frameSignal.wait_until(lock, deadline, [&] { return !device.videoOn || device.pendingTriggers > 0; });
        if (!device.videoOn || device.pendingTriggers == 0)
            return -1000;
        // One trigger pays for one frame; three triggers in a row serve three reads.
        --device.pendingTriggers;
    } else {
        // Here running out of time is the normal case: it means the frame is due. Only stopping
        // the video ends the wait early.
        device.frameSignal.wait_until(lock, std::min(deadline, device.nextFrame), [&] { return !device.videoOn; });
        // Still too early when the deadline came before the frame's time.
        if (!device.videoOn || Clock::now() < device.nextFrame)
            return -1000;
        // Counted from the planned time and not from now, so small delays in reading do not lower
        // the frame rate.
        device.nextFrame += std::chrono::milliseconds(device.framePeriodMs);
        // A slow reader gets no burst of missed frames. With a period of 10 ms, a frame due at 100
        // and read at 135 would put the next at 110; it is moved to 135 and is due at once.
        if (device.nextFrame < Clock::now())
            device.nextFrame = Clock::now();
    }
    // Runs only once a frame is certain, so reads that end without one do not move the exposure.
    autoExpose(device, config.scene);
    const std::vector<double>& automaticWhite = device.values[65];
    // After automatic exposure, since the balance is worked out under the response that this frame
    // will have.
    if (!automaticWhite.empty() && automaticWhite[0] != 0)
        balanceWhite(device, config.scene);
    const std::vector<uint8_t>& data = renderedFrame(device, config, format, width, height);
    *frame = const_cast<uint8_t*>(data.data());
    if (byteCount)
        *byteCount = static_cast<int>(data.size());
    std::memset(info, 0, sizeof *info);
    info->word[HALIX_FRAME_FORMAT] = format;
    info->word[HALIX_FRAME_BYTES] = static_cast<int32_t>(data.size());
    info->word[HALIX_FRAME_HEIGHT] = height;
    info->word[HALIX_FRAME_WIDTH] = width;
    info->word[HALIX_FRAME_FLAG] = triggered ? 1 : 0;
    // Taken before the count goes up, so the first frame is number 0.
    info->word[HALIX_FRAME_VALUE] = static_cast<int32_t>(device.framesDelivered);
    // Derived from the frame number and not from a clock: frame 3 gets 30000 at any frame period,
    // which keeps stamps repeatable. Frame 429497 gives 4294970000, which splits into a high word
    // of 1 and a low word of 2704.
    const uint64_t stamp = device.framesDelivered * 10000;
    info->word[HALIX_FRAME_TIME_LOW] = static_cast<int32_t>(stamp);
    info->word[HALIX_FRAME_TIME_HIGH] = static_cast<int32_t>(stamp >> 32);
    ++device.framesDelivered;
    // The counter in the head is kept apart from framesDelivered, because setFrameCounters may set
    // it to any value.
    ++device.object->head.frameCounters[0];
    return 1;
}

// There is nothing to free: renderedFrame retires old frames by their number.
int releaseFrame(TqcamLogicDevice*, uint8_t*)
{
    return 1;
}

// The camera keeps no teams and writes no parameter files: loading the defaults team, or an
// ini file (which it never wrote), restores every setting of the picture as it started.
int loadParameters(TqcamLogicDevice* head, uint8_t team, int word)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, 95, {double(team), double(word)}, failure))
        return failure;
    // Other teams answer 1 and change nothing. Trigger settings, image size, media type and stored
    // requests are not picture settings and stay even for the defaults team.
    if (team == kDefaultsTeam)
        for (int slot : kPictureSettings)
            device.values[slot] = device.defaultValues.at(slot);
    return 1;
}

// The code is the one under which the bytes will be read. The data must not be null and must hold
// the full size, so callers check it first.
template <typename T>
void storeRequest(Device& device, int code, const void* data, size_t size = sizeof(T))
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    device.requests[code].assign(bytes, bytes + size);
}

// Answers the fallback while nothing is stored under the code or what is stored is shorter than T.
// The bytes are copied, as the data pointer carries no type.
template <typename T>
int answerRequest(Device& device, int code, void* data, T fallback)
{
    if (!data)
        return -4;
    const std::vector<uint8_t>& stored = device.requests[code];
    if (stored.size() >= sizeof(T))
        std::memcpy(data, stored.data(), sizeof(T));
    else
        std::memcpy(data, &fallback, sizeof(T));
    return 1;
}

int userData(Device& device, void* data, bool write)
{
    auto* record = static_cast<LogicUserDataRequest*>(data);
    // Negative numbers are refused before the casts to size_t, which would turn them into huge
    // ones. Address 250 with 6 bytes ends at exactly 256 and passes; 7 bytes are refused.
    if (!record || !record->buffer || record->size <= 0 || record->address < 0 ||
        static_cast<size_t>(record->address) + static_cast<size_t>(record->size) > kUserMemoryBytes)
        return -4;
    uint8_t* memory = device.userMemory + record->address;
    if (write)
        std::memcpy(memory, record->buffer, static_cast<size_t>(record->size));
    else
        std::memcpy(record->buffer, memory, static_cast<size_t>(record->size));
    return 1;
}

int request(TqcamLogicDevice* head, int code, int index, void* data)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    // The journal holds the code, the index and whether data was given; the values that some set
    // requests point to follow.
    std::vector<double> arguments{double(code), double(index), data ? 1.0 : 0.0};
    std::string text;
    // The type read from data depends on the code, so a new set request must be added to the group
    // of its type. This is done before enter, so the journal shows the values of failing calls
    // too.
    if (data && (code == 81 || code == 84 || code == 86 || code == 89 || code == 160 || code == 164))
        arguments.push_back(*static_cast<const int*>(data));
    if (data && (code == 100 || code == 112 || code == 114))
        arguments.push_back(*static_cast<const uint8_t*>(data));
    if (data && code == 98) {
        const auto* pair = static_cast<const int32_t*>(data);
        arguments.insert(arguments.end(), {double(pair[0]), double(pair[1])});
    }
    if (data && code == 105) {
        const auto* floats = static_cast<const float*>(data);
        arguments.insert(arguments.end(), {floats[0], floats[1], floats[2]});
    }
    // A path does not fit among the numbers and goes into the journal entry's text.
    if (code == LOGIC_REQUEST_INI_PATH && data)
        text = static_cast<const char*>(data);
    int failure = 0;
    if (enter(device, 111, std::move(arguments), failure, text))
        return failure;
    switch (code) {
    case LOGIC_REQUEST_CONNECTION_STATUS:
        return answerRequest<int>(device, code, data, 1);
    case LOGIC_REQUEST_INI_PATH:
        // A null pointer clears the stored path.
        device.iniPath = data ? static_cast<const char*>(data) : "";
        return 1;
    case 81: case 84: case 86: case 89: case 160: case 164:
        if (!data)
            return -4;
        // Stored under the next code, where the read request looks: a value set with 81 is
        // answered by 82.
        storeRequest<int>(device, code + 1, data);
        return 1;
    case 82: case 85: case 87: case 161: case 165:
        return answerRequest<int>(device, code, data, 0);
    case 80: case 83: case 88:
        return answerRequest<int>(device, code, data, 0x5);
    case LOGIC_REQUEST_READ_USER_DATA:
        return userData(device, data, false);
    case LOGIC_REQUEST_WRITE_USER_DATA:
        return userData(device, data, true);
    case LOGIC_REQUEST_SET_3D_NOISE_REDUCTION:
        if (!data)
            return -4;
        // The two int32 values fill eight bytes, which the get request copies out as one int64.
        storeRequest<int32_t[2]>(device, LOGIC_REQUEST_GET_3D_NOISE_REDUCTION, data);
        return 1;
    case LOGIC_REQUEST_GET_3D_NOISE_REDUCTION:
        return answerRequest<int64_t>(device, code, data, 0);
    case LOGIC_REQUEST_SET_ROTATION: case LOGIC_REQUEST_SET_AE_SCHEME: case LOGIC_REQUEST_SET_AE_MODE:
        if (!data)
            return -4;
        // Relies on the code of each get request following directly on that of its set request.
        storeRequest<uint8_t>(device, code + 1, data);
        return 1;
    case LOGIC_REQUEST_GET_ROTATION: case LOGIC_REQUEST_GET_AE_SCHEME: case LOGIC_REQUEST_GET_AE_MODE:
        return answerRequest<uint8_t>(device, code, data, 0);
    case LOGIC_REQUEST_SET_COLOUR_CORRECTION:
        if (!data)
            return -4;
        storeRequest<float[3]>(device, code + 1, data);
        return 1;
    case LOGIC_REQUEST_GET_COLOUR_CORRECTION:
        if (!data)
            return -4;
        // Until a correction has been set, the caller's three values are left as they are and the
        // answer is still 1.
        if (device.requests[code].size() == sizeof(float[3]))
            std::memcpy(data, device.requests[code].data(), sizeof(float[3]));
        return 1;
    case LOGIC_REQUEST_SET_RGB_LUT: case LOGIC_REQUEST_GET_RGB_LUT:
        // The index picks one of the three tables.
        if (!data || index < 0 || index > 2)
            return -4;
        if (code == LOGIC_REQUEST_SET_RGB_LUT)
            std::memcpy(device.luts[index], data, kLutBytes);
        else
            std::memcpy(data, device.luts[index], kLutBytes);
        return 1;
    case LOGIC_REQUEST_RESTART: case LOGIC_REQUEST_HOLD:
        return 1;
    case LOGIC_REQUEST_TEST_VALUE:
        // The value comes in the index and not through data. It is kept under the request's own
        // code, where requestData finds it.
        storeRequest<int>(device, code, &index);
        return 1;
    case LOGIC_REQUEST_GET_GIGE_DEST_IP:
        if (!data)
            return -4;
        {
            // One number of the address in each int32, so the caller needs room for 16 bytes.
            const int32_t address[4] = {192, 168, 1, 20};
            std::memcpy(data, address, sizeof address);
        }
        return 1;
    case LOGIC_REQUEST_JOIN_MULTICAST: case LOGIC_REQUEST_LEAVE_MULTICAST:
        return data ? 1 : -4;
    default:
        // An unknown code answers -2, apart from the -4 for bad arguments to a known one.
        return -2;
    }
}

// Serves both directions: the read operation passes a buffer, the write operation passes data, and
// the other pointer is null. The level picks one of three numbers.
int serialNumber(TqcamLogicDevice* head, int slot, int level, void* buffer, const void* data, int size, int* transferred)
{
    std::lock_guard<std::mutex> guard(DeviceAccess::mutex(head));
    Device& device = DeviceAccess::state(head);
    int failure = 0;
    if (enter(device, slot, {double(level), double(size)}, failure))
        return failure;
    if (level < 0 || level > 2 || size <= 0)
        return -4;
    // A size of 40 is cut to 32, and 32 is what the caller gets back in transferred.
    const size_t bytes = std::min(static_cast<size_t>(size), kSerialBytes);
    if (buffer)
        std::memcpy(buffer, device.serialNumbers[level], bytes);
    if (data)
        std::memcpy(device.serialNumbers[level], data, bytes);
    if (transferred)
        *transferred = static_cast<int>(bytes);
    return 1;
}

const TqcamLogicDeviceOps& logicDeviceOps()
{
    // Built once and shared by all devices, which is why each operation must find its camera from
    // the head.
    static const TqcamLogicDeviceOps ops = [] {
        using D = TqcamLogicDevice*;
        // Starts with all entries null, so an operation that is not assigned below stays null.
        TqcamLogicDeviceOps o{};
        o.getCapability = getCapability;
        // In the calls below the first number is the operation's own slot, used for the journal
        // and forced failures. For setValues the second is the get slot that receives the values;
        // a wrong one would break the pair without any error.
        o.getPropertyPageInfo = [](D d, void*) { return simpleCall(d, 3); };
        o.readSerialNumber = [](D d, int level, void* buffer, int size, int* got) {
            return serialNumber(d, 4, level, buffer, nullptr, size, got);
        };
        o.writeSerialNumber = [](D d, int level, const void* data, int size, int* put) {
            return serialNumber(d, 5, level, nullptr, data, size, put);
        };
        o.getMediaTypeSel = getMediaTypeSel;
        o.setMediaTypeSel = setMediaTypeSel;
        o.getTransPackLen = [](D d, uint8_t* v) { return getValues(d, 8, v); };
        o.setTransPackLen = [](D d, uint8_t v) { return setValues(d, 9, 8, v); };
        o.getTimeStampUnit = [](D d, int* v) { return getValues(d, 10, v); };
        o.setTimeStampUnit = [](D d, int v) { return setValues(d, 11, 10, v); };
        o.getImageSizeSel = getImageSizeSel;
        o.setImageSizeSel = setImageSizeSel;
        o.getTriggerMode = getTriggerMode;
        o.setTriggerMode = setTriggerMode;
        o.getFrameSpeed = [](D d, uint8_t* v) { return getValues(d, 20, v); };
        o.setFrameSpeed = [](D d, uint8_t v) { return setValues(d, 21, 20, v); };
        o.getRgbMatrixSel = [](D d, int* v) { return getValues(d, 22, v); };
        o.setRgbMatrixSel = [](D d, int v) { return setValues(d, 23, 22, v); };
        o.getExposureTime = getExposureTime;
        o.setExposureTime = setExposureTime;
        o.getAe = [](D d, int* state, uint8_t* target) { return getValues(d, 26, state, target); };
        // The third argument is stored behind state and target; getAe and autoExpose read the
        // first two.
        o.setAe = [](D d, int state, uint8_t target, int third) { return setValues(d, 27, 26, state, target, third); };
        o.getAnalogGain = [](D d, float* v) { return getValues(d, 28, v); };
        o.setAnalogGain = [](D d, float v) { return setValues(d, 29, 28, v); };
        o.getAeWindow = [](D d, int* x, int* y, int* w, int* h) { return getValues(d, 30, x, y, w, h); };
        o.setAeWindow = [](D d, uint16_t x, uint16_t y, uint16_t w, uint16_t h) { return setValues(d, 31, 30, x, y, w, h); };
        o.getAntiFlicker = [](D d, int* state, uint8_t* frequency) { return getValues(d, 32, state, frequency); };
        o.setAntiFlicker = [](D d, int state, uint8_t frequency) { return setValues(d, 33, 32, state, frequency); };
        o.getImageSize = getImageSize;
        o.setImageSize = setImageSize;
        o.getResolutionModeSelForTrig = [](D d, int* v) { return getValues(d, 36, v); };
        o.setResolutionModeSelForTrig = [](D d, int v) { return setValues(d, 37, 36, v); };
        o.getImageSizeSelForTrig = [](D d, int* v) { return getValues(d, 38, v); };
        o.setImageSizeSelForTrig = [](D d, int v) { return setValues(d, 39, 38, v); };
        o.getExposureSelForTrig = [](D d, int* v) { return getValues(d, 40, v); };
        o.setExposureSelForTrig = [](D d, int v) { return setValues(d, 41, 40, v); };
        o.getExposureTimeForTrig = [](D d, uint64_t* e, uint64_t* high, uint64_t* low) { return getValues(d, 42, e, high, low); };
        o.setExposureTimeForTrig = [](D d, uint64_t e) { return setValues(d, 43, 42, e); };
        o.getAnalogGainForTrig = [](D d, float* v) { return getValues(d, 44, v); };
        o.setAnalogGainForTrig = [](D d, float v) { return setValues(d, 45, 44, v); };
        o.getImageSizeForTrig = getImageSizeForTrig;
        o.setImageSizeForTrig = setImageSizeForTrig;
        o.setTriggerCount = [](D d, int one, int zero, uint8_t count) { return record(d, 49, one, zero, count); };
        // The pulse calls are numbered the other way round from the pairs above: set is 50 and get
        // is 51. The strobe pulse is likewise 52 and 53.
        o.setTriggerPulse = [](D d, int style, unsigned w, unsigned delay, unsigned filter) {
            return setValues(d, 50, 51, style, w, delay, filter);
        };
        o.getTriggerPulse = [](D d, int* style, int* w, int* delay, int* filter) { return getValues(d, 51, style, w, delay, filter); };
        o.setStrobePulse = [](D d, int style, unsigned w, unsigned delay) { return setValues(d, 52, 53, style, w, delay); };
        o.getStrobePulse = [](D d, int* style, int* w, int* delay) { return getValues(d, 53, style, w, delay); };
        o.softwareTrigger = softwareTrigger;
        o.oneShotWhiteBalance = oneShotWhiteBalance;
        o.oneShotBlackLevel = [](D d) { return simpleCall(d, 56); };
        o.getMirrorHorizontal = [](D d, int* v) { return getValues(d, 57, v); };
        o.setMirrorHorizontal = [](D d, int v) { return setValues(d, 58, 57, v); };
        o.getMirrorVertical = [](D d, int* v) { return getValues(d, 59, v); };
        o.setMirrorVertical = [](D d, int v) { return setValues(d, 60, 59, v); };
        o.getInverse = [](D d, int* v) { return getValues(d, 61, v); };
        o.setInverse = [](D d, int v) { return setValues(d, 62, 61, v); };
        o.getMonochrome = [](D d, int* v) { return getValues(d, 63, v); };
        o.setMonochrome = [](D d, int v) { return setValues(d, 64, 63, v); };
        o.getAwbState = [](D d, int* v) { return getValues(d, 65, v); };
        o.setAwbState = [](D d, int v) { return setValues(d, 66, 65, v); };
        o.getWbWindow = [](D d, int* x, int* y, int* w, int* h) { return getValues(d, 67, x, y, w, h); };
        o.setWbWindow = [](D d, uint16_t x, uint16_t y, uint16_t w, uint16_t h) { return setValues(d, 68, 67, x, y, w, h); };
        o.getGamma = [](D d, int* state, uint8_t* v) { return getValues(d, 69, state, v); };
        o.setGamma = [](D d, int state, uint8_t v) { return setValues(d, 70, 69, state, v); };
        o.getContrast = [](D d, int* state, uint8_t* v) { return getValues(d, 71, state, v); };
        o.setContrast = [](D d, int state, uint8_t v) { return setValues(d, 72, 71, state, v); };
        o.getSaturation = [](D d, int* state, uint8_t* v) { return getValues(d, 73, state, v); };
        o.setSaturation = [](D d, int state, uint8_t v) { return setValues(d, 74, 73, state, v); };
        o.getColourGains = [](D d, int* unused, float* r, float* g, float* b) { return getValues(d, 75, unused, r, g, b); };
        o.setColourGains = [](D d, int one, float r, float g, float b) { return setValues(d, 76, 75, one, r, g, b); };
        o.getBlackLevel = [](D d, int* state, int* r, int* g, int* b) { return getValues(d, 77, state, r, g, b); };
        // The maximum is kept as a fifth value, which getBlackLevel does not hand out.
        o.setBlackLevel = [](D d, int state, int r, int g, int b, int maximum) {
            return setValues(d, 78, 77, state, r, g, b, maximum);
        };
        o.getSharpness = [](D d, int* state, uint8_t* v) { return getValues(d, 79, state, v); };
        o.setSharpness = [](D d, int state, uint8_t v) { return setValues(d, 80, 79, state, v); };
        o.getNoiseReduction = [](D d, int* state, int* level) { return getValues(d, 81, state, level); };
        o.setNoiseReduction = [](D d, int state, int level) { return setValues(d, 82, 81, state, level); };
        o.getDeadPixelCorrection = [](D d, int, int* state) { return getValues(d, 83, state); };
        o.setDeadPixelCorrection = [](D d, int state, int zero) { return setValues(d, 84, 83, state, zero); };
        o.createDefectCorrectionInfo = [](D d, int write) { return record(d, 85, write); };
        // Needs nine floats. They are journalled and have no effect on the frames drawn.
        o.applyColourMatrix = [](D d, const float* m) {
            return record(d, 88, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
        };
        o.getRgbMapping = [](D d, int* v) { return getValues(d, 89, v); };
        o.setRgbMapping = [](D d, int v) { return setValues(d, 90, 89, v); };
        o.setImageProcessing = [](D d, ImgpObject* processing) { return record(d, 91, processing ? 1 : 0); };
        // Both names are joined as "link|name" in the journal entry's text, and neither may be
        // null.
        o.open = [](D d, const char* link, const char* name) {
            std::lock_guard<std::mutex> guard(DeviceAccess::mutex(d));
            int failure = 0;
            return enter(DeviceAccess::state(d), 92, {}, failure, std::string(link) + "|" + name) ? failure : 1;
        };
        // Journals the call and leaves the video state alone; the device object goes away in
        // legacyDeleteDevice.
        o.close = [](D d) { return simpleCall(d, 93); };
        o.prepare = [](D d) { return simpleCall(d, 94); };
        o.loadParameters = loadParameters;
        o.startVideo = startVideo;
        o.stopVideo = stopVideo;
        o.getFrame = getFrame;
        o.releaseFrame = releaseFrame;
        o.saveParameters = [](D d, uint8_t team) { return record(d, 104, team); };
        o.saveParametersToIni = [](D d) { return simpleCall(d, 108); };
        o.powerUp = [](D d) { return simpleCall(d, 109); };
        o.powerDown = [](D d) { return simpleCall(d, 110); };
        o.request = request;
        o.showSettingPage = [](D d, HalixWindow parent) { return record(d, 112, parent ? 1 : 0); };
        return o;
    }();
    return ops;
}

}  // namespace

// A result of 1 means success and so removes the forced failure. The camera keeps its own map
// besides the device's, so failures can be set before the camera is opened and last through later
// openings.
void SimulatedLegacyCamera::failSlot(int slot, int result)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (result == 1)
        failures.erase(slot);
    else
        failures[slot] = result;
    if (device)
        device->failures = failures;
}

void SimulatedLegacyCamera::failFrames(int result, int count)
{
    std::lock_guard<std::mutex> guard(mutex);
    // Has no effect before the first opening, and a new Device starts without frame failures,
    // unlike the failures set by slot.
    if (device) {
        device->failFrameResult = result;
        device->failFrameCount = count;
    }
}

void SimulatedLegacyCamera::holdFrames(bool held)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (!device)
        return;
    device->framesHeld = held;
    // The count restarts when a hold begins and not when it ends, so it can still be read
    // afterwards.
    if (held)
        device->heldReads = 0;
    // Lets a read that is waiting in the hold go on as soon as the hold is lifted.
    device->frameSignal.notify_all();
}

uint64_t SimulatedLegacyCamera::heldReads() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return device ? device->heldReads : 0;
}

int SimulatedLegacyCamera::frameFailuresLeft() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return device ? device->failFrameCount : 0;
}

void SimulatedLegacyCamera::setFrameCounters(uint32_t first, uint32_t second, uint32_t third)
{
    std::lock_guard<std::mutex> guard(mutex);
    // The counters live in the head, so an opened and not yet deleted device is needed.
    if (device && device->object) {
        device->object->head.frameCounters[0] = first;
        device->object->head.frameCounters[1] = second;
        device->object->head.frameCounters[2] = third;
    }
}

void SimulatedLegacyCamera::setFramePeriod(uint32_t milliseconds)
{
    std::lock_guard<std::mutex> guard(mutex);
    // Kept in the settings as well, so that it holds for the next opening. A frame already planned
    // keeps its time.
    settings.framePeriodMs = milliseconds;
    if (device)
        device->framePeriodMs = milliseconds;
}

void SimulatedLegacyCamera::settleAutoExposure(uint64_t exposure)
{
    std::lock_guard<std::mutex> guard(mutex);
    // Does nothing while automatic exposure is off. Otherwise the exposure applies at once, and
    // autoExpose writes it back before each later frame of this Device.
    if (device && device->values[26][0] != 0) {
        device->values[24][0] = static_cast<double>(exposure);
        device->heldExposure = static_cast<double>(exposure);
    }
}

std::vector<JournalEntry> SimulatedLegacyCamera::journal() const
{
    std::lock_guard<std::mutex> guard(mutex);
    // A copy, so the caller can go through it while further calls are journalled.
    return device ? device->journal : std::vector<JournalEntry>{};
}

std::vector<JournalEntry> SimulatedLegacyCamera::journalOf(int slot) const
{
    std::vector<JournalEntry> entries;
    // journal() takes the mutex itself; locking it here as well would block forever, since the
    // mutex is not recursive.
    for (const JournalEntry& entry : journal())
        if (entry.slot == slot)
            entries.push_back(entry);
    return entries;
}

void SimulatedLegacyCamera::clearJournal()
{
    std::lock_guard<std::mutex> guard(mutex);
    if (device)
        device->journal.clear();
}

uint64_t SimulatedLegacyCamera::framesDelivered() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return delivered + (device ? device->framesDelivered : 0);
}

bool SimulatedLegacyCamera::deviceExists() const
{
    std::lock_guard<std::mutex> guard(mutex);
    // The Device alone proves nothing, because it stays behind for its journal after the library
    // has deleted the object.
    return device && device->object;
}

std::vector<uint8_t> SimulatedLegacyCamera::requestData(int code) const
{
    std::lock_guard<std::mutex> guard(mutex);
    if (!device)
        return {};
    // Looks under the code where the bytes were stored: what request 81 set is found under 82.
    const auto found = device->requests.find(code);
    return found == device->requests.end() ? std::vector<uint8_t>{} : found->second;
}

std::string SimulatedLegacyCamera::iniPath() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return device ? device->iniPath : std::string();
}

std::shared_ptr<SimulatedLegacyCamera> plugLegacyCamera(const std::string& driverTitle, LegacyCameraConfig config)
{
    // Made through a shared pointer because createDevice calls shared_from_this. The list and the
    // caller then share the camera.
    auto camera = std::make_shared<SimulatedLegacyCamera>(std::move(config));
    std::lock_guard<std::mutex> guard(bus().mutex);
    bus().cameras.emplace_back(driverTitle, camera);
    return camera;
}

void unplugLegacyCamera(const std::shared_ptr<SimulatedLegacyCamera>& camera)
{
    std::lock_guard<std::mutex> guard(bus().mutex);
    auto& cameras = bus().cameras;
    // Takes the camera off the list only. A device that is open goes on working, since the camera
    // holds itself until that device is deleted.
    cameras.erase(std::remove_if(cameras.begin(), cameras.end(), [&](const auto& entry) { return entry.second == camera; }),
                  cameras.end());
}

void unplugAllLegacyCameras()
{
    std::lock_guard<std::mutex> guard(bus().mutex);
    bus().cameras.clear();
    bus().overrides.clear();
}

void setLegacyListOverride(const std::string& driverTitle, int result, int count)
{
    std::lock_guard<std::mutex> guard(bus().mutex);
    // An empty title lifts the overrides of all titles.
    if (driverTitle.empty())
        bus().overrides.clear();
    else
        bus().overrides[driverTitle] = {result, count};
}

int legacyGetLogicCameraList(const std::string& driverTitle, HalixDeviceInfo* records, int* count)
{
    std::lock_guard<std::mutex> guard(bus().mutex);
    const auto forced = bus().overrides.find(driverTitle);
    // An override wins over the plugged cameras and leaves the records unwritten, even when its
    // count is above 0.
    if (forced != bus().overrides.end()) {
        *count = forced->second.second;
        return forced->second.first;
    }
    int listed = 0;
    for (const auto& [title, camera] : bus().cameras) {
        // Further cameras are left out once the list is full, so records must have room for
        // kLogicCameraListSize entries.
        if (title != driverTitle || listed >= kLogicCameraListSize)
            continue;
        const LegacyCameraConfig& config = camera->config();
        HalixDeviceInfo& record = records[listed++];
        std::memset(&record, 0, sizeof record);
        record.driverWord = config.driverWord;
        copyText(record.vendor, config.vendor);
        copyText(record.model, config.model);
        copyText(record.friendlyName, config.friendlyName);
        copyText(record.linkName, config.linkName);
    }
    *count = listed;
    return 1;
}

int legacyCreateLogicDevice(const std::string& driverTitle, const char* friendlyName, TqcamLogicDevice** out)
{
    std::shared_ptr<SimulatedLegacyCamera> found;
    // A null name is treated as an empty one.
    const std::string name = friendlyName ? friendlyName : "";
    {
        // An exact name comes first, and among equal names the camera plugged last is taken.
        // deviceExists locks the camera's mutex inside this lock, so code holding a camera's mutex
        // must not ask for the bus.
        std::lock_guard<std::mutex> guard(bus().mutex);
        for (const auto& [title, camera] : bus().cameras)
            if (title == driverTitle && camera->config().friendlyName == name)
                found = camera;
        // The library names a camera listed without a name of its own; such a name opens
        // the first unnamed camera that has no device yet.
        for (const auto& [title, camera] : bus().cameras)
            if (!found && title == driverTitle && name.rfind("Based Camera #", 0) == 0 &&
                camera->config().friendlyName.size() < 4 && !camera->deviceExists())
                found = camera;
    }
    // The library gets 0 when no camera matches, and also when createDevice finds the camera
    // already open.
    if (!found || !out)
        return 0;
    return found->createDevice(out) ? 1 : 0;
}

void legacyDeleteDevice(TqcamLogicDevice* head)
{
    // A null device is ignored, so deleting after a failed creation does nothing.
    if (head)
        cameraOf(head)->deleteDevice(head);
}

bool SimulatedLegacyCamera::createDevice(TqcamLogicDevice** out)
{
    std::lock_guard<std::mutex> guard(mutex);
    // One opening at a time: a second is refused until deleteDevice has cleared the object.
    if (device && device->object)
        return false;
    // Drops the state left from the former opening, its journal included, and starts from the
    // configured values.
    device = std::make_unique<Device>(settings);
    // The forced failures are the camera's and must be copied into each new Device.
    device->failures = failures;
    auto* object = new LegacyDeviceObject{};
    object->head.ops = &logicDeviceOps();
    std::copy(settings.version, settings.version + 4, object->head.version);
    object->camera = this;
    device->object = object;
    // Keeps the camera alive while the library holds the head, even if it is unplugged and the
    // caller has let go of it. deleteDevice undoes this.
    self = shared_from_this();
    *out = &object->head;
    return true;
}

void SimulatedLegacyCamera::deleteDevice(TqcamLogicDevice* head)
{
    // Declared outside the locked block on purpose. It may take over the last reference, and then
    // the camera, mutex included, is destroyed only after the guard has unlocked that mutex.
    std::shared_ptr<SimulatedLegacyCamera> keep;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (!device || &device->object->head != head)
            return;
        device->videoOn = false;
        device->frameSignal.notify_all();
        delivered += device->framesDelivered;
        // Frees only what the library pointed to; the Device stays so that its journal and
        // requests can be read afterwards.
        delete device->object;
        device->object = nullptr;
        keep = std::move(self);
    }
}

}  // namespace outside::usb3

/*
 * Simulates cameras behind a C-style table of device functions, so that a program can list,
 * create, configure and run them without hardware. A bus lists the plugged cameras by driver
 * title; creating a device builds a state of byte records and configuration texts, and each
 * function of the table journals its call and looks for an injected result before it acts. Frames
 * reach the caller through callbacks from a delivery thread or through a polled fetch; both adjust
 * exposure and white balance first and render the scene from the same records. One mutex guards
 * the bus and one guards each device. Frames need a started, connected device.
 */
#include <outside/usb3/AutoExposure.h>
#include <outside/usb3/NewModelCamera.h>
#include <outside/usb3/ThrownFaults.h>
#include <outside/usb3/WhiteBalance.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <sstream>
#include <thread>

namespace outside::usb3 {

namespace {

using Clock = std::chrono::steady_clock;
namespace tq = tqcam;

// userData refuses a range that ends beyond this size: address 250 with 6 bytes ends at 256 and
// fits, with 7 bytes it is refused.
constexpr size_t kUserMemoryBytes = 256;
// The room of one stored serial number; a longer transfer is cut to it and the caller is told the
// shortened size.
constexpr size_t kSerialBytes = 64;
// recordOf allocates at least this much for the control record and transferSize moves exactly this
// much, so the two must stay in step.
constexpr size_t kControlRecordBytes = 16;
// The longest piece of the choice list that configText answers; a longer list is cut wherever the
// limit falls, even inside a choice.
constexpr int kChoiceWindow = 255;
// The state word of the auto-exposure record while automatic exposure runs.
constexpr int32_t kAutoExposureOn = 2;
// The state words of the white-balance record: off, balance once, balance continuously.
constexpr int32_t kWhiteBalanceOff = 0;
// setParam carries this state out at once and then writes the off state back, so it does not last
// until the next frame.
constexpr int32_t kWhiteBalanceOnce = 1;
constexpr int32_t kWhiteBalanceAuto = 2;

// The settings of the picture, which the driver's defaults restore: their records and their
// configuration texts.
constexpr int kPictureSettings[] = {tq::kExposure,   tq::kAnalogGain, tq::kBlackLevel,    tq::kDigitalGain,
                                    tq::kSaturation, tq::kGamma,      tq::kContrast,      tq::kSharpness,
                                    tq::kNoiseReduction, tq::kNoiseReduction3d, tq::kAutoExposure,
                                    tq::kWhiteBalance, tq::kMirror,   tq::kInverse,       tq::kMonochrome};
// restoreDefaults looks these names up with at(), which throws for an unknown key, so each must
// also stand in the constructor's table of texts.
constexpr const char* kPictureTexts[] = {"PixelRate", "Color", "Interpolation", "AE"};

// The plugged cameras and the created devices are held apart, because a device may outlive its
// camera's place in the list.
struct NewBus {
    std::mutex mutex;  // guards cameras, overrides, devices
    // A list and not a map: several cameras can share a driver title, and the order of plugging is
    // the order in which they are enumerated.
    std::vector<std::pair<std::string, std::shared_ptr<SimulatedNewCamera>>> cameras;
    // By driver title, the result that newModelEnumDevice answers in place of a real listing.
    std::map<std::string, int> overrides;
    // Every device keeps its camera, even when the camera is unplugged meanwhile.
    std::map<TqcamDevice*, std::shared_ptr<SimulatedNewCamera>> devices;
};

NewBus& bus()
{
    // Built on first use, and the language makes that first use thread-safe, so cameras can be
    // plugged even while other static objects are being set up.
    static NewBus instance;
    return instance;
}

// Callers must hold the bus mutex for as long as they use the returned reference.
std::map<TqcamDevice*, std::shared_ptr<SimulatedNewCamera>>& liveDevices()
{
    return bus().devices;
}

// Fills the rest of the field with zeros and keeps the last byte for the terminator: a field of 4
// characters takes "abc" from "abcdef". An empty text leaves the field all zero.
template <size_t N>
void copyText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The record a camera is listed with and answers for its device information.
TqcamDeviceInfo deviceInfoOf(const NewModelCameraConfig& config)
{
    // Zeroed first, so that whatever the copies below don't fill goes out as zero and not as stray
    // memory.
    TqcamDeviceInfo info{};
    copyText(info.vendor, config.vendor);
    copyText(info.model, config.model);
    copyText(info.secondText, config.secondText);
    copyText(info.firmware, config.firmware);
    copyText(info.version, config.version);
    copyText(info.storedVersion, config.storedVersion);
    copyText(info.parameterFile, config.parameterFile);
    copyText(info.friendlyName, config.friendlyName);
    copyText(info.creationText, config.creationText);
    copyText(info.product, config.product);
    return info;
}

// An empty list gives no choices at all, and a closing '|' adds none, while "A||B" gives three
// with an empty one in the middle. The positions matter, since applyChoice takes an index into
// this result.
std::vector<std::string> splitChoices(const std::string& list)
{
    std::vector<std::string> choices;
    std::stringstream stream(list);
    std::string choice;
    while (std::getline(stream, choice, '|'))
        choices.push_back(choice);
    return choices;
}

// The 8-bit raw format code of a colour-filter pattern.
int eightBitCode(Cfa cfa)
{
    switch (cfa) {
    case Cfa::GR: return 11;
    case Cfa::RG: return 12;
    case Cfa::GB: return 13;
    case Cfa::BG: return 14;
    case Cfa::Mono: break;
    }
    // Mono leaves the switch and ends here. Without a default label, compilers can warn when a new
    // pattern is added to the enumeration but not to the cases.
    return 3;
}

// The pattern word of the media record (1 RG, 2 GR, 3 GB, 4 BG) and of the frame header
// (1 BG, 2 GR, 3 GB, 4 RG).
int mediaPattern(Cfa cfa)
{
    switch (cfa) {
    case Cfa::RG: return 1;
    case Cfa::GR: return 2;
    case Cfa::GB: return 3;
    case Cfa::BG: return 4;
    case Cfa::Mono: break;
    }
    // A mono sensor has no pattern word of its own and is recorded as 0.
    return 0;
}

// By the numbering above, GR and GB agree with mediaPattern while RG and BG change places, so a
// mix-up of the two functions would show on just half of the colour sensors.
int headerPattern(Cfa cfa)
{
    switch (cfa) {
    case Cfa::BG: return TQCAM_BG;
    case Cfa::GR: return TQCAM_GR;
    case Cfa::GB: return TQCAM_GB;
    case Cfa::RG: return TQCAM_RG;
    case Cfa::Mono: break;
    }
    return TQCAM_MONO;
}

// Any class not named here counts as 8 bits, the RGB class included.
int bitsOfClass(int sampleClass)
{
    return sampleClass == TQCAM_CLASS_10 ? 10 : sampleClass == TQCAM_CLASS_12 ? 12 : sampleClass == TQCAM_CLASS_16 ? 16 : 8;
}

// A raw plane: 8-bit samples, or MSB-aligned samples in little-endian 16-bit words.
std::vector<uint8_t> renderPlane(const Scene& scene, Cfa cfa, int sampleClass, int width, int height)
{
    // The 8-bit class takes a renderer of its own and returns one plane straight from it; the
    // wider classes are put together sample by sample below.
    if (sampleClass == TQCAM_CLASS_8)
        return renderRaw(scene, eightBitCode(cfa), width, height);
    RawFormat format{cfa, bitsOfClass(sampleClass), RawFormat::Layout::Word};
    // The width is widened before the multiplication, so the product is formed in size_t and not
    // in int. Each sample takes two bytes.
    std::vector<uint8_t> words(static_cast<size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint16_t sample = sampleAt(scene, format, x, y, width, height);
            // Rows follow each other without padding: at width 8, the sample at x 3, y 1 starts at
            // byte (8 + 3) * 2 = 22.
            uint8_t* out = &words[(static_cast<size_t>(y) * width + x) * 2];
            // The low byte is stored first by hand, so the plane is little-endian whatever the
            // byte order of the host.
            out[0] = static_cast<uint8_t>(sample);
            out[1] = static_cast<uint8_t>(sample >> 8);
        }
    return words;
}

// RAW14 shares the 16-bit class with RAW16, so it is rendered with 16 bits. A name not listed
// here, the empty one included, falls back to the 8-bit class.
int sourceClass(const std::string& source)
{
    if (source == "RAW10")
        return TQCAM_CLASS_10;
    if (source == "RAW12")
        return TQCAM_CLASS_12;
    if (source == "RAW14" || source == "RAW16")
        return TQCAM_CLASS_16;
    return TQCAM_CLASS_8;
}

}  // namespace

// One configuration text: what may be chosen and what is chosen. The value is one of the choices,
// or empty when there are none.
struct ConfigState {
    // In the order of the configuration. For QuickROI and ReadOut the index also selects the
    // geometry, so the order must not be changed.
    std::vector<std::string> choices;
    std::string value;
};

// The handle that callers hold points to head. stateOf casts it back to this struct, which works
// because head is the first member; nothing may be placed before it.
struct NewDeviceObject {
    TqcamDevice head;
    // A pointer back to the enclosing device, which owns this object, so it must not be deleted
    // through here.
    SimulatedNewCamera::Device* state;
};

// The whole state of one created device. Apart from the constructor, the destructor and deliver,
// which takes the mutex itself, the methods expect the caller to hold the mutex.
struct SimulatedNewCamera::Device {
    explicit Device(const NewModelCameraConfig& config);
    ~Device();

    // Creates a record on first touch and fills it with the sentinel, so bytes nobody has set can
    // be told apart. An emptied record is refilled in the same way. Since a mere look creates the
    // entry, getParam must test for existence before it comes here.
    std::vector<uint8_t>& recordOf(int code)
    {
        std::vector<uint8_t>& bytes = records[code];
        if (bytes.empty())
            bytes.assign(std::max<size_t>(tq::recordSize(code), code == tq::kControlRecord ? kControlRecordBytes : 4),
                         kRecordSentinel);
        return bytes;
    }
    // Copies bytes instead of casting, since an offset need not be aligned for T. The offset plus
    // the size of T must lie within the record; nothing here checks it.
    template <typename T>
    void put(int code, size_t offset, T value)
    {
        std::memcpy(recordOf(code).data() + offset, &value, sizeof value);
    }
    // The type must be named by the caller and must match the one put there. A field that was
    // never set reads as sentinel bytes, which factor later has to cope with.
    template <typename T>
    T read(int code, size_t offset)
    {
        T value;
        std::memcpy(&value, recordOf(code).data() + offset, sizeof value);
        return value;
    }
    // Read from the record on each call, so a size set through setParam or a QuickROI choice takes
    // effect with the next frame.
    int imageWidth() { return read<int32_t>(tq::kImageSize, tq::imagesize::kWidth); }
    int imageHeight() { return read<int32_t>(tq::kImageSize, tq::imagesize::kHeight); }
    void applyChoice(const std::string& name, size_t index);
    void restoreDefaults();
    double toneOf(int code);
    SensorResponse response();
    void autoExpose();
    void balanceWhite();
    void adjustBeforeFrame();
    void deliver();
    TqcamFrameHeader frameHeader(int width, int height);

    NewDeviceObject object{};
    // A copy taken at creation. Being const, it can be read by deliver while the lock is released
    // for the callbacks.
    const NewModelCameraConfig config;
    std::mutex mutex;  // guards everything below but the counters
    std::map<int, std::vector<uint8_t>> records;
    // By name. The constructor enters the names that configText accepts.
    std::map<std::string, ConfigState> configs;
    // The records and configuration texts as the camera starts.
    std::map<int, std::vector<uint8_t>> defaultRecords;
    std::map<std::string, ConfigState> defaultConfigs;
    // The calls in the order they came in, refused ones included, until clearJournal empties it.
    std::vector<NewModelCall> journal;
    // The result to inject for an operation and its code. What the code is depends on the
    // operation: the parameter for GetParam and SetParam, the timeout for GetFrame, the mode for
    // Open, and -1 for Start, Stop and Close.
    std::map<std::pair<std::string, int>, int> failures;
    // Starts as zeros and is not among the things restoreDefaults resets.
    uint8_t userMemory[kUserMemoryBytes] = {};
    // One row for each of the three consecutive serial number codes.
    uint8_t serialNumbers[3][kSerialBytes] = {};
    // Shared by both callbacks: setting either of them replaces the context for the other too.
    void* context = nullptr;
    TqcamFrameCallback rawCallback = nullptr;
    TqcamFrameCallback processedCallback = nullptr;
    bool opened = false;
    bool started = false;
    bool connected = true;
    // Tells the delivery thread to end. The stop function clears it after the join, so that a
    // later start can run a new thread.
    bool stopDelivery = false;
    // Apart from the const configuration, because setFramePeriod may change it while the device
    // lives.
    uint32_t framePeriodMs;
    // Shared by the delivery thread and a waiting getFrame. Starting, stopping, writing the pause
    // record and changing the connection all notify it.
    std::condition_variable wake;
    // Joinable while a delivery thread belongs to the device; the start function relies on this to
    // avoid a second one.
    std::thread delivery;
    // The callbacks get a pointer into this buffer. It keeps its contents between frames so that
    // an unchanged picture need not be rendered again.
    std::vector<uint8_t> raw;
    std::vector<uint8_t> rgb;
    // The header filled by getFrame points into these two planes, so a fetched frame holds until
    // the next fetch or the deletion of the device.
    std::vector<uint8_t> fetchedPlane1;
    std::vector<uint8_t> fetchedPlane2;
    Clock::time_point nextFrame{};
    // Counted on by both the callbacks and the polled frames, and not reset by a stop.
    uint64_t frameNumber = 0;
    // Atomic because deliver counts while the mutex is released and rawCallbacks reads without it.
    std::atomic<uint64_t> rawCount{0};
    std::vector<uint64_t> callbackTimes;  // guarded by mutex
    // What the buffer raw was last rendered for. The starting class of -1 and the zero size make
    // the first frame render.
    int renderedWidth = 0;
    int renderedHeight = 0;
    int renderedClass = -1;
    SensorResponse renderedResponse;
    std::atomic<uint64_t> processedCount{0};
    std::atomic<uint64_t> fetched{0};
};

// The order matters: records first, then the texts, then the first resolution and source, which
// write into the records again, and last the snapshot that restoreDefaults goes back to.
SimulatedNewCamera::Device::Device(const NewModelCameraConfig& settings) : config(settings), framePeriodMs(settings.framePeriodMs)
{
    // Stays null until createDevice installs the function table.
    object.head.ops = nullptr;
    object.state = this;
    const TqcamDeviceInfo info = deviceInfoOf(config);
    std::memcpy(recordOf(tq::kDeviceInfo).data(), &info, sizeof info);

    put<int32_t>(tq::kMediaInfo, tq::media::kSensorFlag, 1);
    put<int32_t>(tq::kMediaInfo, tq::media::kPattern, mediaPattern(config.cfa));
    put<int32_t>(tq::kMediaInfo, tq::media::kMaxWidth, config.maxWidth);
    put<int32_t>(tq::kMediaInfo, tq::media::kMaxHeight, config.maxHeight);
    put<int32_t>(tq::kDeviceLimit, 0, config.deviceLimit);
    put<uint8_t>(tq::kConnection, 0, 1);
    for (int i = 0; i < 3; ++i)
        put<int32_t>(tq::kInterfaceVersion, static_cast<size_t>(i) * 4, config.interfaceVersion[i]);
    put<uint8_t>(tq::kDeadPixel, tq::deadpixel::kOn, 0);
    put<uint8_t>(tq::kDeadPixel, tq::deadpixel::kCorrection, 7);
    put<uint8_t>(tq::kControlFlag, tq::controlflag::kFlag, 0);
    put<int32_t>(tq::kFrameStatistics, tq::statistics::kDelivered, 0);
    put<int32_t>(tq::kFrameStatistics, tq::statistics::kLost, 0);
    put<float>(tq::kFrameStatistics, tq::statistics::kRate, 0.0f);
    put<int32_t>(tq::kPulses, tq::pulses::kTriggerType, 4);
    put<int32_t>(tq::kPulses, tq::pulses::kStrobeStyle, 2);
    put<int32_t>(tq::kPulses, tq::pulses::kTriggerCount, 1);
    for (size_t offset : {tq::pulses::kTriggerFilter, tq::pulses::kTriggerDelay, tq::pulses::kStrobeDelay,
                          tq::pulses::kStrobeWidth, tq::pulses::kTriggerWidth})
        put<double>(tq::kPulses, offset, 0.0);
    put<uint8_t>(tq::kImageSize, tq::imagesize::kRoiEx, 0);
    put<uint8_t>(tq::kImageSize, tq::imagesize::kRoi, 0);
    // The full size starts at the sensor's maximum; a ReadOut choice later shrinks it.
    put<int32_t>(tq::kImageSize, tq::imagesize::kFullWidth, config.maxWidth);
    put<int32_t>(tq::kImageSize, tq::imagesize::kFullHeight, config.maxHeight);
    put<int32_t>(tq::kImageSize, tq::imagesize::kMinWidth, 8);
    put<int32_t>(tq::kImageSize, tq::imagesize::kMinHeight, 8);
    put<uint8_t>(tq::kPause, 0, 0);
    // Against the default of 10000 this range lets autoExpose work with factors from 0.001 to 100.
    put<double>(tq::kExposure, tq::exposure::kMaximum, 1000000.0);
    put<double>(tq::kExposure, tq::exposure::kMinimum, 10.0);
    put<double>(tq::kExposure, tq::exposure::kDefault, 10000.0);
    put<double>(tq::kExposure, tq::exposure::kApply, 10000.0);
    put<double>(tq::kExposure, tq::exposure::kCurrent, 10000.0);
    put<int32_t>(tq::kExposure, tq::exposure::kAntiFlicker, 0);
    // The default equals the minimum, so the automatic exposure can raise the analog gain up to
    // sixteenfold but not lower it below the start.
    put<float>(tq::kAnalogGain, tq::analoggain::kMaximum, 16.0f);
    put<float>(tq::kAnalogGain, tq::analoggain::kMinimum, 1.0f);
    put<float>(tq::kAnalogGain, tq::analoggain::kDefault, 1.0f);
    put<float>(tq::kAnalogGain, tq::analoggain::kCurrent, 1.0f);
    put<uint8_t>(tq::kBlackLevel, tq::blacklevel::kOn, 0);
    put<uint8_t>(tq::kBlackLevel, tq::blacklevel::kByte3, 0x11);
    put<float>(tq::kBlackLevel, tq::blacklevel::kLevel, 0.0f);
    put<uint8_t>(tq::kDigitalGain, tq::digitalgain::kSupported, 1);
    // The three colour blocks share one inner layout, so a field is reached by adding its offset
    // to that of the block. balanceWhite takes its limits from here.
    for (size_t block : {tq::digitalgain::kBlue, tq::digitalgain::kGreen, tq::digitalgain::kRed}) {
        put<float>(tq::kDigitalGain, block + tq::digitalgain::kMaximum, 4.0f);
        put<float>(tq::kDigitalGain, block + tq::digitalgain::kMinimum, 0.25f);
        put<float>(tq::kDigitalGain, block + tq::digitalgain::kDefault, 1.0f);
        put<float>(tq::kDigitalGain, block + tq::digitalgain::kCurrent, 1.0f);
    }
    // These settings share one record layout. Sharpness and both noise reductions start switched
    // off at 0; saturation, gamma and contrast start switched on at 128, which toneOf turns into a
    // neutral factor of 1.
    for (int code : {tq::kSaturation, tq::kGamma, tq::kContrast, tq::kSharpness, tq::kNoiseReduction, tq::kNoiseReduction3d}) {
        const bool small = code == tq::kNoiseReduction || code == tq::kNoiseReduction3d;
        const int byDefault = code == tq::kSharpness || small ? 0 : 128;
        put<uint8_t>(code, tq::setting::kSupported, 1);
        put<uint8_t>(code, tq::setting::kOn, code == tq::kSharpness || small ? 0 : 1);
        put<int32_t>(code, tq::setting::kMinimum, 0);
        put<int32_t>(code, tq::setting::kMaximum, small ? 10 : 255);
        put<int32_t>(code, tq::setting::kDefault, byDefault);
        put<int32_t>(code, tq::setting::kCurrent, byDefault);
    }
    // The same value as kAutoExposureOn, so automatic exposure works from the first frame until a
    // caller switches it off.
    put<int32_t>(tq::kAutoExposure, tq::autoexposure::kState, 2);
    put<int32_t>(tq::kAutoExposure, tq::autoexposure::kMode, 2);
    put<int32_t>(tq::kAutoExposure, tq::autoexposure::kEntry24, 16);
    put<int32_t>(tq::kAutoExposure, tq::autoexposure::kEntry28, 220);
    // Depends on the scene and goes into two fields; autoExpose reads the one at kTarget.
    const int target = defaultAutoExposureTarget(config.scene);
    put<int32_t>(tq::kAutoExposure, tq::autoexposure::kEntry36, target);
    put<int32_t>(tq::kAutoExposure, tq::autoexposure::kTarget, target);
    for (size_t offset : {tq::autoexposure::kWindowX, tq::autoexposure::kWindowY})
        put<int32_t>(tq::kAutoExposure, offset, 0);
    put<int32_t>(tq::kAutoExposure, tq::autoexposure::kWindowWidth, config.maxWidth);
    put<int32_t>(tq::kAutoExposure, tq::autoexposure::kWindowHeight, config.maxHeight);
    put<uint8_t>(tq::kWhiteBalance, tq::whitebalance::kSupported, 1);
    put<int32_t>(tq::kWhiteBalance, tq::whitebalance::kState, kWhiteBalanceOff);
    for (size_t offset : {tq::whitebalance::kWindowX, tq::whitebalance::kWindowY})
        put<int32_t>(tq::kWhiteBalance, offset, 0);
    // The window starts out covering the whole sensor.
    put<int32_t>(tq::kWhiteBalance, tq::whitebalance::kWindowWidth, config.maxWidth);
    put<int32_t>(tq::kWhiteBalance, tq::whitebalance::kWindowHeight, config.maxHeight);
    put<uint8_t>(tq::kMirror, tq::mirror::kHorizontal, 0);
    put<uint8_t>(tq::kMirror, tq::mirror::kVertical, 0);
    put<uint8_t>(tq::kInverse, tq::flag::kOn, 0);
    put<uint8_t>(tq::kMonochrome, tq::flag::kOn, 0);
    // Both records describe four pins, of which the first three are marked present. Pin numbers
    // count from 1 for outputs and from 0x8001 for inputs, so the third entry is 3 in one record
    // and 0x8003 in the other.
    for (int code : {tq::kGpioOut, tq::kGpioIn})
        for (size_t pin = 0; pin < 4; ++pin) {
            const size_t entry = pin * tq::gpio::kEntryBytes;
            put<uint8_t>(code, entry + tq::gpio::kPresent, pin < 3 ? 1 : 0);
            put<int32_t>(code, entry + tq::gpio::kPin, static_cast<int32_t>((code == tq::kGpioOut ? 1 : 0x8001) + pin));
            put<uint8_t>(code, entry + tq::gpio::kDrive, 0);
            // Outputs start low; inputs start high except for the second entry.
            put<uint8_t>(code, entry + tq::gpio::kLevel, code == tq::kGpioIn && pin != 1 ? 1 : 0);
        }

    // Joined in the order of config.quickRoi, giving for example "640x480|320x240", so that an
    // index into the choices is also an index into the regions.
    std::string roiChoices;
    for (size_t i = 0; i < config.quickRoi.size(); ++i)
        roiChoices += (i ? "|" : "") + std::to_string(config.quickRoi[i].width) + "x" + std::to_string(config.quickRoi[i].height);
    const std::pair<const char*, std::string> texts[] = {
        {"ReadOut", config.readOut},   {"QuickROI", roiChoices},       {"Source", config.source},
        {"Target", config.target},     {"PixelRate", config.pixelRate}, {"Color", config.colour},
        {"Trigger", config.trigger},   {"Interpolation", config.interpolation}, {"AE", config.autoExposure}};
    for (const auto& [name, list] : texts) {
        ConfigState state{splitChoices(list), {}};
        // The first choice is the starting value; a text without choices starts out empty.
        state.value = state.choices.empty() ? std::string() : state.choices.front();
        configs[name] = state;
    }
    // These two choices also write records: the picture's size and the planes' classes. ReadOut
    // needs no such call, since its first mode is the full size already entered above.
    applyChoice("QuickROI", 0);
    applyChoice("Source", 0);
    // Taken last, so the snapshot holds the records as the choices above left them.
    defaultRecords = records;
    defaultConfigs = configs;
}

SimulatedNewCamera::Device::~Device()
{
    {
        // The guard must be gone before the join below, because the thread needs this mutex to see
        // the flag and leave its loop.
        std::lock_guard<std::mutex> guard(mutex);
        stopDelivery = true;
        wake.notify_all();
    }
    // There may be no thread: the device was never started, or the stop function has already moved
    // it out and joined it.
    if (delivery.joinable())
        delivery.join();
}

// Selects a choice by its index and carries its effect into the records. Three names have such an
// effect; the others change just their text. The image size, once written here, applies from the
// next frame on.
void SimulatedNewCamera::Device::applyChoice(const std::string& name, size_t index)
{
    ConfigState& state = configs[name];
    // An index out of range, or a name without choices, changes nothing.
    if (index >= state.choices.size())
        return;
    state.value = state.choices[index];
    if (name == "QuickROI" && index < config.quickRoi.size()) {
        const NewModelRoi& roi = config.quickRoi[index];
        put<uint8_t>(tq::kImageSize, tq::imagesize::kRoi, 0);
        put<int32_t>(tq::kImageSize, tq::imagesize::kOffsetX, roi.horizontalOffset);
        put<int32_t>(tq::kImageSize, tq::imagesize::kOffsetY, roi.verticalOffset);
        put<int32_t>(tq::kImageSize, tq::imagesize::kWidth, roi.width);
        put<int32_t>(tq::kImageSize, tq::imagesize::kHeight, roi.height);
    } else if (name == "ReadOut") {
        // Each further mode halves both sides: with a maximum width of 4000, index 0 gives 4000,
        // index 1 gives 2000 and index 2 gives 1000. The current width and height are left alone.
        put<int32_t>(tq::kImageSize, tq::imagesize::kFullWidth, config.maxWidth >> index);
        put<int32_t>(tq::kImageSize, tq::imagesize::kFullHeight, config.maxHeight >> index);
    } else if (name == "Source") {
        // With BGR24 the first plane becomes RGB while the second stays 8-bit raw. With a raw
        // source both planes get the same class, so RAW12 makes both 12-bit.
        const bool rgb = state.value == "BGR24";
        put<int32_t>(tq::kPlane2Class, 0, rgb ? TQCAM_CLASS_8 : sourceClass(state.value));
        put<int32_t>(tq::kPlane1Class, 0, rgb ? TQCAM_CLASS_RGB : sourceClass(state.value));
    }
}

// The driver's defaults: every setting of the picture as the camera started, and the first
// read-out mode and resolution.
void SimulatedNewCamera::Device::restoreDefaults()
{
    // Whole records are put back, limits and defaults included, and not merely the current values.
    for (int code : kPictureSettings)
        records[code] = defaultRecords.at(code);
    for (const char* name : kPictureTexts)
        configs[name] = defaultConfigs.at(name);
    // Going through applyChoice rewrites the size fields along with the texts. Source, Target and
    // Trigger are not touched and keep what the caller chose.
    applyChoice("ReadOut", 0);
    applyChoice("QuickROI", 0);
}

namespace {

// A factor the device records hold: a value of the record's own, or 1 where the record
// holds none that makes sense (a sentinel, a negative or zero default).
double factor(double value, double reference)
{
    // A zero reference gives infinity or not-a-number in floating point, and the test below turns
    // both into 1. A value of 20000 against 10000 gives 2, and a value of 0 against 10000 stays 0.
    const double ratio = value / reference;
    return std::isfinite(ratio) && ratio >= 0 ? ratio : 1.0;
}

}  // namespace

// The exposure and analog gain in force against their defaults, and the digital gains of
// the colour channels.
SensorResponse SimulatedNewCamera::Device::response()
{
    SensorResponse sensor;
    // Expressed as ratios, so a scene at the default exposure and gain is seen unchanged, with a
    // factor of 1.
    sensor.exposure = factor(read<double>(tq::kExposure, tq::exposure::kCurrent),
                             read<double>(tq::kExposure, tq::exposure::kDefault));
    sensor.analogGain = factor(read<float>(tq::kAnalogGain, tq::analoggain::kCurrent),
                               read<float>(tq::kAnalogGain, tq::analoggain::kDefault));
    // Without support for digital gain, the colour factors keep the values SensorResponse starts
    // with.
    if (read<uint8_t>(tq::kDigitalGain, tq::digitalgain::kSupported) != 0) {
        // The reference is 1.0, so the gain itself is the factor; the call to factor just filters
        // out negative and non-finite values.
        const auto gain = [this](size_t block) {
            return factor(read<float>(tq::kDigitalGain, block + tq::digitalgain::kCurrent), 1.0);
        };
        sensor.red = gain(tq::digitalgain::kRed);
        sensor.green = gain(tq::digitalgain::kGreen);
        sensor.blue = gain(tq::digitalgain::kBlue);
    }
    sensor.saturation = toneOf(tq::kSaturation);
    sensor.gamma = toneOf(tq::kGamma);
    sensor.contrast = toneOf(tq::kContrast);
    return sensor;
}

// A switched-on setting of the processing against its default; 1 while it is off.
double SimulatedNewCamera::Device::toneOf(int code)
{
    if (read<uint8_t>(code, tq::setting::kOn) == 0)
        return 1.0;
    // For example, a current value of 192 against the default of 128 gives 1.5.
    return factor(read<int32_t>(code, tq::setting::kCurrent), read<int32_t>(code, tq::setting::kDefault));
}

// While automatic exposure runs, the exposure to apply and in effect and the analog gain
// move toward the target before each frame.
void SimulatedNewCamera::Device::autoExpose()
{
    if (read<int32_t>(tq::kAutoExposure, tq::autoexposure::kState) != kAutoExposureOn)
        return;
    const double exposureDefault = read<double>(tq::kExposure, tq::exposure::kDefault);
    const double gainDefault = read<float>(tq::kAnalogGain, tq::analoggain::kDefault);
    // The limits are turned into the same ratios that response() gives, as nextAutoExposure
    // compares like with like: a maximum of 1000000 over a default of 10000 becomes 100.
    const ExposureLimits limits{read<double>(tq::kExposure, tq::exposure::kMinimum) / exposureDefault,
                                read<double>(tq::kExposure, tq::exposure::kMaximum) / exposureDefault,
                                read<float>(tq::kAnalogGain, tq::analoggain::kMinimum) / gainDefault,
                                read<float>(tq::kAnalogGain, tq::analoggain::kMaximum) / gainDefault};
    const SensorResponse now = response();
    const ExposureControl next =
        nextAutoExposure(config.scene, now, read<int32_t>(tq::kAutoExposure, tq::autoexposure::kTarget), limits);
    // When the step asks for no change, the records are not rewritten, so rounding through float
    // cannot make the gain drift.
    if (next.exposure == now.exposure && next.analogGain == now.analogGain)
        return;
    // Turns the ratio back into the record's own scale: 2 becomes 20000 at the default of 10000.
    // Both fields are written so that a caller reading the record sees them agree.
    put<double>(tq::kExposure, tq::exposure::kApply, next.exposure * exposureDefault);
    put<double>(tq::kExposure, tq::exposure::kCurrent, next.exposure * exposureDefault);
    put<float>(tq::kAnalogGain, tq::analoggain::kCurrent, static_cast<float>(next.analogGain * gainDefault));
}

// The colour gains balanced over the white-balance window, within the gains' limits.
void SimulatedNewCamera::Device::balanceWhite()
{
    // The limits are read from the record on each call, so limits a caller has written are
    // respected at the next balance.
    const auto limit = [this](size_t block, size_t field) { return read<float>(tq::kDigitalGain, block + field); };
    const ColourGainLimits limits{
        {limit(tq::digitalgain::kRed, tq::digitalgain::kMinimum), limit(tq::digitalgain::kGreen, tq::digitalgain::kMinimum),
         limit(tq::digitalgain::kBlue, tq::digitalgain::kMinimum)},
        {limit(tq::digitalgain::kRed, tq::digitalgain::kMaximum), limit(tq::digitalgain::kGreen, tq::digitalgain::kMaximum),
         limit(tq::digitalgain::kBlue, tq::digitalgain::kMaximum)}};
    const PictureWindow window{read<int32_t>(tq::kWhiteBalance, tq::whitebalance::kWindowX),
                               read<int32_t>(tq::kWhiteBalance, tq::whitebalance::kWindowY),
                               read<int32_t>(tq::kWhiteBalance, tq::whitebalance::kWindowWidth),
                               read<int32_t>(tq::kWhiteBalance, tq::whitebalance::kWindowHeight)};
    // Starts from the response with the present gains and takes the window together with the
    // current picture size.
    const ColourGains gains = balancedGains(config.scene, response(), window, imageWidth(), imageHeight(), limits);
    // Green is the fixed reference: red and blue are written back, and the green gain stays as it
    // was.
    put<float>(tq::kDigitalGain, tq::digitalgain::kRed + tq::digitalgain::kCurrent, static_cast<float>(gains.red));
    put<float>(tq::kDigitalGain, tq::digitalgain::kBlue + tq::digitalgain::kCurrent, static_cast<float>(gains.blue));
}

// Before each frame the camera's automatic exposure and white balance take their step.
void SimulatedNewCamera::Device::adjustBeforeFrame()
{
    // Exposure goes first, since balanceWhite asks response() again and so works with the exposure
    // this frame will have.
    autoExpose();
    if (read<int32_t>(tq::kWhiteBalance, tq::whitebalance::kState) == kWhiteBalanceAuto)
        balanceWhite();
}

// Fills the part of the header that both ways of delivery share and uses up a frame number. The
// planes stay zeroed for the caller to set.
TqcamFrameHeader SimulatedNewCamera::Device::frameHeader(int width, int height)
{
    TqcamFrameHeader header{};
    header.flags = 0;
    header.width = width;
    header.height = height;
    header.frameValue = static_cast<int32_t>(frameNumber);
    // Derived from the number and not from a clock, so it can be predicted: frame 3 carries 30000
    // whatever the frame period.
    header.timeStamp = frameNumber * 10000;
    ++frameNumber;
    return header;
}

namespace {

// The handle must come from createDevice and must not have been deleted yet; the cast checks
// nothing.
SimulatedNewCamera::Device& stateOf(TqcamDevice* device)
{
    return *reinterpret_cast<NewDeviceObject*>(device)->state;
}

// Journals a call; answers the injected result, or 0 when the call should act.
int enter(SimulatedNewCamera::Device& device, const std::string& operation, int code, std::vector<uint8_t> record = {},
          std::string text = {})
{
    // Journaled before the lookup, so calls that are made to fail appear too. getParam later adds
    // its answer to this same entry.
    device.journal.push_back(NewModelCall{operation, code, std::move(record), std::move(text)});
    const auto found = device.failures.find({operation, code});
    if (found == device.failures.end())
        return 0;
    throwIfAsked(found->second);
    return found->second;
}

// Answers 1 on success, -2 for an unknown name and -4 for a value that is not among the choices.
// Reading fills the value, the current value and the list; setting goes through applyChoice, so
// the records follow.
int configText(SimulatedNewCamera::Device& device, HalixConfigText* request, bool set)
{
    // The field may be filled to its end without a terminator, so the length is bounded by the
    // field's size.
    const std::string name(request->name, strnlen(request->name, sizeof request->name));
    const auto found = device.configs.find(name);
    if (found == device.configs.end())
        return -2;
    ConfigState& state = found->second;
    if (set) {
        const std::string value(request->value, strnlen(request->value, sizeof request->value));
        const auto choice = std::find(state.choices.begin(), state.choices.end(), value);
        if (choice == state.choices.end())
            return -4;
        device.applyChoice(name, static_cast<size_t>(choice - state.choices.begin()));
        return 1;
    }
    // Two choices A and B come out as " sel: A | B ;", a layout that readers of the text have to
    // take apart.
    std::string list = " sel: ";
    for (size_t i = 0; i < state.choices.size(); ++i)
        list += (i ? " | " : "") + state.choices[i];
    list += " ;";
    copyText(request->value, state.value);
    copyText(request->current, state.value);
    copyText(request->choices, list.substr(0, kChoiceWindow));
    return 1;
}

// The record does not hold the data; it holds an address, a size and a pointer to the caller's
// buffer, through which the bytes are moved in either direction.
int userData(SimulatedNewCamera::Device& device, void* record, bool write)
{
    // Copied into a local record first, so that the fields can be taken from a plain pointer
    // without assuming anything about its type.
    tq::Record<16> request;
    std::memcpy(request.bytes, record, sizeof request.bytes);
    const int32_t address = request.get<int32_t>(tq::userdata::kAddress);
    const int32_t size = request.get<int32_t>(tq::userdata::kSize);
    auto* buffer = request.get<uint8_t*>(tq::userdata::kBuffer);
    // The sign tests come before the conversion to size_t; otherwise a negative address would turn
    // into a huge number. The sum is formed in size_t, where two int32 values cannot overflow on a
    // 64-bit host.
    if (!buffer || size <= 0 || address < 0 || static_cast<size_t>(address) + static_cast<size_t>(size) > kUserMemoryBytes)
        return -4;
    if (write)
        std::memcpy(device.userMemory + address, buffer, static_cast<size_t>(size));
    else
        std::memcpy(buffer, device.userMemory + address, static_cast<size_t>(size));
    return 1;
}

// The size goes both ways: the caller gives the room or length, and gets back how many bytes were
// moved.
int serialNumber(SimulatedNewCamera::Device& device, int level, void* record, int* size, bool write)
{
    if (!record || !size || *size <= 0)
        return -4;
    // A request for 100 bytes moves 64, and 64 is written back to the caller's size.
    const size_t bytes = std::min(static_cast<size_t>(*size), kSerialBytes);
    if (write)
        std::memcpy(device.serialNumbers[level], record, bytes);
    else
        std::memcpy(record, device.serialNumbers[level], bytes);
    *size = static_cast<int>(bytes);
    return 1;
}

// The number of bytes a parameter moves between caller and record. Both directions use it, and so
// does the journal, so what is logged matches what was moved. A result of 0 means that the
// parameter carries no bytes.
size_t transferSize(int code, const int* size)
{
    // A pin record asked for without a size moves just its first 8 bytes, not the whole table.
    if ((code == tq::kGpioOut || code == tq::kGpioIn) && !size)
        return 8;
    if (code == tq::kControlRecord)
        return kControlRecordBytes;
    return tq::recordSize(code);
}

int getParam(TqcamDevice* handle, int code, void* record, int* size)
{
    // The mutex taken next is held to the end, so a record cannot change halfway through the copy.
    SimulatedNewCamera::Device& device = stateOf(handle);
    std::lock_guard<std::mutex> guard(device.mutex);
    std::string text;
    if (code == tq::kConfigText && record)
        text = static_cast<HalixConfigText*>(record)->name;
    if (const int failure = enter(device, "GetParam", code, {}, text))
        return failure;
    // A null record is refused for codes that have a record size; this comes after enter, so the
    // refused call is still journaled.
    if (!record && tq::recordSize(code) != 0)
        return -4;
    // Texts, user memory and the three serial numbers have their own handlers. Other codes answer
    // -2 unless their record exists; the test uses count because recordOf would create it. The
    // control record is the exception and reads as sentinels until it is first set.
    int result = 1;
    if (code == tq::kConfigText)
        result = configText(device, static_cast<HalixConfigText*>(record), false);
    else if (code == tq::kUserData)
        result = userData(device, record, false);
    else if (code >= tq::kSerialNumber && code <= tq::kSerialNumber + 2)
        result = serialNumber(device, code - tq::kSerialNumber, record, size, false);
    else if (device.records.count(code) == 0 && code != tq::kControlRecord)
        result = -2;
    else
        std::memcpy(record, device.recordOf(code).data(), transferSize(code, size));
    // The answered bytes are added to the journal once they are known. The entry pushed by enter
    // is still the last one, as the lock has been held throughout.
    if (result == 1 && tq::recordSize(code) != 0 && code != tq::kConfigText && code != tq::kUserData) {
        const auto* bytes = static_cast<const uint8_t*>(record);
        device.journal.back().record.assign(bytes, bytes + transferSize(code, size));
    }
    return result;
}

int setParam(TqcamDevice* handle, int code, void* record, int* size)
{
    SimulatedNewCamera::Device& device = stateOf(handle);
    std::lock_guard<std::mutex> guard(device.mutex);
    // What the caller sends is captured before enter runs, so the journal shows it even when the
    // call is made to fail.
    std::vector<uint8_t> sent;
    std::string text;
    if (record && code == tq::kConfigText) {
        const auto* request = static_cast<const HalixConfigText*>(record);
        // A configuration text is journaled as name and value in one string, for example
        // "Source=RAW12".
        text = std::string(request->name) + "=" + std::string(request->value, strnlen(request->value, sizeof request->value));
    } else if (record && code == tq::kWorkPath) {
        text = static_cast<const char*>(record);
    } else if (record && transferSize(code, size) != 0 && code != tq::kUserData) {
        const auto* bytes = static_cast<const uint8_t*>(record);
        sent.assign(bytes, bytes + transferSize(code, size));
    }
    if (const int failure = enter(device, "SetParam", code, sent, text))
        return failure;
    // Cases that return here are finished or are accepted with nothing more than their journal
    // entry; cases that break go on to have their bytes stored below.
    switch (code) {
    case tq::kConfigText:
        return configText(device, static_cast<HalixConfigText*>(record), true);
    case tq::kUserData:
        return userData(device, record, true);
    case tq::kDefaults:
        device.restoreDefaults();
        return 1;
    case tq::kWorkPath:
    case tq::kRestart:
    case tq::kHold:
    case tq::kSoftwareTrigger:
        return 1;
    case tq::kSerialNumber:
    case tq::kSerialNumber + 1:
    case tq::kSerialNumber + 2:
        return serialNumber(device, code - tq::kSerialNumber, record, size, true);
    case tq::kImageSize: {
        tq::Record<72> request;
        std::memcpy(request.bytes, record, sizeof request.bytes);
        const int width = request.get<int32_t>(tq::imagesize::kWidth);
        const int height = request.get<int32_t>(tq::imagesize::kHeight);
        // Refused before anything is stored, so the previous size stays in force. The bounds are
        // the sensor's, not those of the chosen read-out mode.
        if (width <= 0 || height <= 0 || width > device.config.maxWidth || height > device.config.maxHeight)
            return -4;
        break;
    }
    default:
        break;
    }
    // A code that carries no bytes succeeds with its journal entry alone.
    if (!record || sent.empty())
        return 1;
    std::vector<uint8_t>& stored = device.recordOf(code);
    // Overwrites from the start of the record for as many bytes as were sent; anything behind them
    // keeps its old value.
    std::copy(sent.begin(), sent.end(), stored.begin());
    if (code == tq::kPause)
        device.wake.notify_all();
    // A one-shot white balance is done at once, from the picture the camera sees.
    if (code == tq::kWhiteBalance && device.read<int32_t>(code, tq::whitebalance::kState) == kWhiteBalanceOnce) {
        // Must follow the copy above, because the window is read from the record just stored.
        // Writing the off state afterwards lets a caller see that the balance is finished.
        device.balanceWhite();
        device.put<int32_t>(code, tq::whitebalance::kState, kWhiteBalanceOff);
    }
    // The exposure asked for becomes the current one, within the sensor's range.
    if (code == tq::kExposure)
        device.put<double>(code, tq::exposure::kCurrent,
                           std::clamp(device.read<double>(code, tq::exposure::kApply),
                                      device.read<double>(code, tq::exposure::kMinimum),
                                      device.read<double>(code, tq::exposure::kMaximum)));
    return 1;
}

}  // namespace

// The body of the delivery thread. It holds the mutex except while it waits and while it is inside
// the callbacks, and it leaves when stopDelivery is set.
void SimulatedNewCamera::Device::deliver()
{
    std::unique_lock<std::mutex> lock(mutex);
    nextFrame = Clock::now();
    while (!stopDelivery) {
        const bool paused = read<uint8_t>(tq::kPause, 0) != 0;
        if (!started || paused || !connected) {
            // The wait has a time limit, so the state is looked at again at least every 20 ms or
            // so even without a notification.
            wake.wait_for(lock, std::chrono::milliseconds(20));
            // Moved along while idle; otherwise the first frame after a pause would be treated as
            // long overdue.
            nextFrame = Clock::now();
            continue;
        }
        // True means stop was asked for before the frame was due; the top of the loop then decides
        // whether to end or to idle.
        if (wake.wait_until(lock, nextFrame, [&] { return stopDelivery || !started; }))
            continue;
        // Counting on from the due time, not from now, keeps small delays from adding up.
        nextFrame += std::chrono::milliseconds(framePeriodMs);
        // If a callback took several periods, the schedule jumps to the present and the missed
        // frames are dropped, not sent in a burst.
        if (nextFrame < Clock::now())
            nextFrame = Clock::now();
        const int width = imageWidth();
        const int height = imageHeight();
        const int rawClass = read<int32_t>(tq::kPlane2Class, 0);
        // Must come before response() is read, so that this frame already shows the adjusted
        // exposure and gains.
        adjustBeforeFrame();
        const SensorResponse sensor = response();
        const Scene seen = exposedScene(config.scene, sensor);
        // Rendering is skipped while size, class and sensor response are the same as last time;
        // renderEachFrame forces it for every frame.
        if (config.renderEachFrame || width != renderedWidth || height != renderedHeight || rawClass != renderedClass ||
            !(sensor == renderedResponse)) {
            raw = renderPlane(seen, config.cfa, rawClass, width, height);
            renderedWidth = width;
            renderedHeight = height;
            renderedClass = rawClass;
            renderedResponse = sensor;
        }
        TqcamFrameHeader header = frameHeader(width, height);
        header.plane1 = TqcamPlane{headerPattern(config.cfa), rawClass, static_cast<int32_t>(raw.size()), raw.data()};
        // Both planes describe the same raw buffer here, unlike in getFrame, which renders them
        // separately.
        header.plane2 = header.plane1;
        // frameHeader has already counted on, so the first frame is recorded as 1 delivered.
        put<int32_t>(tq::kFrameStatistics, tq::statistics::kDelivered, static_cast<int32_t>(frameNumber));
        // Copied under the lock, so that a change made while the callbacks run takes effect with
        // the next frame.
        TqcamFrameCallback onRaw = rawCallback;
        TqcamFrameCallback onProcessed = processedCallback;
        void* callbackContext = context;
        // Without a raw callback the frame still counts as delivered, but the processed callback
        // is not called either.
        if (!onRaw)
            continue;
        // Released so that a callback can call getParam or setParam on this device; those take the
        // same mutex and would otherwise deadlock.
        lock.unlock();
        const auto called = Clock::now();
        // The return value decides the next step: 1 asks for the processed picture of the same
        // frame.
        const int process = onRaw(callbackContext, TQCAM_CALLBACK_RAW, raw.data(), &header);
        const auto returned = Clock::now();
        ++rawCount;
        if (process == 1 && onProcessed) {
            // Rendered from the scene as exposed for this frame, so the colour picture matches the
            // raw one just handed over.
            rgb = expectedBgr(seen, eightBitCode(config.cfa), width, height);
            TqcamFrameHeader processed = header;
            processed.plane1 = TqcamPlane{TQCAM_RGB, TQCAM_CLASS_8, static_cast<int32_t>(rgb.size()), rgb.data()};
            onProcessed(callbackContext, TQCAM_CALLBACK_PROCESSED, rgb.data(), &processed);
            ++processedCount;
        }
        lock.lock();
        // Covers the raw callback alone; the clock was stopped before the colour picture was
        // rendered.
        if (config.timeCallbacks)
            callbackTimes.push_back(
                static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(returned - called).count()));
    }
}

namespace {

// Fetches one frame on the caller's thread, without the delivery thread's buffers. Answers 1 with
// the header filled, or -1000 when no frame comes within the timeout.
int getFrame(TqcamDevice* handle, TqcamFrameHeader* header, int timeoutMs)
{
    SimulatedNewCamera::Device& device = stateOf(handle);
    std::unique_lock<std::mutex> lock(device.mutex);
    if (const int failure = enter(device, "GetFrame", timeoutMs))
        return failure;
    // A negative timeout counts as zero.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const auto due = Clock::now() + std::chrono::milliseconds(device.framePeriodMs);
    // A frame is ready one period after the call. With a period of 100 ms and a timeout of 50 ms
    // it cannot arrive, so the call waits and then reports the timeout.
    if (!device.started || !device.connected || due > deadline) {
        device.wake.wait_until(lock, deadline);
        return -1000;
    }
    // Waiting releases the mutex, so size and classes are read afterwards and reflect changes made
    // meanwhile.
    device.wake.wait_until(lock, due);
    const int width = device.imageWidth();
    const int height = device.imageHeight();
    const int rawClass = device.read<int32_t>(tq::kPlane2Class, 0);
    const int primaryClass = device.read<int32_t>(tq::kPlane1Class, 0);
    device.adjustBeforeFrame();
    const Scene seen = exposedScene(device.config.scene, device.response());
    // The planes are rendered separately, since with an RGB source the first holds the colour
    // picture and the second the raw samples.
    device.fetchedPlane2 = renderPlane(seen, device.config.cfa, rawClass, width, height);
    device.fetchedPlane1 = primaryClass == TQCAM_CLASS_RGB
                               ? expectedBgr(seen, eightBitCode(device.config.cfa), width, height)
                               : renderPlane(seen, device.config.cfa, primaryClass, width, height);
    *header = device.frameHeader(width, height);
    const int pattern = headerPattern(device.config.cfa);
    // An RGB plane carries 8-bit samples in the RGB pattern.
    header->plane1 = primaryClass == TQCAM_CLASS_RGB
                         ? TqcamPlane{TQCAM_RGB, TQCAM_CLASS_8, static_cast<int32_t>(device.fetchedPlane1.size()),
                                      device.fetchedPlane1.data()}
                         : TqcamPlane{pattern, primaryClass, static_cast<int32_t>(device.fetchedPlane1.size()),
                                      device.fetchedPlane1.data()};
    header->plane2 = TqcamPlane{pattern, rawClass, static_cast<int32_t>(device.fetchedPlane2.size()),
                                device.fetchedPlane2.data()};
    ++device.fetched;
    return 1;
}

// One table serves all devices: the lambdas capture nothing, so they convert to plain function
// pointers and find their device through the handle.
const TqcamDeviceOps& deviceOps()
{
    static const TqcamDeviceOps ops = [] {
        using D = TqcamDevice*;
        TqcamDeviceOps o{};
        o.open = [](D d, int mode) {
            auto& device = stateOf(d);
            std::lock_guard<std::mutex> guard(device.mutex);
            if (const int failure = enter(device, "Open", mode))
                return failure;
            // The configured result comes after the injected one; anything but 1 is answered as it
            // is.
            if (device.config.openResult != 1)
                return device.config.openResult;
            device.opened = true;
            return 1;
        };
        o.close = [](D d) {
            auto& device = stateOf(d);
            std::lock_guard<std::mutex> guard(device.mutex);
            if (const int failure = enter(device, "Close", -1))
                return failure;
            device.opened = false;
            return 1;
        };
        o.loadParameters = [](D d, int kind, const char* path) {
            auto& device = stateOf(d);
            std::lock_guard<std::mutex> guard(device.mutex);
            // Loading and saving touch no file and no record; the call and its path are journaled,
            // with a null path as an empty text.
            const int failure = enter(device, "LoadParameters", kind, {}, path ? path : "");
            return failure != 0 ? failure : 1;
        };
        o.saveParameters = [](D d, int kind, const char* path) {
            auto& device = stateOf(d);
            std::lock_guard<std::mutex> guard(device.mutex);
            const int failure = enter(device, "SaveParameters", kind, {}, path ? path : "");
            return failure != 0 ? failure : 1;
        };
        o.start = [](D d) {
            auto& device = stateOf(d);
            std::lock_guard<std::mutex> guard(device.mutex);
            if (const int failure = enter(device, "Start", -1))
                return failure;
            device.started = true;
            // A repeated start while a thread is running just wakes it.
            if (!device.delivery.joinable())
                device.delivery = std::thread([&device] { device.deliver(); });
            device.wake.notify_all();
            return 1;
        };
        o.stop = [](D d) {
            auto& device = stateOf(d);
            // Takes the thread over so that it can be joined after the lock is released. The
            // thread needs the mutex to finish, so joining under the lock would block for good.
            // For the same reason stop must not be called from a callback, where the thread would
            // be joining itself.
            std::thread ending;
            {
                std::lock_guard<std::mutex> guard(device.mutex);
                if (const int failure = enter(device, "Stop", -1))
                    return failure;
                device.started = false;
                device.stopDelivery = true;
                device.wake.notify_all();
                ending = std::move(device.delivery);
            }
            if (ending.joinable())
                ending.join();
            std::lock_guard<std::mutex> guard(device.mutex);
            // Cleared after the join, when the old thread can no longer miss the request to end.
            device.stopDelivery = false;
            return 1;
        };
        o.setParam = setParam;
        o.getParam = getParam;
        o.getFrame = getFrame;
        o.setFrameCallback = [](D d, void* context, int kind, TqcamFrameCallback callback) {
            auto& device = stateOf(d);
            std::lock_guard<std::mutex> guard(device.mutex);
            if (const int failure = enter(device, "SetFrameCallback", kind))
                return failure;
            device.context = context;
            (kind == TQCAM_CALLBACK_RAW ? device.rawCallback : device.processedCallback) = callback;
            return 1;
        };
        return o;
    }();
    return ops;
}

}  // namespace

SimulatedNewCamera::SimulatedNewCamera(NewModelCameraConfig config) : settings(std::move(config)) {}

// Defined here, where Device is a complete type, as the owning pointer needs that to delete it.
SimulatedNewCamera::~SimulatedNewCamera() = default;

TqcamDevice* SimulatedNewCamera::createDevice()
{
    // One device at a time: a second request gets null until the first device is deleted.
    if (device)
        return nullptr;
    device = std::make_unique<Device>(settings);
    device->object.head.ops = &deviceOps();
    return &device->object.head;
}

// A handle that is not this camera's current device is ignored. The reset runs the device's
// destructor, which waits for the delivery thread.
void SimulatedNewCamera::deleteDevice(TqcamDevice* handle)
{
    if (device && &device->object.head == handle)
        device.reset();
}

void SimulatedNewCamera::fail(const std::string& operation, int code, int result)
{
    if (!device)
        return;
    std::lock_guard<std::mutex> guard(device->mutex);
    // The result 1 stands for success, so it lifts an injected failure instead of storing one.
    if (result == 1)
        device->failures.erase({operation, code});
    else
        device->failures[{operation, code}] = result;
}

void SimulatedNewCamera::setFramePeriod(uint32_t milliseconds)
{
    // Kept in the settings too, so that a device created later starts with this period.
    settings.framePeriodMs = milliseconds;
    if (!device)
        return;
    std::lock_guard<std::mutex> guard(device->mutex);
    device->framePeriodMs = milliseconds;
}

void SimulatedNewCamera::setConnected(bool connected)
{
    if (!device)
        return;
    std::lock_guard<std::mutex> guard(device->mutex);
    device->connected = connected;
    // The flag stops the frames, while the record is what a caller reads; both are changed under
    // one lock so they agree.
    device->put<uint8_t>(tq::kConnection, 0, connected ? 1 : 0);
    device->wake.notify_all();
}

std::vector<NewModelCall> SimulatedNewCamera::journal() const
{
    if (!device)
        return {};
    std::lock_guard<std::mutex> guard(device->mutex);
    return device->journal;
}

std::vector<NewModelCall> SimulatedNewCamera::calls(const std::string& operation, int code) const
{
    std::vector<NewModelCall> found;
    // journal() takes the lock itself and returns a copy, so the search runs without holding the
    // mutex.
    for (const NewModelCall& call : journal())
        if (call.operation == operation && call.code == code)
            found.push_back(call);
    return found;
}

void SimulatedNewCamera::clearJournal()
{
    if (!device)
        return;
    std::lock_guard<std::mutex> guard(device->mutex);
    device->journal.clear();
}

std::vector<uint8_t> SimulatedNewCamera::record(int code) const
{
    if (!device)
        return {};
    std::lock_guard<std::mutex> guard(device->mutex);
    // Reading a record that does not exist yet creates it, so the answer is then all sentinels and
    // not empty.
    return device->recordOf(code);
}

void SimulatedNewCamera::setRecord(int code, const std::vector<uint8_t>& bytes)
{
    if (!device)
        return;
    std::lock_guard<std::mutex> guard(device->mutex);
    // Replaces the record with its length, unlike setParam, which writes into it. An empty vector
    // makes the next access refill the record with sentinels.
    device->records[code] = bytes;
}

std::string SimulatedNewCamera::configValue(const std::string& name) const
{
    if (!device)
        return {};
    std::lock_guard<std::mutex> guard(device->mutex);
    return device->configs[name].value;
}

uint64_t SimulatedNewCamera::rawCallbacks() const
{
    // The counters are atomic, so no lock is taken here; without a device the count is 0.
    return device ? device->rawCount.load() : 0;
}

uint64_t SimulatedNewCamera::processedCallbacks() const
{
    return device ? device->processedCount.load() : 0;
}

std::vector<uint64_t> SimulatedNewCamera::callbackNanoseconds() const
{
    if (!device)
        return {};
    std::lock_guard<std::mutex> guard(device->mutex);
    return device->callbackTimes;
}

uint64_t SimulatedNewCamera::framesFetched() const
{
    return device ? device->fetched.load() : 0;
}

bool SimulatedNewCamera::deviceExists() const
{
    return device != nullptr;
}

std::shared_ptr<SimulatedNewCamera> plugNewCamera(const std::string& driverTitle, NewModelCameraConfig config)
{
    auto camera = std::make_shared<SimulatedNewCamera>(std::move(config));
    std::lock_guard<std::mutex> guard(bus().mutex);
    bus().cameras.emplace_back(driverTitle, camera);
    return camera;
}

void unplugNewCamera(const std::shared_ptr<SimulatedNewCamera>& camera)
{
    // Done before the bus is locked, so the two mutexes are not held together. A device still open
    // keeps the camera alive and sees the connection gone.
    camera->setConnected(false);
    std::lock_guard<std::mutex> guard(bus().mutex);
    auto& cameras = bus().cameras;
    cameras.erase(std::remove_if(cameras.begin(), cameras.end(), [&](const auto& entry) { return entry.second == camera; }),
                  cameras.end());
}

void replugNewCamera(const std::string& driverTitle, const std::shared_ptr<SimulatedNewCamera>& camera)
{
    // Reconnected before it is listed, so whoever finds it on the bus finds it connected.
    camera->setConnected(true);
    std::lock_guard<std::mutex> guard(bus().mutex);
    bus().cameras.emplace_back(driverTitle, camera);
}

void unplugAllNewCameras()
{
    std::lock_guard<std::mutex> guard(bus().mutex);
    // Created devices stay registered, so they can still be deleted afterwards.
    bus().cameras.clear();
    bus().overrides.clear();
}

void setEnumOverride(const std::string& driverTitle, int count)
{
    std::lock_guard<std::mutex> guard(bus().mutex);
    // An empty title lifts all overrides at once; any other title sets its own.
    if (driverTitle.empty())
        bus().overrides.clear();
    else
        bus().overrides[driverTitle] = count;
}

int newModelEnumDevice(const std::string& driverTitle, void* records, int maxCount)
{
    std::lock_guard<std::mutex> guard(bus().mutex);
    const auto forced = bus().overrides.find(driverTitle);
    // A forced result is returned as it stands and the caller's records are not filled.
    if (forced != bus().overrides.end())
        return forced->second;
    int listed = 0;
    auto* out = static_cast<TqcamDeviceInfo*>(records);
    for (const auto& [title, camera] : bus().cameras) {
        // Entries beyond the caller's room are left out, and the count returned is the number of
        // records written.
        if (title != driverTitle || listed >= maxCount)
            continue;
        const NewModelCameraConfig& config = camera->config();
        out[listed++] = deviceInfoOf(config);
    }
    return listed;
}

TqcamDevice* newModelCreateDevice(const std::string& driverTitle, const char* creationText)
{
    std::shared_ptr<SimulatedNewCamera> found;
    {
        std::lock_guard<std::mutex> guard(bus().mutex);
        // The search runs on after a match, so among cameras with the same title and creation text
        // the last one plugged is taken. A null creation text matches none.
        for (const auto& [title, camera] : bus().cameras)
            if (title == driverTitle && creationText && camera->config().creationText == creationText)
                found = camera;
    }
    if (!found)
        return nullptr;
    // Called without the bus lock, as it builds the whole device. It gives null when the camera
    // already has one, and then nothing is registered.
    TqcamDevice* device = found->createDevice();
    if (device) {
        std::lock_guard<std::mutex> guard(bus().mutex);
        liveDevices()[device] = found;
    }
    return device;
}

void newModelDeleteDevice(TqcamDevice* device)
{
    // Holds the camera beyond the removal from the registry, which may have been the last owner of
    // an unplugged one.
    std::shared_ptr<SimulatedNewCamera> camera;
    {
        std::lock_guard<std::mutex> guard(bus().mutex);
        auto& devices = liveDevices();
        const auto found = devices.find(device);
        // An unknown handle, or one already deleted, ends here, so a second delete does no harm.
        if (found == devices.end())
            return;
        camera = found->second;
        devices.erase(found);
    }
    // Outside the bus lock, because deletion waits for the delivery thread, and a callback still
    // running there may itself need the bus.
    camera->deleteDevice(device);
}

}  // namespace outside::usb3

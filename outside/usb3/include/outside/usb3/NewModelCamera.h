#pragma once

// Simulated USB3 cameras behind new-model drivers. A camera is plugged in under the file
// title of the driver that lists it ("Sim" for "Sim.tqcam.dll"). Its device object keeps a
// record per parameter code, prefilled with a sentinel byte so that tests see whether the
// library sends back what it read; delivers frames to the library's callback on a thread of
// its own and by GetFrame; and journals every call. Like a camera, it runs its own automatic
// exposure and white balance between frames while their records have them on, balances its
// white at once when the white-balance record asks for one balance (both over the record's
// window), shapes the picture by its exposure, gains, saturation, gamma and contrast records,
// and returns every setting of the picture to what it started with when the library applies
// the driver's defaults.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <vantri/TqcamDriver.h>

#include <outside/usb3/Scene.h>

namespace outside::usb3 {

// Byte the device's records hold where no field was given a value.
inline constexpr uint8_t kRecordSentinel = 0xA5;

struct NewModelRoi {
    int width;
    int height;
    int horizontalOffset;
    int verticalOffset;
};

struct NewModelCameraConfig {
    std::string vendor = "Korrin";
    std::string model = "Dravo-A";
    std::string secondText = "USB3.0";
    std::string firmware = "FPGA [bin1]1.2.3.4 MCU [bin2]5.6.7.8";
    std::string version = "2.3.4.5";
    std::string storedVersion = "3.4.5.6";
    std::string parameterFile = "DravoA";
    std::string friendlyName = "Dravo-A@0";
    std::string creationText = "dravo-0";
    std::string product = "[PROD]Dravo A;";
    int maxWidth = 64;
    int maxHeight = 48;
    Cfa cfa = Cfa::RG;
    // Choices of "QuickROI"; the last is never offered by the library.
    std::vector<NewModelRoi> quickRoi = {{64, 48, 0, 0}, {32, 24, 16, 12}, {16, 12, 0, 0}, {8, 8, 0, 0}};
    std::string readOut = "Full|Bin2";
    std::string source = "RAW8|RAW12|RAW16|BGR24";
    std::string target = "RAW8|RAW16|BGR24";
    std::string pixelRate = "Normal|High|Super";
    std::string colour = "Auto|Daylight|Tungsten";
    std::string trigger = "Off|Software|Hardware";
    std::string interpolation = "Bilinear|Edge";
    std::string autoExposure = "Average|Centre|Spot";
    uint32_t framePeriodMs = 5;
    int32_t interfaceVersion[3] = {1, 11, 2};
    int deviceLimit = kTqcamDefaultDeviceLimit;
    // What Open answers (1: it opens).
    int openResult = 1;
    // False: the frame is drawn once per size and class and then delivered as it is.
    bool renderEachFrame = true;
    // True: the time each raw-frame callback takes is kept (callbackNanoseconds()).
    bool timeCallbacks = false;
    Scene scene;
};

struct NewModelCall {
    std::string operation;  // "Open", "Start", "SetParam", "GetParam", ...
    int code;               // parameter code or argument
    std::vector<uint8_t> record;  // the record as sent (SetParam) or returned (GetParam)
    std::string text;       // a path or a configuration text's name and value
};

class SimulatedNewCamera {
public:
    explicit SimulatedNewCamera(NewModelCameraConfig config);
    ~SimulatedNewCamera();
    SimulatedNewCamera(const SimulatedNewCamera&) = delete;
    SimulatedNewCamera& operator=(const SimulatedNewCamera&) = delete;

    const NewModelCameraConfig& config() const { return settings; }

    // The operation answers `result` from now on without acting (GetParam and SetParam per
    // code, the others with code -1); 1 restores it.
    void fail(const std::string& operation, int code, int result);
    void setFramePeriod(uint32_t milliseconds);
    // Unplugged cameras are no longer listed and stop delivering.
    void setConnected(bool connected);

    std::vector<NewModelCall> journal() const;
    std::vector<NewModelCall> calls(const std::string& operation, int code) const;
    void clearJournal();
    // The device's record of a code as it stands (sentinel bytes where untouched).
    std::vector<uint8_t> record(int code) const;
    void setRecord(int code, const std::vector<uint8_t>& bytes);
    // A configuration text's current value.
    std::string configValue(const std::string& name) const;
    // Raw frames delivered to the callback, processed ones, and frames fetched by GetFrame.
    uint64_t rawCallbacks() const;
    uint64_t processedCallbacks() const;
    uint64_t framesFetched() const;
    // How long each raw-frame callback took, when the configuration asks for it.
    std::vector<uint64_t> callbackNanoseconds() const;
    bool deviceExists() const;

    struct Device;
    TqcamDevice* createDevice();
    void deleteDevice(TqcamDevice* device);

private:
    NewModelCameraConfig settings;
    std::unique_ptr<Device> device;
};

std::shared_ptr<SimulatedNewCamera> plugNewCamera(const std::string& driverTitle, NewModelCameraConfig config);
void unplugNewCamera(const std::shared_ptr<SimulatedNewCamera>& camera);
// Plugs an unplugged camera in again under a title.
void replugNewCamera(const std::string& driverTitle, const std::shared_ptr<SimulatedNewCamera>& camera);
void unplugAllNewCameras();
// Makes EnumDevice of a title answer `count` whatever its cameras; an empty title restores.
void setEnumOverride(const std::string& driverTitle, int count);

// The entry points of the simulated new-model driver, for the module of a title.
int newModelEnumDevice(const std::string& driverTitle, void* records, int maxCount);
TqcamDevice* newModelCreateDevice(const std::string& driverTitle, const char* creationText);
void newModelDeleteDevice(TqcamDevice* device);

}  // namespace outside::usb3

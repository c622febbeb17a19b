#pragma once

// Simulated USB3 cameras behind legacy logic drivers. A camera is plugged in under the file
// title of the driver that lists it ("Sim" for "Sim.tqcam"); every loaded copy of the
// simulated logic driver lists the cameras of its own title. Tests configure the cameras,
// inject failures per operation slot and read the journal of the calls their logic device
// received. Like a camera, a logic device runs its own automatic exposure and white balance
// before each frame while they are on, balances its white once when asked (both over the
// white-balance window, in sensor coordinates), shapes the picture by its exposure, gains,
// saturation, gamma and contrast, and returns every setting of the picture to what it
// started with when the library loads the defaults team.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <vantri/HalixTypes.h>
#include <vantri/LogicDriver.h>

#include <outside/usb3/Scene.h>

namespace outside::usb3 {

struct LegacyResolution {
    int width;
    int height;
    int horizontalOffset;
    int verticalOffset;
    const char* description;
};

struct LegacyCameraConfig {
    int32_t driverWord = 0;
    std::string vendor = "Korrin";
    std::string model = "Dravo-A";
    std::string friendlyName = "USB3 Camera@0";
    std::string linkName = "\\\\.\\vantri-0";
    int maxWidth = 640;
    int maxHeight = 480;
    int minWidth = 16;
    int minHeight = 16;
    std::vector<LegacyResolution> resolutions = {{640, 480, 0, 0, "640x480"}, {320, 240, 0, 0, "320x240"},
                                                 {160, 120, 0, 0, "160x120"}};
    int defaultResolution = 0;
    std::vector<int32_t> mediaFormats = {HALIX_BAYER_RG8, HALIX_BAYER_RG12};
    int currentMedia = 0;
    int triggerModes = 2;
    int colourMatrices = 2;
    uint32_t framePeriodMs = 10;
    // Frame bytes of the formats 70 to 73, which carry data of the driver's own length.
    size_t blobBytes = 4096;
    int32_t version[4] = {kLogicDriverMajor, kLogicDriverMinor, 3, 1};
    Scene scene;
};

// One call a logic device received: its slot and its arguments (pointers as 0 or 1 for
// null or not; bytes, words and floats by value; texts in `text`).
struct JournalEntry {
    int slot;
    std::vector<double> arguments;
    std::string text;
};

class SimulatedLegacyCamera : public std::enable_shared_from_this<SimulatedLegacyCamera> {
public:
    explicit SimulatedLegacyCamera(LegacyCameraConfig config);
    ~SimulatedLegacyCamera();
    SimulatedLegacyCamera(const SimulatedLegacyCamera&) = delete;
    SimulatedLegacyCamera& operator=(const SimulatedLegacyCamera&) = delete;

    const LegacyCameraConfig& config() const { return settings; }

    // Makes an operation slot answer `result` (without acting) from now on; 1 restores it.
    void failSlot(int slot, int result);
    // The next `count` frame reads fail with `result`.
    void failFrames(int result, int count);
    // Failing reads still to come of those asked for.
    int frameFailuresLeft() const;
    // While held, the camera has no frame for a read: each read waits two frame periods at
    // most and answers -1000. Holding counts the reads so answered from 0 again.
    void holdFrames(bool held);
    uint64_t heldReads() const;
    // Frame counters the library reads from the device.
    void setFrameCounters(uint32_t first, uint32_t second, uint32_t third);
    void setFramePeriod(uint32_t milliseconds);
    // The camera's own automatic exposure, while it is on, settles at this exposure (100 ns)
    // and holds it from then on.
    void settleAutoExposure(uint64_t exposure);

    std::vector<JournalEntry> journal() const;
    std::vector<JournalEntry> journalOf(int slot) const;
    void clearJournal();
    // Frames handed out since the camera was plugged in.
    uint64_t framesDelivered() const;
    // Whether a logic device of this camera exists (between CreateLogicDevice and DeleteDevice).
    bool deviceExists() const;
    // The last value of a request code that the device stored (set requests and test value).
    std::vector<uint8_t> requestData(int code) const;
    // The ini path that request 8 named last.
    std::string iniPath() const;

    struct Device;
    // The driver's side: one logic device at a time.
    bool createDevice(TqcamLogicDevice** device);
    void deleteDevice(TqcamLogicDevice* device);

private:
    friend struct DeviceAccess;
    LegacyCameraConfig settings;
    mutable std::mutex mutex;  // guards device (its state and journal), failures, delivered, self
    std::unique_ptr<Device> device;
    std::map<int, int> failures;
    uint64_t delivered = 0;
    // Keeps the camera while its device exists, even when it is unplugged meanwhile.
    std::shared_ptr<SimulatedLegacyCamera> self;
};

// Plugs a camera in under a driver title; the camera stays until unplugged.
std::shared_ptr<SimulatedLegacyCamera> plugLegacyCamera(const std::string& driverTitle, LegacyCameraConfig config);
void unplugLegacyCamera(const std::shared_ptr<SimulatedLegacyCamera>& camera);
void unplugAllLegacyCameras();

// Makes GetLogicCameraList of a driver title answer `count` records with the given result,
// whatever its cameras (for drivers that misreport); an empty title restores every driver.
void setLegacyListOverride(const std::string& driverTitle, int result, int count);

// The entry points of the simulated logic driver, for the driver module of a title.
int legacyGetLogicCameraList(const std::string& driverTitle, HalixDeviceInfo* records, int* count);
int legacyCreateLogicDevice(const std::string& driverTitle, const char* friendlyName, TqcamLogicDevice** device);
void legacyDeleteDevice(TqcamLogicDevice* device);

}  // namespace outside::usb3

#pragma once

// The new driver model's registry: the loaded "*.tqcam.dll" drivers, one entry per camera
// ever listed (its ID stays for as long as the library is loaded), the driver's device
// object while the camera is open and the camera's context while it is initialised.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <platform/CriticalSection.h>
#include <platform/Event.h>
#include <platform/Module.h>
#include <platform/Thread.h>
#include <vantri/Encoder.h>
#include <vantri/HalixTypes.h>
#include <vantri/TqcamDriver.h>

#include "PreviewDisplay.h"

namespace vantri {

using SizeRecord = tqcam::Record<tqcam::recordSize(tqcam::kImageSize)>;

struct DriverModule {
    platform::Module module;
    std::string path;
    EnumDeviceFunction enumDevice = nullptr;
    CreateDeviceObjFunction createDeviceObj = nullptr;
    DeleteDeviceObjFunction deleteDeviceObj = nullptr;
};

// The driver's frame in hand between its delivery thread and the grab thread, one frame at a
// time. The driver's callback returns once the grab thread is done with that frame (its
// header and buffers live on the driver's side only until then), when a stop inside the
// camera's callback lets it go, or when no grab thread takes frames.
struct FrameHandOff {
    enum class Stage { Empty, RawOffered, RawTaken, ProcessedWanted, ProcessedOffered };

    std::mutex mutex;  // guards all below; `changed` follows every change and every stop
    std::condition_variable changed;
    bool open = false;  // a grab thread takes frames
    Stage stage = Stage::Empty;
    uint64_t frame = 0;  // the number of the frame offered last
    uint8_t* rawData = nullptr;
    uint8_t* processedData = nullptr;
    TqcamFrameHeader* header = nullptr;
};

// One initialised camera.
struct CameraContext {
    int32_t interfaceVersion[3] = {0, 0, 0};

    // Frame hand-shake between the driver's delivery thread and the grab thread.
    std::atomic<bool> playing{false};
    bool callbackMode = false;
    platform::Thread grabThread;
    FrameHandOff handOff;

    platform::CriticalSection lock;  // guards callback, inCallback, sizeChange
    HalixFrameCallback callback = nullptr;
    bool inCallback = false;
    bool sizeChange = false;

    std::atomic<int> frameTimeoutMs{300};

    HalixCapability capability{};
    HalixExposureEntry exposureEntry{};
    std::vector<HalixResolution> readOuts;
    std::vector<HalixResolution> quickRois;
    std::vector<HalixMediaType> mediaTypes;
    std::vector<HalixChoice> pixelRates;
    std::vector<HalixChoice> colours;
    std::vector<HalixChoice> triggers;

    HalixWindow window = nullptr;
    std::unique_ptr<CPreviewDisplay> preview;

    std::atomic<bool> captureFlag{false};
    int captureSelection = 0;
    int captureReadOut = 0;
    SizeRecord captureSize;
    int previewSelection = 0;
    int previewReadOut = 0;
    SizeRecord previewSize;
    // The two sizes as the grab thread compares frames with them, copied from the records
    // above by noteFrameSizes() whenever one changes.
    std::atomic<uint64_t> previewFrameSize{0};
    std::atomic<uint64_t> captureFrameSize{0};
    void noteFrameSizes();
    int lightFrequencyFlag = 0;
    int dpi = 300;
    std::string workPath;

    // Recording, under the entry's lock.
    AviEncoder* encoder = nullptr;
    int quality = 0;
    float frameRate = 1.0f;
    int recordWidth = 0;
    int recordHeight = 0;
    std::string baseName;
    std::string fileName;
    int maxFileSize = 2048;
    int32_t runningSize = 0;
};

struct CameraEntry {
    int id = 0;
    std::atomic<bool> present{false};
    TqcamDeviceInfo info{};
    DriverModule* driver = nullptr;
    TqcamDevice* device = nullptr;
    std::unique_ptr<CameraContext> context;
    platform::CriticalSection lock;  // serialises the Halix2_ calls on this camera
    // Serialises play, stop, close and what uses the context between two holds of `lock`,
    // so that a close cannot free the context meanwhile; never taken on the camera's grab
    // thread (StreamControl), for which a stop holding it may be waiting.
    std::recursive_mutex streamLock;
};

class Enumerator {
public:
    // Scans the library's folder, the folder named by the registry value "Path" and the
    // folders of PATH for drivers and loads them.
    Enumerator();
    // Stops, closes and deletes every device, then unloads the drivers.
    ~Enumerator();
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;

    // Asks every driver for its cameras; answers the next camera ID.
    int Refresh();
    // The entry of an ID; null for a negative ID or one without entry.
    CameraEntry* find(int id);
    CameraEntry* FindByName(const std::string& friendlyName);
    // 1 with the entry, or 0, -1100, -1102 (device exists, entry given), -28.
    int CreateDevice(const std::string& friendlyName, CameraEntry** entry);
    // 1, -1100 or -1103.
    int DeleteDevice(int id);
    // Entries in ID order.
    std::vector<CameraEntry*> entries();

private:
    void scanFolder(const std::string& folder, bool atFront);
    void loadDriver(const std::string& path, bool atFront);

    std::mutex mutex;  // guards drivers, cameras, nextId, deviceCount
    std::vector<std::unique_ptr<DriverModule>> drivers;
    std::map<int, std::unique_ptr<CameraEntry>> cameras;
    int nextId = 1;
    int deviceCount = 0;
};

// The entry of an ID with its device and context, held under the entry's lock; logs and
// answers -1100 (status()) when there is none.
class EntryGuard {
public:
    explicit EntryGuard(int id);
    explicit operator bool() const { return ready; }
    int status() const { return -1100; }
    CameraEntry& entry() const { return *held; }
    TqcamDevice* device() const { return held->device; }
    CameraContext& context() const { return *held->context; }

private:
    CameraEntry* held = nullptr;
    std::unique_lock<platform::CriticalSection> lock;
    bool ready = false;
};

// The entry of an ID, or null after the log line "No device info for camera ID:%d".
CameraEntry* findEntry(int id);

}  // namespace vantri

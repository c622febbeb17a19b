#include "Usb3Library.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include <outside/usb3/EncoderSim.h>
#include <outside/usb3/ImageProcessing.h>
#include <platform/StateRoot.h>

// OpenCV's image reading, which the tests use to read files back, takes GDAL's mutexes in
// an order ThreadSanitizer reports; they are GDAL's own and none of the library's. (Visible,
// so that the sanitizer runtime finds it.)
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return "deadlock:libgdal.so\n";
}

namespace vantri::testing {

namespace fs = std::filesystem;

namespace {

std::mutex receiversMutex;  // guards receivers, runningReceivers
std::condition_variable receiverReturned;
std::map<int, FrameReceiver> receivers;
// Receiver calls in progress by camera ID; a thread marks the camera whose receiver it runs.
std::map<int, int> runningReceivers;
thread_local int receiverCamera = 0;

// A receiver that does not return holds its camera thread for good: the process ends with a
// message rather than hanging, or going on with a receiver that uses what is gone.
constexpr auto kReceiverReturnLimit = std::chrono::seconds(120);

// Waits, under the lock, until no receiver of the cameras `waitedFor` accepts runs on another
// thread.
template <typename Cameras>
void waitForRunningReceivers(std::unique_lock<std::mutex>& lock, Cameras waitedFor)
{
    const auto othersRunning = [&] {
        for (const auto& [cameraId, running] : runningReceivers)
            if (waitedFor(cameraId) && running > (cameraId == receiverCamera ? 1 : 0))
                return true;
        return false;
    };
    if (!receiverReturned.wait_for(lock, kReceiverReturnLimit, [&] { return !othersRunning(); })) {
        std::fprintf(stderr, "deadlock: a frame receiver did not return in %lld s\n",
                     static_cast<long long>(kReceiverReturnLimit.count()));
        std::abort();
    }
}

// Counts a receiver call from its start to its end, however it ends.
class RunningReceiver {
public:
    explicit RunningReceiver(int cameraId) : cameraId(cameraId), previous(receiverCamera) { receiverCamera = cameraId; }
    ~RunningReceiver()
    {
        receiverCamera = previous;
        std::lock_guard<std::mutex> guard(receiversMutex);
        --runningReceivers[cameraId];
        receiverReturned.notify_all();
    }
    RunningReceiver(const RunningReceiver&) = delete;
    RunningReceiver& operator=(const RunningReceiver&) = delete;

private:
    const int cameraId;
    const int previous;
};

int nextLibraryFolder = 0;

}  // namespace

std::string freshFolder(const std::string& name)
{
    const fs::path folder = fs::path(platform::stateRoot()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

void placeModule(const std::string& source, const std::string& folder, const std::string& fileName)
{
    fs::create_symlink(source, fs::path(folder) / fileName);
}

Usb3Library::Usb3Library(const std::vector<std::string>& drivers)
    : libraryFolder(freshFolder("library-" + std::to_string(nextLibraryFolder++))),
      handle([&]() -> void* {
          for (const std::string& driver : drivers)
              placeModule(std::string(USB3_TEST_MODULE_DIR) + "/" + driver, libraryFolder, driver);
          placeModule(USB3_PROCIMO_PATH, libraryFolder, "Procimo.dll");
          placeModule(USB3_ENCODER_PATH, libraryFolder, "Encoder.dll");
          placeModule(VANTRI_LIBRARY_PATH, libraryFolder, "libVANTRI_VORERE.so");
          const std::string path = libraryFolder + "/libVANTRI_VORERE.so";
          void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
          if (!loaded)
              throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
          return loaded;
      }())
{
}

Usb3Library::~Usb3Library()
{
    dlclose(handle);
    clearFrameReceivers();
    outside::usb3::unplugAllLegacyCameras();
    outside::usb3::unplugAllNewCameras();
    outside::usb3::setEnumOverride("", 0);
    outside::usb3::resetImageProcessing();
    outside::usb3::resetEncoder();
}

void* Usb3Library::symbol(const char* name) const
{
    void* entry = dlsym(handle, name);
    if (!entry)
        throw std::runtime_error(std::string("missing export ") + name);
    return entry;
}

void setFrameReceiver(int cameraId, FrameReceiver receiver)
{
    std::lock_guard<std::mutex> guard(receiversMutex);
    receivers[cameraId] = std::move(receiver);
}

// Receivers still running on camera threads are waited for: what they touch may belong to
// the fixture that is about to go.
void clearFrameReceivers()
{
    std::unique_lock<std::mutex> lock(receiversMutex);
    receivers.clear();
    waitForRunningReceivers(lock, [](int) { return true; });
}

int receiveFrame(int cameraId, unsigned char* frame, HalixFrameInfo* info)
{
    FrameReceiver receiver;
    {
        std::lock_guard<std::mutex> guard(receiversMutex);
        const auto found = receivers.find(cameraId);
        if (found == receivers.end() || !found->second)
            return 1;
        receiver = found->second;
        ++runningReceivers[cameraId];
    }
    const RunningReceiver running(cameraId);
    receiver(cameraId, frame, info);
    return 1;
}

FrameReceiverScope::FrameReceiverScope(int cameraId, FrameReceiver receiver) : cameraId(cameraId)
{
    setFrameReceiver(cameraId, std::move(receiver));
}

FrameReceiverScope::~FrameReceiverScope()
{
    std::unique_lock<std::mutex> lock(receiversMutex);
    receivers.erase(cameraId);
    waitForRunningReceivers(lock, [this](int camera) { return camera == cameraId; });
}

outside::usb3::LegacyCameraConfig testCamera(const std::string& friendlyName)
{
    outside::usb3::LegacyCameraConfig config;
    config.friendlyName = friendlyName;
    config.maxWidth = 64;
    config.maxHeight = 48;
    config.minWidth = 8;
    config.minHeight = 8;
    config.resolutions = {{64, 48, 0, 0, "64x48"}, {32, 24, 0, 0, "32x24"}, {16, 12, 0, 0, "16x12"}};
    config.framePeriodMs = 5;
    return config;
}

outside::usb3::NewModelCameraConfig testNewCamera(const std::string& friendlyName)
{
    outside::usb3::NewModelCameraConfig config;
    config.friendlyName = friendlyName;
    config.creationText = "sim-" + friendlyName;
    config.parameterFile = "Sim" + friendlyName.substr(friendlyName.find('@') + 1);
    return config;
}

}  // namespace vantri::testing

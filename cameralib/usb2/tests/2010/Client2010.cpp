/*
 * Loads a camera library build at run time and runs it against a simulated camera. A test plugs
 * the camera, opens a client and passes the recorder's static callback to the library; the
 * library's calls then reach the current recorder, which copies each frame and wakes the waiting
 * test. Callbacks and test share the recorded frames under the recorder's mutex. Registry values
 * must be written before the library reads them.
 */
#include "Client2010.h"

#include <platform/Registry.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace tqvorere2010::testing {

Client::Client(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (!handle) throw std::runtime_error("cannot load " + path + ": " + dlerror());
}

Client::~Client()
{
    dlclose(handle);
}

void* Client::symbol(const char* boundName) const
{
    return dlsym(handle, exportedSymbol(boundName));
}

namespace {

std::mutex activeMutex;  // guards activeRecorder
// The callback carries no context argument, so the recorder is found here; the one constructed
// last receives the frames.
StageRecorder* activeRecorder = nullptr;

}  // namespace

StageRecorder::StageRecorder(std::size_t rawBytes, std::size_t rgbBytes) : rawBytes(rawBytes), rgbBytes(rgbBytes)
{
    std::lock_guard<std::mutex> lock(activeMutex);
    activeRecorder = this;
}

StageRecorder::~StageRecorder()
{
    std::lock_guard<std::mutex> lock(activeMutex);
    activeRecorder = nullptr;
}

int StageRecorder::callback(unsigned char* frame, int stage)
{
    StageRecorder* recorder = nullptr;
    {
        // Held only to read the pointer: holding it through record() would serialise the callbacks
        // and hide any overlap from mostConcurrent. The recorder must outlive calls in progress.
        std::lock_guard<std::mutex> lock(activeMutex);
        recorder = activeRecorder;
    }
    if (recorder != nullptr) recorder->record(frame, stage);
    return 1;
}

void StageRecorder::record(const unsigned char* frame, int stage)
{
    const int now = ++running;
    int most = mostConcurrent.load();
    // A failed exchange reloads most. With now 3 and most 1, another thread storing 2 causes a
    // retry; one storing 3 ends the loop.
    while (now > most && !mostConcurrent.compare_exchange_weak(most, now)) {
    }
    // Copied before any wait, with the length the test gave for the stage; a length of 0 records
    // an empty frame.
    std::vector<std::uint8_t> bytes(frame, frame + (stage == kStageRaw ? rawBytes : rgbBytes));
    if (callbackDelay.count() > 0) std::this_thread::sleep_for(callbackDelay);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Counts calls even when nothing is held, which is why waitUntilHeld() also checks held.
        ++waitingHeld;
        arrived.notify_all();
        arrived.wait(lock, [this] { return !held; });
        --waitingHeld;
        recorded.push_back({stage, std::move(bytes), std::this_thread::get_id()});
    }
    --running;
    arrived.notify_all();
}

void StageRecorder::holdCallbacks(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = hold;
    }
    arrived.notify_all();
}

bool StageRecorder::waitUntilHeld(std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, limit, [this] { return held && waitingHeld > 0; });
}

// Counts from the recorder's construction, not from this call: with 3 frames recorded, waiting for
// two more takes wanted = 5. False means the limit passed first.
bool StageRecorder::waitForStage(int stage, std::size_t wanted, std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, limit, [&] {
        return static_cast<std::size_t>(std::count_if(recorded.begin(), recorded.end(),
                                                      [&](const StageFrame& f) { return f.stage == stage; }))
               >= wanted;
    });
}

std::vector<StageFrame> StageRecorder::frames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

std::size_t StageRecorder::count(int stage) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<std::size_t>(
        std::count_if(recorded.begin(), recorded.end(), [&](const StageFrame& f) { return f.stage == stage; }));
}

Camera2010Test::Camera2010Test()
{
    // Parameter teams saved by one test must not change what the next one sees.
    std::filesystem::remove(platform::registryFilePath(platform::RegistryRoot::CurrentUser));
    // The sensor start's pauses need not take real time against the simulator.
    previousSleep = platform::setSleepFunction([](std::uint32_t ms) {
        // A 200 ms pause sleeps 1 ms; a pause of 0 stays 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(ms, 1)));
    });
}

Camera2010Test::~Camera2010Test()
{
    platform::setSleepFunction(previousSleep);
}

void Camera2010Test::plug(const CameraModel& model, int index, double speedUp)
{
    camera = std::make_unique<outside::usb2::SimulatedCamera2010>(model, index);
    camera->setSpeedUp(speedUp);
    // Frames wait for the library's reads: a loaded machine that slows the reader must not
    // lose every frame to the camera's small FIFO.
    camera->setWaitsForHost(true);
    camera->plug();
}

void Camera2010Test::writeTeamValue(const char* product, const char* team, const char* name, std::uint32_t value)
{
    platform::RegistryKey key;
    // A failed assertion leaves only this function: the test is marked failed but its body runs
    // on.
    ASSERT_EQ(key.create(platform::RegistryRoot::CurrentUser, std::string("Software\\Korrin\\") + product + "\\" + team),
              platform::RegistryResult::Ok);
    ASSERT_EQ(key.writeDword(name, value), platform::RegistryResult::Ok);
}

std::string Camera2010Test::stateFile(const std::string& name)
{
    return (std::filesystem::path(std::getenv("OVIK_STATE_ROOT")) / name).string();
}

int Camera2010Test::captureFile(Client& library, const std::string& base, int flags)
{
    return library.CameraCaptureFile(base.c_str(), flags, 80);
}

}  // namespace tqvorere2010::testing

/*
 * Holds the table of builds, records the frames a library delivers and sets up what each test runs
 * in. The library's callback is a plain function, so it finds its recorder through a global
 * pointer that the recorder's constructor sets and its destructor clears. The recorder checks the
 * row stamps of a frame, stores its number and wakes waiting tests. The test base swaps the
 * platform's sleep function for the length of one test and hands out simulated cameras already
 * plugged in.
 */
#include "CameraFixture.h"

#include <platform/Registry.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace tqvorere::testing {

namespace fw = outside::usb2;

// Built on first use and kept until the program ends, so references from buildNamed stay valid. In
// the Ferrio row, index 4 is 640 x 480, index 3 is 1024 x 768 and the ROI index is 5.
const std::vector<Build>& allBuilds()
{
    static const std::vector<Build> builds = {
        {"Ferrio", TQVORERE_FERRIO_PATH, &fw::kQuarvel, "Quarvel", 4, 3, 1024, 768, 5},
        {"Lumbo", TQVORERE_LUMBO_PATH, &fw::kDennor, "Dennor", 4, 3, 800, 600, 5},
        {"Ostivo", TQVORERE_OSTIVO_PATH, &fw::kPellit, "Pellit", 4, 3, 800, 600, 5},
        {"Quesso", TQVORERE_QUESSO_PATH, &fw::kQuesso, "Quesso", 3, 2, 1024, 768, 4},
        {"Tarvo", TQVORERE_TARVO_PATH, &fw::kTarvo, "Tarvo", 2, 1, 1024, 768, 3},
    };
    return builds;
}

const Build& buildNamed(const std::string& name)
{
    for (const Build& build : allBuilds())
        if (name == build.name)
            return build;
    throw std::invalid_argument(name);
}

namespace {

std::mutex activeMutex;  // guards activeRecorder
FrameRecorder* activeRecorder = nullptr;

// Low byte first: 0x2C, 0x01 gives 44 + 256 = 300. The frame number is read at byte 0 of the
// frame, a row's index at byte 2 of that row.
uint32_t stamp(const unsigned char* row)
{
    return static_cast<uint32_t>(row[0] | row[1] << 8);
}

}  // namespace

FrameRecorder::FrameRecorder(int width, int height, std::chrono::milliseconds callbackDelay)
    : width(width), height(height), delay(callbackDelay)
{
    std::lock_guard<std::mutex> lock(activeMutex);
    activeRecorder = this;
}

FrameRecorder::~FrameRecorder()
{
    // Blocks while a callback runs, since callback holds activeMutex throughout record. The
    // pointer is cleared whichever recorder it names, so two recorders must not overlap in time.
    std::lock_guard<std::mutex> lock(activeMutex);
    activeRecorder = nullptr;
}

int FrameRecorder::callback(unsigned char* raw)
{
    std::lock_guard<std::mutex> lock(activeMutex);
    if (activeRecorder)
        activeRecorder->record(raw);
    return 0;
}

void FrameRecorder::record(const unsigned char* raw)
{
    int bad = 0;
    for (int row = 0; row < height; ++row)
        if (stamp(raw + static_cast<size_t>(row) * width + 2) != static_cast<uint32_t>(row & 0xFFFF))
            ++bad;
    // The delay comes before the recorder's own mutex is taken, so tests can still read results
    // during it.
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    std::lock_guard<std::mutex> lock(mutex);
    numbers.push_back(stamp(raw));
    misplaced += bad;
    last.assign(raw, raw + static_cast<size_t>(width) * height);
    arrived.notify_all();
}

bool FrameRecorder::waitFor(size_t count, std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The count is a total since construction: to wait for new frames, a caller adds to the
    // current size.
    return arrived.wait_for(lock, limit, [&] { return numbers.size() >= count; });
}

std::vector<uint32_t> FrameRecorder::frameNumbers() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return numbers;
}

int FrameRecorder::misplacedRows() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return misplaced;
}

std::vector<uint8_t> FrameRecorder::lastFrame() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return last;
}

CameraTest::CameraTest()
{
    // Every test starts from an empty registry: parameter teams saved by one test must not
    // change what the next one sees.
    std::filesystem::remove(platform::registryFilePath(platform::RegistryRoot::CurrentUser));
    // Sensor resets and settling pauses need not take real time against the simulator.
    previousSleep = platform::setSleepFunction([](uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(ms, 2)));
    });
}

CameraTest::~CameraTest()
{
    platform::setSleepFunction(previousSleep);
}

std::unique_ptr<fw::SimulatedCamera> CameraTest::plug(const Build& build, int index, double speedUp)
{
    auto camera = std::make_unique<fw::SimulatedCamera>(*build.firmware, index);
    camera->setSpeedUp(speedUp);
    // A still gives up after ten spoilt frames: a host that a loaded machine slows down must
    // not lose them to the camera's small FIFO.
    camera->setWaitsForHost(true);
    camera->plug();
    return camera;
}

int CameraTest::threadCount()
{
    int count = 0;
    // Linux lists one entry here for each thread of the process.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

std::string CameraTest::stateFile(const std::string& name)
{
    return (std::filesystem::path(std::getenv("OVIK_STATE_ROOT")) / name).string();
}

}  // namespace tqvorere::testing

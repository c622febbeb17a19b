/*
 * Runs the library against simulated cameras and gathers what its frame callback delivers. A bench
 * plugs one camera per adapter into an in-memory network and hands that network to the library;
 * its clock can be moved forward by a test. Frames arrive on a library thread, are stored per
 * device in one shared state under a mutex, and wake the test waiting there. Waits are measured in
 * real time, so moving the library's clock does not shorten them. A sync must come before a test
 * judges the effect of settings, since sensor writes are not awaited.
 */
#include "GigeTestBench.h"

#include <chrono>
#include <string>
#include <condition_variable>
#include <thread>

namespace gigetest {

namespace {

// The callback is a plain function without a user pointer, so results live in slots indexed by
// device rather than in the sink. Two sinks on one device would share a slot.
struct SinkState {
    std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    int frames[YR_MAX_DEVICES] = {};
    int linkLosses[YR_MAX_DEVICES] = {};
    std::vector<uint8_t> last[YR_MAX_DEVICES];
    std::vector<uint64_t> fingerprints[YR_MAX_DEVICES];
    int width[YR_MAX_DEVICES] = {};
    int height[YR_MAX_DEVICES] = {};
    int channels[YR_MAX_DEVICES] = {};
};

// The local static is created once, even with several threads calling, and outlives every sink, so
// a late callback still finds it.
SinkState& sinks()
{
    static SinkState state;
    return state;
}

uint64_t realMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

FastTime::FastTime() : offset(std::make_shared<std::atomic<uint64_t>>(0))
{
    // The clock function holds its own share of the counter instead of a pointer to this object,
    // so a thread still inside it stays valid when the object goes.
    auto shared = offset;
    previousClock = platform::setClockFunction([shared] { return realMs() + shared->load(); });
    previousSleep = platform::setSleepFunction([](uint32_t) {});
}

FastTime::~FastTime()
{
    platform::setClockFunction(previousClock);
    platform::setSleepFunction(previousSleep);
}

FrameSink::FrameSink(int index) : deviceIndex(index)
{
    SinkState& state = sinks();
    {
        // The slot is emptied before the callback is registered; the other way round, an early
        // frame could be counted and then wiped. Width, height and channels keep their old values
        // until a frame comes.
        std::lock_guard<std::mutex> lock(state.mutex);
        state.frames[index] = 0;
        state.linkLosses[index] = 0;
        state.last[index].clear();
        state.fingerprints[index].clear();
    }
    YR_SetCallBack(&FrameSink::onFrame, index);
}

FrameSink::~FrameSink()
{
    YR_SetCallBack(nullptr, deviceIndex);
}

void FrameSink::onFrame(YR_FrameInfo* info)
{
    SinkState& state = sinks();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const int i = info->index;
        // Null data carries no picture: it is the library's sign that capture has ended by itself,
        // so it is counted apart from the frames.
        if (info->data == nullptr) {
            ++state.linkLosses[i];
        } else {
            ++state.frames[i];
            // The pixels are copied here because tests look at them after the callback has
            // returned. A grey frame of 752 x 480 takes 360960 bytes. The cast makes the product a
            // size_t from the first factor.
            state.last[i].assign(info->data, info->data + size_t(info->width) * info->height * info->channels);
            state.width[i] = info->width;
            state.height[i] = info->height;
            state.channels[i] = info->channels;
            state.fingerprints[i].push_back(fingerprint(state.last[i]));
        }
    }
    state.changed.notify_all();
}

::testing::AssertionResult FrameSink::waitForFrames(int count, int timeoutMs)
{
    SinkState& state = sinks();
    std::unique_lock<std::mutex> lock(state.mutex);
    // The count is a total since the sink was made, and it is checked before waiting, so a number
    // already reached returns at once. The lock is held again when the wait ends, which lets the
    // failure text read the count.
    if (state.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return state.frames[deviceIndex] >= count; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame " << count << " did not come within " << timeoutMs << " ms ("
                                         << state.frames[deviceIndex] << " came)";
}

::testing::AssertionResult FrameSink::waitForSettledFrames(const outside::gige::SimulatedCamera& camera,
                                                           int timeoutMs)
{
    // The order matters: first the camera has taken the settings, then it sends two more frames,
    // as the one under way may still show the old settings. Only then is the delivered count read,
    // so if 5 have come by then, the wait is for the 7th.
    if (!syncCamera(deviceIndex))
        return ::testing::AssertionFailure() << "the camera did not answer the read that follows the settings";
    if (auto sent = waitForFramesSent(camera, 2); !sent)
        return sent;
    return waitForFrames(frames() + 2, timeoutMs);
}

::testing::AssertionResult FrameSink::waitForLinkLoss(int timeoutMs)
{
    SinkState& state = sinks();
    std::unique_lock<std::mutex> lock(state.mutex);
    // With a timeout of 0 this only looks at the present state. A loss stays recorded until a new
    // sink is made for the device.
    if (state.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return state.linkLosses[deviceIndex] > 0; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no call with null data within " << timeoutMs << " ms";
}

::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so it is tried at least once and still counts
    // if it came true during the last pause.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << what << " did not happen within " << timeoutMs << " ms";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForFramesSent(const outside::gige::SimulatedCamera& camera, int count)
{
    const int target = camera.framesSent() + count;
    return waitUntil([&] { return camera.framesSent() >= target; },
                     "the camera sending " + std::to_string(count) + " more frames");
}

int FrameSink::frames() const
{
    std::lock_guard<std::mutex> lock(sinks().mutex);
    return sinks().frames[deviceIndex];
}

std::vector<uint8_t> FrameSink::lastFrame() const
{
    std::lock_guard<std::mutex> lock(sinks().mutex);
    return sinks().last[deviceIndex];
}

std::vector<uint64_t> FrameSink::fingerprints() const
{
    std::lock_guard<std::mutex> lock(sinks().mutex);
    return sinks().fingerprints[deviceIndex];
}

// Each byte is mixed in by exclusive or and a multiplication that wraps at 64 bits, so the order
// of bytes matters. The length goes in last; an empty vector gives the start value.
uint64_t fingerprint(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash ^ bytes.size();
}

int FrameSink::lastWidth() const
{
    std::lock_guard<std::mutex> lock(sinks().mutex);
    return sinks().width[deviceIndex];
}

int FrameSink::lastHeight() const
{
    std::lock_guard<std::mutex> lock(sinks().mutex);
    return sinks().height[deviceIndex];
}

int FrameSink::lastChannels() const
{
    std::lock_guard<std::mutex> lock(sinks().mutex);
    return sinks().channels[deviceIndex];
}

outside::gige::SimulatedCamera::Settings stillCamera(const std::string& model)
{
    outside::gige::SimulatedCamera::Settings settings;
    settings.model = model;
    // Without a counter in the picture successive frames are identical, so tests can compare the
    // fingerprint of each with a single expected one.
    settings.frameCounter = false;
    settings.framesPerSecond = 15.0;
    settings.heartbeatMs = 100;
    return settings;
}

outside::gige::SimulatedCamera::Settings slowCamera(const std::string& model)
{
    outside::gige::SimulatedCamera::Settings settings = stillCamera(model);
    settings.framesPerSecond = 2.0;
    return settings;
}

Bench::Bench(const std::vector<outside::gige::SimulatedCamera::Settings>& cameras)
    : network(std::make_shared<yrgige::MemoryNetwork>())
{
    for (size_t i = 0; i < cameras.size(); ++i) {
        // The last byte is the camera's position, which keeps the addresses distinct. The leading
        // 0x02 marks a locally administered address.
        const std::array<uint8_t, 6> mac = {0x02, 0x00, 0x00, 0x00, 0x10, static_cast<uint8_t>(i)};
        auto farEnd = network->plug("sim" + std::to_string(i), "Test adapter " + std::to_string(i), mac);
        simulated.push_back(std::make_unique<outside::gige::SimulatedCamera>(farEnd, cameras[i]));
    }
    // The library gets the network only once all adapters and cameras are in place.
    yrgige::setNetwork(network);
}

Bench::Bench(const std::string& model) : Bench(std::vector<outside::gige::SimulatedCamera::Settings>{stillCamera(model)})
{
}

Bench::~Bench()
{
    // Callbacks go first, then the devices are closed while their cameras can still answer, then
    // the cameras and last the network. Every index is covered, whichever devices the test opened.
    for (int i = 0; i < YR_MAX_DEVICES; ++i) {
        YR_SetCallBack(nullptr, i);
        YR_CloseDevice(i);
    }
    simulated.clear();
    yrgige::setNetwork(nullptr);
}

void Bench::sync(int index)
{
    syncCamera(index);
}

bool syncCamera(int index)
{
    char text[32];
    // A reply can be lost when the host falls behind a stream, so one failed read proves nothing
    // yet. Any success is enough, as the reply comes after all earlier requests.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (YR_GetUserDefNum(text, index) == YR_SUCCESS)
            return true;
    return false;
}

bool openAndInitialise(int index, const char* iniDir)
{
    return YR_OpenDevice(index) == YR_SUCCESS && YR_DevCapInit(index, iniDir) == YR_SUCCESS;
}

}  // namespace gigetest

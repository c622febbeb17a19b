/*
 * Simulates the image-processing library: objects reached through a function table turn raw frames
 * into BGR pictures with demosaicToBgr. One process-wide state serves all objects, so a scripted
 * failure or a hold affects each of them. A frame first waits out any hold, then meets the
 * scripted failure, and only then is demosaiced and counted. The mutex guards the script, the hold
 * and the recorded paths, while the counters are atomic and read without it.
 */
#include <outside/usb3/ImageProcessing.h>
#include <outside/usb3/Scene.h>

#include <atomic>
#include <condition_variable>
#include <ios>
#include <mutex>
#include <new>
#include <stdexcept>

namespace outside::usb3 {

namespace {

struct ProcessingState {
    std::mutex mutex;  // guards behaviour, driverPaths, held, waiting
    std::condition_variable holdChanged;
    ImageProcessingBehaviour behaviour;
    std::vector<std::string> driverPaths;
    bool held = false;
    int waiting = 0;
    std::atomic<int> live{0};
    std::atomic<uint64_t> processed{0};
};

ProcessingState& processingState()
{
    static ProcessingState instance;
    return instance;
}

ImageProcessingBehaviour currentBehaviour()
{
    std::lock_guard<std::mutex> guard(processingState().mutex);
    return processingState().behaviour;
}

// The head must stay first, as objectOf casts its address back to the whole object.
struct ProcessingObject {
    ImgpObject head;
    std::atomic<int> interpolation{0};
    std::atomic<int> savedTeam{-1};
};

ProcessingObject* objectOf(ImgpObject* head)
{
    return reinterpret_cast<ProcessingObject*>(head);
}

int getVersion(ImgpObject*, int32_t version[4])
{
    const ImageProcessingBehaviour behaviour = currentBehaviour();
    std::copy(behaviour.version, behaviour.version + 4, version);
    return 1;
}

// The wait gives up the mutex only while frames are held, so framesInHeldProcessing sees just the
// frames that are really blocked. After a release, a frame still counts until its thread has the
// mutex again.
void waitWhileHeld()
{
    ProcessingState& state = processingState();
    std::unique_lock<std::mutex> lock(state.mutex);
    ++state.waiting;
    state.holdChanged.wait(lock, [&] { return !state.held; });
    --state.waiting;
}

int process(ImgpObject*, const uint8_t* raw, int rawBytes, uint8_t* rgb, int rgbBytes, HalixFrameInfo* info)
{
    waitWhileHeld();
    using Failure = ImageProcessingBehaviour::Failure;
    // Read after the wait, so a behaviour set during a hold applies to the frames being held.
    switch (currentBehaviour().failure) {
    case Failure::None:
        break;
    case Failure::Refuse:
        return 0;
    case Failure::ThrowBadAlloc:
        throw std::bad_alloc();
    case Failure::ThrowFileError:
        throw std::ios_base::failure("simulated file error");
    case Failure::ThrowOther:
        throw std::runtime_error("simulated processing fault");
    }
    const int width = info->word[HALIX_FRAME_WIDTH];
    const int height = info->word[HALIX_FRAME_HEIGHT];
    // The output needs 3 bytes a pixel, so 640 x 480 takes at least 921600. Whether the raw input
    // is long enough is left to demosaicToBgr.
    if (rawBytes < 0 || rgbBytes < width * height * 3)
        return 0;
    if (!demosaicToBgr(raw, static_cast<size_t>(rawBytes), info->word[HALIX_FRAME_FORMAT], width, height, rgb))
        return 0;
    // Counts only finished pictures; refused, throwing and unreadable frames leave it unchanged.
    ++processingState().processed;
    return 1;
}

int request(ImgpObject* head, int code, int value, int* result)
{
    if (code == kImgpSetInterpolation) {
        objectOf(head)->interpolation = value;
        return 1;
    }
    // A query with nowhere to put the answer falls through to -2, like an unknown code.
    if (code == kImgpGetInterpolation && result) {
        *result = objectOf(head)->interpolation;
        return 1;
    }
    return -2;
}

const ImgpObjectOps& processingOps()
{
    // Built once on first use and shared by every object; the captureless lambdas convert to plain
    // function pointers.
    static const ImgpObjectOps ops = [] {
        ImgpObjectOps o{};
        o.getVersion = getVersion;
        o.getPropertyPageInfo = [](ImgpObject*, void*) { return 1; };
        o.showSettingPage = [](ImgpObject*, HalixWindow) { return 1; };
        o.process = process;
        o.saveParameters = [](ImgpObject* head, int team) {
            objectOf(head)->savedTeam = team;
            return 1;
        };
        o.request = request;
        return o;
    }();
    return ops;
}

}  // namespace

void setImageProcessingBehaviour(const ImageProcessingBehaviour& behaviour)
{
    std::lock_guard<std::mutex> guard(processingState().mutex);
    processingState().behaviour = behaviour;
}

void holdImageProcessing(bool held)
{
    std::lock_guard<std::mutex> guard(processingState().mutex);
    processingState().held = held;
    // Wakes all waiting frames, since one release lets every one of them go on; when the hold is
    // being set, they find it still on and wait again.
    processingState().holdChanged.notify_all();
}

int framesInHeldProcessing()
{
    std::lock_guard<std::mutex> guard(processingState().mutex);
    return processingState().waiting;
}

int liveImageProcessingObjects()
{
    return processingState().live;
}

uint64_t framesProcessed()
{
    return processingState().processed;
}

std::vector<std::string> imageProcessingDriverPaths()
{
    std::lock_guard<std::mutex> guard(processingState().mutex);
    return processingState().driverPaths;
}

// Also lets held frames go, so no processing thread stays blocked after a reset. The live and
// processed counts carry on, so a test has to compare them with earlier values.
void resetImageProcessing()
{
    std::lock_guard<std::mutex> guard(processingState().mutex);
    processingState().behaviour = ImageProcessingBehaviour{};
    processingState().driverPaths.clear();
    processingState().held = false;
    processingState().holdChanged.notify_all();
}

ImgpObject* createImageProcessingObject(const char* driverPath)
{
    auto* object = new ProcessingObject{};
    object->head.ops = &processingOps();
    ++processingState().live;
    std::lock_guard<std::mutex> guard(processingState().mutex);
    // A null path is recorded as an empty string, which keeps one entry for each object created
    // since the last reset.
    processingState().driverPaths.emplace_back(driverPath ? driverPath : "");
    return &object->head;
}

void deleteImageProcessingObject(ImgpObject* head)
{
    // Returning early on null keeps the live count in step with the objects that exist.
    if (!head)
        return;
    delete objectOf(head);
    --processingState().live;
}

}  // namespace outside::usb3

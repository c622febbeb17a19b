/*
 * Keeps the table of devices and implements the locking that lets client calls and a capture
 * thread share one device and its link. LinkReader lets one thread at a time read the link: the
 * capture thread posts replies to a mailbox, and a waiting request reads directly only while that
 * thread is away or not pumping. OperationsLock is a recursive lock that can be let go of in full
 * during a wait and retaken at the same depth. A per-thread flag marks capture threads, so
 * operations that would wait for their own thread can be refused.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include <platform/Clock.h>
#include <platform/Log.h>

#include <yrgige/Protocol.h>

#include "CaptureThread.h"
#include "Device.h"
#include "ExportCall.h"

namespace yrgige {

namespace {

// Replies kept for a waiting request while the capture thread reads.
constexpr size_t kMailboxFrames = 64;
// Frames a waiting request reads for the capture thread while it is away (beyond them,
// frames are lost as on a full adapter buffer).
constexpr size_t kKeptFrames = 4096;
// Step of the waits, so a wait notices a change of reader.
constexpr uint32_t kWaitStepMs = 50;

// Built on the first call, which C++ makes safe between threads. The entries are not replaced
// afterwards, so pointers from deviceAt stay valid until static destruction.
std::array<std::unique_ptr<Device>, YR_MAX_DEVICES>& devices()
{
    static std::array<std::unique_ptr<Device>, YR_MAX_DEVICES> table = [] {
        std::array<std::unique_ptr<Device>, YR_MAX_DEVICES> made;
        for (int i = 0; i < YR_MAX_DEVICES; ++i)
            made[size_t(i)] = std::make_unique<Device>(i);
        return made;
    }();
    return table;
}

}  // namespace

Device::Device(int deviceIndex) : index(deviceIndex) {}

// Defined here because the header only forward-declares CaptureThread, and destroying the
// unique_ptr to it needs the complete type.
Device::~Device() = default;

void forgetCamera(Device& device)
{
    // Assigns the base part only: camera type, adapter, buffers and counters belong to Device and
    // stay. The image settings are Device members as well, hence their separate reset below.
    static_cast<CameraState&>(device) = CameraState{};
    device.mirrorMode = 0;
    device.colour = 0;
    device.gamma = 0;
    device.brightness = 0.0F;
    device.contrast = 0.0F;
    device.rawDataType = false;
    device.previewMode = 0;
}

Device* deviceAt(int index)
{
    if (index < 0 || index >= YR_MAX_DEVICES)
        return nullptr;
    return devices()[size_t(index)].get();
}

// Without this, a late reply to an earlier request could be taken for the answer to the next one.
void LinkReader::clearReplies()
{
    std::lock_guard<std::mutex> lock(mutex);
    mailbox.clear();
}

// Loops over two sources: first the mailbox, then, if the link is free for it, one direct read.
// `accepts` runs under the reader's mutex for mailbox frames, so it must not call back into this
// object.
bool LinkReader::await(Link* link, const std::function<bool(const uint8_t*, size_t)>& accepts, uint32_t timeoutMs,
                       Frame& frame)
{
    const uint64_t start = platform::monotonicMs();
    const auto remaining = [&]() -> uint32_t {
        const uint64_t elapsed = platform::monotonicMs() - start;
        // With a time-out of 200, 170 ms elapsed leave 30; 250 elapsed give 0 instead of wrapping
        // round.
        return elapsed >= timeoutMs ? 0 : static_cast<uint32_t>(timeoutMs - elapsed);
    };
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        while (!mailbox.empty()) {
            Frame candidate = std::move(mailbox.front());
            mailbox.pop_front();
            if (accepts(candidate.data(), candidate.size())) {
                frame = std::move(candidate);
                return true;
            }
        }
        const uint32_t left = remaining();
        // Once the time is out, what came within it is still read: a thread held up past the
        // time-out does not count the camera's reply waiting on the link as missing.
        const bool late = left == 0;
        const bool mayRead = mayReadDirectly() && link != nullptr;
        if (late && !mayRead)
            return false;
        if (!mayRead) {
            // Waits at most 50 ms before checking the mailbox and the reader again; with a null
            // link the mailbox is the only source.
            changed.wait_for(lock, std::chrono::milliseconds(std::min(left, kWaitStepMs)));
            continue;
        }
        // One frame at a time, so that a capture thread coming back takes over at once.
        directReader = true;
        // Noted under the mutex, before the read: it decides whether a refused frame belongs to
        // the capture thread or is dropped.
        const bool forCapture = pumping;
        // The mutex is free during the read so that post, leave and comeBack are not held up;
        // `directReader` keeps other readers off the link.
        lock.unlock();
        ReceivedFrame received;
        const bool got = link->receive(received, std::min(left, kWaitStepMs));
        const bool found = got && accepts(received.data, received.length);
        if (found)
            frame.assign(received.data, received.data + received.length);
        lock.lock();
        directReader = false;
        if (got && !found && forCapture && keptForCapture.size() < kKeptFrames) {
            noteImagePacket(received.data, received.length);
            keptForCapture.emplace_back(received.data, received.data + received.length);
        }
        // Wakes startPumping or comeBack, which wait for `directReader` to clear, and other
        // waiting requests.
        changed.notify_all();
        // Past the time-out the read above waits 0 ms, and the loop ends once the link has nothing
        // more to give.
        if (found || (late && !got))
            return found;
    }
}

// Waits out a direct read in progress, then drops replies and kept frames from before the
// takeover.
void LinkReader::startPumping()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !directReader; });
    pumping = true;
    away = false;
    mailbox.clear();
    keptForCapture.clear();
}

// The mailbox is left alone, so a reply already posted can still be taken.
void LinkReader::stopPumping()
{
    std::lock_guard<std::mutex> lock(mutex);
    pumping = false;
    away = false;
    keptForCapture.clear();
    changed.notify_all();
}

void LinkReader::leave()
{
    std::lock_guard<std::mutex> lock(mutex);
    away = true;
    // Lets a waiting request start reading at once instead of at its next 50 ms step.
    changed.notify_all();
}

void LinkReader::comeBack(std::deque<Frame>& kept)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Cleared before the wait, so that no new direct read starts while the present one finishes.
    away = false;
    changed.wait(lock, [this] { return !directReader; });
    kept.swap(keptForCapture);
    // Discards what the caller's `kept` held before the swap.
    keptForCapture.clear();
}

void LinkReader::post(const uint8_t* data, size_t length)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // When full, the oldest reply makes room for the new one.
        if (mailbox.size() == kMailboxFrames)
            mailbox.pop_front();
        mailbox.emplace_back(data, data + length);
    }
    changed.notify_all();
}

// The length is checked before the id byte is read. The id is a single byte, 0 to 255, and the
// atomic lets it be noted without the mutex.
void LinkReader::noteImagePacket(const uint8_t* data, size_t length)
{
    if (frameKind(data, length) == FrameKind::ImagePacket && length > protocol::kFrameIdOffset)
        newestFrameId = data[protocol::kFrameIdOffset];
}

void OperationsLock::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(mutex);
    // The owner passes at once and goes one level deeper; others wait for depth 0.
    released.wait(guard, [&] { return depth == 0 || owner == self; });
    owner = self;
    ++depth;
}

void OperationsLock::unlock()
{
    std::lock_guard<std::mutex> guard(mutex);
    if (--depth == 0) {
        owner = std::thread::id();
        released.notify_all();
    }
}

// Returns 0 when the calling thread holds nothing, and retake(0) does nothing, so
// WithoutOperationsLock also works in a caller without the lock. From depth 3 it returns 3, and
// retake restores 3 to match the unlocks still to come.
int OperationsLock::releaseAll()
{
    std::lock_guard<std::mutex> guard(mutex);
    if (depth == 0 || owner != std::this_thread::get_id())
        return 0;
    const int levels = depth;
    depth = 0;
    owner = std::thread::id();
    released.notify_all();
    return levels;
}

void OperationsLock::retake(int levels)
{
    if (levels == 0)
        return;
    std::unique_lock<std::mutex> guard(mutex);
    released.wait(guard, [&] { return depth == 0; });
    owner = std::this_thread::get_id();
    depth = levels;
}

namespace {

// One flag per thread, not per device: a callback of one device is refused such operations on
// another device too.
thread_local bool isCaptureThread = false;

}  // namespace

bool onCaptureThread()
{
    return isCaptureThread;
}

// Must run on the capture thread itself, as it marks the calling thread.
void markCaptureThread()
{
    isCaptureThread = true;
}

bool refusedOnCaptureThread(const char* name)
{
    if (!isCaptureThread)
        return false;
    platform::writeLog(std::string(name) + " refused: called from a frame callback, it would wait for its own thread");
    return true;
}

}  // namespace yrgige

using namespace yrgige;

// The text stays valid until the same thread calls again, which overwrites the buffer. A code not
// in the table gives an empty string.
YRGIGE_API const char* YR_GetErrorString(YR_STATUS code)
{
    return exportCall<const char*>("YR_GetErrorString", "", [&]() -> const char* {
        // GBK texts, stored byte for byte.
        static const struct {
            YR_STATUS code;
            const char* text;
        } kTexts[] = {
            {YR_SUCCESS, "\xB2\xD9\xD7\xF7\xB3\xC9\xB9\xA6"},
            {YR_ERR_FAILED, "\xB2\xD9\xD7\xF7\xCA\xA7\xB0\xDC"},
            {YR_ERR_NO_DEVICE, "\xD5\xD2\xB2\xBB\xB5\xBD\xD6\xB8\xB6\xA8\xB5\xC4\xC9\xE8\xB1\xB8"},
            {YR_ERR_DEVICE_INIT, "\xC9\xE8\xB1\xB8\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC"},
            {YR_ERR_NOT_OPEN, "\xC3\xBB\xD3\xD0\xB3\xF5\xCA\xBC\xBB\xAF\xC9\xE8\xB1\xB8"},
            {YR_ERR_CAPTURE_INIT, "\xB2\xB6\xBB\xF1\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC"},
            {YR_ERR_CAPTURE_NOT_INIT, "\xC3\xBB\xD3\xD0\xB3\xF5\xCA\xBC\xBB\xAF\xB2\xB6\xBB\xF1"},
            {YR_ERR_NOT_CAPTURING, "\xB2\xB6\xBB\xF1\xD2\xD1\xCD\xA3\xD6\xB9"},
        };
        static thread_local char buffer[1024];
        std::memset(buffer, 0, sizeof buffer);
        for (const auto& entry : kTexts)
            if (entry.code == code)
                std::strncpy(buffer, entry.text, sizeof buffer - 1);
        return buffer;
    });
}

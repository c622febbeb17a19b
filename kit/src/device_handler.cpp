/*
 * Runs a camera's control requests and its image stream on behalf of a per-model handler. The
 * state sits in one private object: borrowed observer and endpoint pointers, and the StreamContext
 * shared with the streaming thread. setResolution() sizes the frame, play() turns that size and
 * the packets per transfer into a transfer plan and starts the thread, and pause(), stop() or the
 * destructor joins it. A handler that is not open, has no stream endpoint or has an empty frame
 * makes play() return false. Sensor registers go through sendControlCommand(), apart from the
 * stream.
 */
#include "device_handler_p.h"

#include "frame_stream_p.h"

#include <platform/usb/CyUsb.h>
#include <zel/quessa_protocol.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cwchar>

namespace zel {

using platform::usb::CCyControlEndPoint;

namespace {

constexpr int kLogLineLength = 256;
constexpr int kDefaultPacketsPerTransfer = 128;

const wchar_t* directionName(int direction)
{
    switch (direction) {
    case 0: return L"DIR_TO_DEVICE";
    case 1: return L"DIR_FROM_DEVICE";
    default: return L"";
    }
}

} // namespace

class AbstractDeviceHandlerPrivate {
public:
    // One line to the observer when it takes lines of this kind.
    void log(Observer::LogFlag flag, const wchar_t* format, ...) const;

    Observer* observer = nullptr;
    CCyControlEndPoint* control = nullptr;
    bool open = false;
    StreamContext stream;
};

void AbstractDeviceHandlerPrivate::log(Observer::LogFlag flag, const wchar_t* format, ...) const
{
    if (!observer || !(observer->logFlags() & flag))
        return;
    wchar_t line[kLogLineLength];
    va_list arguments;
    va_start(arguments, format);
    // vswprintf returns a negative value when the text does not fit; the last cell is then
    // terminated by hand, so that the logger cannot read past the array.
    if (std::vswprintf(line, kLogLineLength, format, arguments) < 0)
        line[kLogLineLength - 1] = L'\0';
    va_end(arguments);
    observer->logger(line);
}

AbstractDeviceHandler::AbstractDeviceHandler() : d(std::make_unique<AbstractDeviceHandlerPrivate>())
{
    d->stream.packetsPerTransfer = kDefaultPacketsPerTransfer;
}

AbstractDeviceHandler::~AbstractDeviceHandler()
{
    // The thread works on the StreamContext inside d, so it has to be joined before d is freed.
    AbstractDeviceHandler::stop();
}

AbstractDeviceHandlerPrivate* AbstractDeviceHandler::yr_d()
{
    return d.get();
}

const AbstractDeviceHandlerPrivate* AbstractDeviceHandler::yr_d() const
{
    return d.get();
}

void AbstractDeviceHandler::setResolution(const Resolution& resolution)
{
    const bool fits = resolution.width > 0 && resolution.height > 0 && resolution.width <= maxFrameWidth() &&
                      resolution.height <= maxframeHeight();
    StreamContext& stream = yr_d()->stream;
    std::lock_guard<std::recursive_mutex> lock(stream.frameLock);
    stream.width = fits ? resolution.width : 0;
    stream.height = fits ? resolution.height : 0;
    // One byte per pixel, zeroed: 1280 x 1024 gives 1,310,720 bytes. A running stream keeps the
    // plan made for the old size, so deliver() turns its frames down once the byte counts differ,
    // until a new play() plans afresh.
    stream.frame.assign(static_cast<std::size_t>(stream.width) * static_cast<std::size_t>(stream.height), 0);
    stream.newFrame = false;
}

bool AbstractDeviceHandler::open(const Resolution&)
{
    yr_d()->open = true;
    return true;
}

bool AbstractDeviceHandler::isOpen() const
{
    return yr_d()->open;
}

bool AbstractDeviceHandler::play()
{
    if (!isOpen())
        return false;
    StreamContext& stream = yr_d()->stream;
    // A started thread with run cleared has ended on its own, after a rejected transfer or an
    // exception, and is joined before the new start.
    if (stream.thread.isStarted()) {
        if (stream.run)
            return true;  // one streaming thread at a time
        stream.thread.join();  // it ended by itself
    }
    if (!stream.endpoint)
        return false;
    std::size_t frameBytes;
    {
        std::lock_guard<std::recursive_mutex> lock(stream.frameLock);
        frameBytes = stream.frame.size();
    }
    // A packet size of 512 with the default 128 packets gives transfers of 65,536 bytes. The
    // packet count is taken here, so setPPX() during a stream takes effect at the next play().
    const std::size_t transferBytes =
        static_cast<std::size_t>(stream.endpoint->MaxPktSize()) * static_cast<std::size_t>(stream.packetsPerTransfer);
    if (frameBytes == 0 || transferBytes == 0)
        return false;

    stream.elapsedSeconds = 0.0;
    stream.frames = 0;
    stream.badFrames = 0;
    stream.bytes = 0;
    // Set before the start, because streamFrames() leaves its loop as soon as it finds run false.
    stream.run = true;
    const TransferPlan plan = planTransfers(frameBytes, transferBytes);
    // A stream that fails on its way (no memory for its transfers, a frame callback that
    // threw) ends as a stopped one does.
    const auto failed = [&stream] {
        stream.run = false;
        stream.streaming = false;
    };
    // The plan is captured by value because the thread outlives this call; the context is a
    // reference and lasts until the handler has joined the thread.
    if (!stream.thread.start([&stream, plan] { streamFrames(stream, plan); }, platform::ThreadPriority::Normal, failed)) {
        stream.run = false;
        return false;
    }
    return true;
}

// Decided on the thread, not on the streaming flag: a thread still queueing its transfers
// is ended too, so that none outlives the call.
bool AbstractDeviceHandler::pause()
{
    StreamContext& stream = yr_d()->stream;
    if (!stream.thread.isStarted())
        return false;
    // exchange() tells a stream still running from one that had ended by itself; the latter is
    // joined too but gives false.
    const bool wasRunning = stream.run.exchange(false);
    stream.thread.join();
    return wasRunning;
}

bool AbstractDeviceHandler::stop()
{
    StreamContext& stream = yr_d()->stream;
    if (!stream.thread.isStarted())
        return true;
    stream.run = false;
    stream.thread.join();
    return true;
}

bool AbstractDeviceHandler::isPlaying() const
{
    return yr_d()->stream.streaming;
}

int AbstractDeviceHandler::frameWidth() const
{
    const StreamContext& stream = yr_d()->stream;
    std::lock_guard<std::recursive_mutex> lock(stream.frameLock);
    return stream.width;
}

int AbstractDeviceHandler::frameHeight() const
{
    const StreamContext& stream = yr_d()->stream;
    std::lock_guard<std::recursive_mutex> lock(stream.frameLock);
    return stream.height;
}

unsigned int AbstractDeviceHandler::getFrameData(unsigned char* dst, int size)
{
    StreamContext& stream = yr_d()->stream;
    std::lock_guard<std::recursive_mutex> lock(stream.frameLock);
    // A frame is handed out once: after a copy the call returns 0 until deliver() brings the next.
    // A null dst or a size below 1 leaves the frame waiting.
    if (!stream.newFrame || !dst || size <= 0)
        return 0;
    const std::size_t length = std::min(stream.frame.size(), static_cast<std::size_t>(size));
    std::memcpy(dst, stream.frame.data(), length);
    stream.newFrame = false;
    return static_cast<unsigned int>(length);
}

long AbstractDeviceHandler::frames() const
{
    return yr_d()->stream.frames;
}

long AbstractDeviceHandler::badFrames() const
{
    return yr_d()->stream.badFrames;
}

double AbstractDeviceHandler::transferRate() const
{
    const StreamContext& stream = yr_d()->stream;
    return transferRateOf(stream.bytes, stream.elapsedSeconds);
}

double AbstractDeviceHandler::frameRate() const
{
    // Bad frames are included. elapsedSeconds moves at the end of a frame, so the rate is 0 until
    // the first one ends and holds its last value while none does.
    const StreamContext& stream = yr_d()->stream;
    const double elapsed = stream.elapsedSeconds;
    return elapsed > 0.0 ? static_cast<double>(stream.frames) / elapsed : 0.0;
}

int AbstractDeviceHandler::PPX() const
{
    return yr_d()->stream.packetsPerTransfer;
}

void AbstractDeviceHandler::setPPX(int packets)
{
    if (packets > 0)
        yr_d()->stream.packetsPerTransfer = std::min(packets, kMaxPacketsPerTransfer);
}

bool AbstractDeviceHandler::sendControlCommand(int direction, unsigned char request, unsigned short value,
                                               unsigned short index, unsigned char* buffer, long& length) const
{
    CCyControlEndPoint* control = yr_d()->control;
    if (!control)
        return false;
    control->target = CCyControlEndPoint::Target::Device;
    control->requestType = CCyControlEndPoint::RequestType::Vendor;
    control->direction = direction == 0 ? CCyControlEndPoint::Direction::ToDevice
                                        : CCyControlEndPoint::Direction::FromDevice;
    control->requestCode = request;
    control->value = value;
    control->index = index;
    if (!control->XferData(buffer, length))
        return false;
    yr_d()->log(Observer::LogControlCommand,
                L"Send Control Command : Taget: %ls; Request: %ls; Direction: %ls; ReqCode: %#04x; Value: %#06x; "
                L"Index: %#06x; bufLen: %d",
                L"TGT_DEVICE", L"REQ_VENDOR", directionName(direction), request, value, index, static_cast<int>(length));
    return true;
}

// The reply must be complete: a short one would leave status and value unset.
bool AbstractDeviceHandler::readSensor(unsigned short address, unsigned short& value) const
{
    unsigned char reply[quessa::kRegisterReadReplyBytes] = {};
    long length = sizeof reply;
    if (!sendControlCommand(1, quessa::kRequestRegisterRead, 0, address, reply, length) ||
        length != static_cast<long>(sizeof reply) || reply[2] != quessa::kStatusAcknowledged)
        return false;
    // High byte first: 0x12, 0x34 gives 0x1234. value is written here alone, so a failed read
    // leaves it as it was.
    value = static_cast<unsigned short>(reply[0] << 8 | reply[1]);
    yr_d()->log(Observer::LogSensorRead, L"Read sensor: %#06x = %#06x (%d) ", address, value, value);
    return true;
}

bool AbstractDeviceHandler::writeSensor(unsigned short address, unsigned short value)
{
    // A write is also a request from the device: the register value goes out in the request's
    // value field, and the data coming back carries the status checked below.
    unsigned char reply[quessa::kRegisterWriteReplyBytes] = {};
    long length = sizeof reply;
    if (!sendControlCommand(1, quessa::kRequestRegisterWrite, value, address, reply, length) ||
        length != static_cast<long>(sizeof reply) || reply[0] != quessa::kStatusAcknowledged)
        return false;
    yr_d()->log(Observer::LogSensorWrite, L"Write sensor: %#06x = %#06x (%d) ", address, value, value);
    return true;
}

void AbstractDeviceHandler::setObserver(Observer* observer)
{
    yr_d()->observer = observer;
}

void AbstractDeviceHandler::setControlEndpoint(CCyControlEndPoint* endpoint)
{
    yr_d()->control = endpoint;
}

void AbstractDeviceHandler::setStreamEndpoint(platform::usb::CCyBulkEndPoint* endpoint)
{
    yr_d()->stream.endpoint = endpoint;
}

void AbstractDeviceHandler::setFrameCallback(FrameCallback callback, void* user)
{
    StreamContext& stream = yr_d()->stream;
    // deliver() holds this lock while it runs the callback, so callback and user change together,
    // and a call from another thread returns only when the old callback is not running.
    std::lock_guard<std::recursive_mutex> lock(stream.frameLock);
    stream.callback = callback;
    stream.user = user;
}

} // namespace zel

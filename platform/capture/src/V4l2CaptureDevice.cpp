/*
 * Drives a V4L2 camera node through ioctls and memory-mapped buffers. open() checks the node's
 * capabilities and hands the descriptor to the device object, which closes it on destruction.
 * run() maps and queues the buffers, turns streaming on and starts a thread that polls, dequeues a
 * filled buffer, converts and delivers it, and queues it again. stop() joins that thread before
 * unmapping anything, since the thread reads the mappings. The format can change only while no
 * buffers are held.
 */
#include "V4l2CaptureDevice.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <platform/Log.h>

#include "V4l2Formats.h"

namespace platform::capture {

namespace {

// This is the count asked for; the driver may grant another, so startStreaming() loops over the
// count it gets back.
constexpr std::uint32_t kBufferCount = 4;
// Nothing wakes poll() on a stop, so this bounds how long the streaming thread takes to notice the
// request.
constexpr int kPollTimeoutMs = 100;

int xioctl(int fd, unsigned long request, void* argument)
{
    int result;
    // A signal can interrupt the call before it has done its work, so EINTR is retried; other
    // errors reach the caller with errno set.
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

std::uint32_t deviceCaps(const v4l2_capability& caps)
{
    // The capabilities field describes the whole physical device, device_caps just the opened
    // node. Without this choice, a camera's metadata node could pass for a capture node.
    return (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
}

bool isStreamingCapture(int fd, std::string* cardName)
{
    v4l2_capability caps{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &caps) != 0)
        return false;
    const std::uint32_t offered = deviceCaps(caps);
    if ((offered & V4L2_CAP_VIDEO_CAPTURE) == 0 || (offered & V4L2_CAP_STREAMING) == 0)
        return false;
    // strnlen() stops at the end of the array should the name fill it without a terminating zero.
    if (cardName)
        cardName->assign(reinterpret_cast<const char*>(caps.card), strnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card));
    return true;
}

// Numbers of the /dev/videoN nodes, ascending.
std::vector<int> videoNodeNumbers()
{
    std::vector<int> numbers;
    DIR* dir = opendir("/dev");
    if (dir == nullptr)
        return numbers;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // Drops a bare "video". The number must then take up the rest of the name: "video12" gives
        // 12, while "video1x" is skipped.
        if (std::strncmp(name, "video", 5) != 0 || name[5] == '\0')
            continue;
        char* end = nullptr;
        const long number = std::strtol(name + 5, &end, 10);
        if (*end == '\0' && number >= 0)
            numbers.push_back(static_cast<int>(number));
    }
    closedir(dir);
    // Numeric order puts video2 before video10, which sorting by name would not.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void addFrameSizes(int fd, std::uint32_t pixelFormat, const Guid& subtype, std::vector<MediaFormat>& formats)
{
    v4l2_frmsizeenum size{};
    size.pixel_format = pixelFormat;
    // The enumeration has no count; it ends when the driver fails the call for an index past its
    // last entry.
    for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        MediaFormat format;
        format.subtype = subtype;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            format.width = static_cast<int>(size.discrete.width);
            format.height = static_cast<int>(size.discrete.height);
        } else {
            // A range of sizes is offered as its largest size alone.
            format.width = static_cast<int>(size.stepwise.max_width);
            format.height = static_cast<int>(size.stepwise.max_height);
        }
        // This is the size of the converted RGB24 frame, not of the camera's own buffer: 640 x 480
        // gives 1920 * 480 = 921600 bytes.
        format.sampleSize = static_cast<std::uint32_t>(dibStride(format.width) * format.height);
        formats.push_back(format);
        // A stepwise or continuous range is described entirely by its first entry, so there is no
        // next one to ask for.
        if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
            break;
    }
}

}  // namespace

std::unique_ptr<V4l2CaptureDevice> V4l2CaptureDevice::open(const std::string& path)
{
    // O_NONBLOCK makes dequeuing return EAGAIN when no buffer is ready, so the streaming thread
    // cannot hang in it and miss a stop.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::string card;
    if (!isStreamingCapture(fd, &card)) {
        ::close(fd);
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach. From here on the device
    // object owns the descriptor.
    return std::unique_ptr<V4l2CaptureDevice>(new V4l2CaptureDevice(card, fd));
}

V4l2CaptureDevice::V4l2CaptureDevice(std::string friendlyName, int device)
    : CaptureDevice(std::move(friendlyName))
    , fd(device)
{
}

V4l2CaptureDevice::~V4l2CaptureDevice()
{
    // The streaming thread uses the descriptor and the mappings, so it has to end before the
    // descriptor is closed.
    stop();
    ::close(fd);
}

bool V4l2CaptureDevice::queryFormat(std::uint32_t& pixelFormat, int& width, int& height, int& stride,
                                    std::uint32_t& size)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_G_FMT, &format) != 0)
        return false;
    pixelFormat = format.fmt.pix.pixelformat;
    width = static_cast<int>(format.fmt.pix.width);
    height = static_cast<int>(format.fmt.pix.height);
    stride = static_cast<int>(format.fmt.pix.bytesperline);
    size = format.fmt.pix.sizeimage;
    // An empty frame size counts as no format, so callers may rely on positive dimensions after a
    // true result.
    return width > 0 && height > 0;
}

bool V4l2CaptureDevice::currentFormat(MediaFormat& current)
{
    std::uint32_t pixelFormat = 0;
    int width = 0, height = 0, stride = 0;
    std::uint32_t size = 0;
    if (!queryFormat(pixelFormat, width, height, stride, size))
        return false;
    // A format the layer cannot convert keeps its own FOURCC subtype.
    current.subtype = subtypeOfPixelFormat(pixelFormat).value_or(fourccSubtype(pixelFormat));
    current.width = width;
    current.height = height;
    current.sampleSize = static_cast<std::uint32_t>(dibStride(width) * height);
    // No rate is read from the driver, so none is reported.
    current.framesPerSecond = 0.0;
    return true;
}

bool V4l2CaptureDevice::setFormat(const MediaFormat& requested)
{
    const std::optional<std::uint32_t> pixelFormat = pixelFormatOfSubtype(requested.subtype);
    // Refusing while streaming keeps the size that stream() read at its start valid for the whole
    // run.
    if (streaming || !pixelFormat || requested.width <= 0 || requested.height <= 0)
        return false;
    // Kept so that a refusal can put it back: VIDIOC_S_FMT may succeed with an adjusted format,
    // which by then is already in force.
    v4l2_format previous{};
    previous.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_G_FMT, &previous) != 0)
        return false;
    v4l2_format format = previous;
    format.fmt.pix.pixelformat = *pixelFormat;
    format.fmt.pix.width = static_cast<std::uint32_t>(requested.width);
    format.fmt.pix.height = static_cast<std::uint32_t>(requested.height);
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // Zero has the driver work out row length and buffer size for the new format instead of taking
    // over the previous format's values.
    format.fmt.pix.bytesperline = 0;
    format.fmt.pix.sizeimage = 0;
    // The driver adjusts what it cannot do; anything but exactly the request is a refusal.
    if (xioctl(fd, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == *pixelFormat &&
        static_cast<int>(format.fmt.pix.width) == requested.width &&
        static_cast<int>(format.fmt.pix.height) == requested.height)
        return true;
    xioctl(fd, VIDIOC_S_FMT, &previous);
    return false;
}

std::vector<MediaFormat> V4l2CaptureDevice::formats()
{
    std::vector<MediaFormat> offered;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
        if (const std::optional<Guid> subtype = subtypeOfPixelFormat(description.pixelformat))
            addFrameSizes(fd, description.pixelformat, *subtype, offered);
    }
    return offered;
}

bool V4l2CaptureDevice::deliversRgb24()
{
    std::uint32_t pixelFormat = 0;
    int width = 0, height = 0, stride = 0;
    std::uint32_t size = 0;
    return queryFormat(pixelFormat, width, height, stride, size) && subtypeOfPixelFormat(pixelFormat).has_value();
}

bool V4l2CaptureDevice::run()
{
    // Cleared before the check below, so run() on a paused device resumes the stream that is still
    // going.
    paused = false;
    if (streaming)
        return true;
    // startStreaming() can fail halfway with some buffers already mapped; stopStreaming() undoes
    // whatever part was done.
    if (!startStreaming() || !streamThread.start([this](StreamThread& thread) { stream(thread); })) {
        stopStreaming();
        return false;
    }
    return true;
}

bool V4l2CaptureDevice::pause()
{
    // The thread goes on dequeuing and requeuing while paused and drops the frames unconverted, so
    // the driver does not run out of buffers.
    paused = true;
    return true;
}

bool V4l2CaptureDevice::stop()
{
    // The join comes first, because stopStreaming() unmaps memory the thread may still be reading.
    streamThread.stop();
    stopStreaming();
    paused = false;
    return true;
}

bool V4l2CaptureDevice::startStreaming()
{
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
        return false;
    // Set as soon as the driver holds buffers, so that stopStreaming() releases them if a later
    // step fails.
    streaming = true;
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (xioctl(fd, VIDIOC_QUERYBUF, &buffer) != 0)
            return false;
        void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
        if (start == MAP_FAILED)
            return false;
        // Pushed in index order, so buffers[n] is the driver's buffer n, which stream() relies on.
        // Recording it before queuing means that a failed VIDIOC_QBUF still leaves it to be
        // unmapped.
        buffers.push_back({start, buffer.length});
        if (xioctl(fd, VIDIOC_QBUF, &buffer) != 0)
            return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return xioctl(fd, VIDIOC_STREAMON, &type) == 0;
}

void V4l2CaptureDevice::stopStreaming()
{
    if (!streaming)
        return;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd, VIDIOC_STREAMOFF, &type);
    for (const MappedBuffer& buffer : buffers)
        munmap(buffer.start, buffer.length);
    buffers.clear();
    // A request with a count of zero frees the driver's buffers. It follows munmap() because
    // buffers that are still mapped can make the driver refuse.
    v4l2_requestbuffers release{};
    release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    release.memory = V4L2_MEMORY_MMAP;
    xioctl(fd, VIDIOC_REQBUFS, &release);
    streaming = false;
}

void V4l2CaptureDevice::stream(StreamThread& thread)
{
    std::uint32_t pixelFormat = 0;
    int width = 0, height = 0, stride = 0;
    std::uint32_t size = 0;
    if (!queryFormat(pixelFormat, width, height, stride, size))
        return;
    // Sized once, since setFormat() refuses changes during the stream.
    converted.resize(static_cast<size_t>(dibStride(width)) * static_cast<size_t>(height));
    double firstStamp = -1.0;
    while (!thread.stopRequested()) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, kPollTimeoutMs);
        if (polled < 0 && errno != EINTR) {
            writeLog("Capture: " + friendlyName() + ": " + std::strerror(errno));
            return;
        }
        // Zero is a timeout and a negative value here is an interrupted call; both go back to look
        // at the stop request.
        if (polled <= 0)
            continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd, VIDIOC_DQBUF, &buffer) != 0) {
            if (errno == EAGAIN)
                continue;
            writeLog("Capture: " + friendlyName() + " stopped streaming: " + std::strerror(errno));
            return;
        }
        const double stamp = static_cast<double>(buffer.timestamp.tv_sec) + buffer.timestamp.tv_usec / 1e6;
        // Delivered times count from the first dequeued buffer, even if that one is not delivered
        // itself: stamps 100.00 and 100.04 become 0 and 0.04.
        if (firstStamp < 0.0)
            firstStamp = stamp;
        // The error flag marks a buffer whose data may be damaged; such a frame is dropped and the
        // stream goes on.
        const bool whole = (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0 && buffer.index < buffers.size();
        if (whole && !paused &&
            convertV4l2Buffer(pixelFormat, static_cast<const std::uint8_t*>(buffers[buffer.index].start),
                              buffer.bytesused, stride, width, height, converted.data()))
            deliver(stamp - firstStamp, {converted.data(), converted.size()});
        // Queued again whether or not it was delivered, or the driver would soon have no buffer to
        // fill. It must follow the conversion, as the driver may overwrite the memory from here
        // on.
        xioctl(fd, VIDIOC_QBUF, &buffer);
    }
}

std::vector<DeviceMoniker> listV4l2Devices()
{
    std::vector<DeviceMoniker> devices;
    for (int number : videoNodeNumbers()) {
        const std::string path = "/dev/video" + std::to_string(number);
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::string card;
        const bool capture = isStreamingCapture(fd, &card);
        ::close(fd);
        if (!capture)
            continue;
        // The node is opened again by path only when this entry is chosen. open() repeats the
        // check, so it gives null if the camera has gone since the listing.
        devices.push_back({card, [path]() -> std::unique_ptr<CaptureDevice> { return V4l2CaptureDevice::open(path); }});
    }
    return devices;
}

}  // namespace platform::capture

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <platform/capture/CaptureDevice.h>

#include "StreamThread.h"

namespace platform::capture {

// A V4L2 video-capture device (/dev/videoN) with memory-mapped streaming. Its streaming
// thread converts each buffer to RGB24 and hands it on.
class V4l2CaptureDevice : public CaptureDevice {
public:
    // Null when the path is no video-capture device that streams.
    static std::unique_ptr<V4l2CaptureDevice> open(const std::string& path);
    ~V4l2CaptureDevice() override;

    bool currentFormat(MediaFormat& format) override;
    bool setFormat(const MediaFormat& format) override;
    std::vector<MediaFormat> formats() override;
    bool deliversRgb24() override;
    bool run() override;
    bool pause() override;
    bool stop() override;

private:
    struct MappedBuffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    V4l2CaptureDevice(std::string friendlyName, int fd);
    bool startStreaming();
    void stopStreaming();
    void stream(StreamThread& thread);
    bool queryFormat(std::uint32_t& pixelFormat, int& width, int& height, int& stride, std::uint32_t& size);

    const int fd;
    std::vector<MappedBuffer> buffers;
    bool streaming = false;
    std::atomic<bool> paused{false};
    std::vector<std::uint8_t> converted;  // the streaming thread's
    StreamThread streamThread;
};

// The capture devices among /dev/video*, in number order: the card name as friendly name.
PLATFORM_EXPORT std::vector<DeviceMoniker> listV4l2Devices();

}  // namespace platform::capture

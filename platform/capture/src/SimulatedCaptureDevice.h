#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <platform/capture/CaptureDevice.h>
#include <platform/capture/SimulatedSource.h>

#include "StreamThread.h"

namespace platform::capture {

// A simulated source opened as a capture device: its streaming thread renders a frame in
// the current format at the format's rate, converts it to RGB24 and hands it on.
class SimulatedCaptureDevice : public CaptureDevice {
public:
    SimulatedCaptureDevice(std::string friendlyName, std::shared_ptr<SimulatedSource> source);
    ~SimulatedCaptureDevice() override;

    bool currentFormat(MediaFormat& format) override;
    bool setFormat(const MediaFormat& format) override;
    std::vector<MediaFormat> formats() override;
    bool deliversRgb24() override;
    bool run() override;
    bool pause() override;
    bool stop() override;
    std::vector<std::string> propertyPages() const override;

private:
    void stream(StreamThread& thread);
    void deliverFrame(const MediaFormat& format, std::uint64_t frameNumber, double time);

    const std::shared_ptr<SimulatedSource> source;
    std::mutex formatMutex;  // guards format
    MediaFormat format;
    std::atomic<bool> paused{false};
    // The streaming thread's own buffers.
    std::vector<std::uint8_t> rendered;
    std::vector<std::uint8_t> converted;
    StreamThread streamThread;
};

}  // namespace platform::capture

#pragma once

// The camera record behind a qCamHandle. Settings carry a "changed" flag each: 1 means the
// camera does not hold the value yet. The client's thread writes settings and raises
// flags; the reader thread sends what is flagged and clears the flags; the processor
// thread reads the processing settings. They meet without a lock, so every shared field
// is atomic; the record's lock guards only the hand-out of frames and the stop-and-restart
// of capture.

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>

#include <platform/CriticalSection.h>
#include <platform/Event.h>
#include <platform/Thread.h>
#include <qCam/qCam.h>

#include "ByteBuffer.h"
#include "PacketNumbering.h"
#include <qCam/ModelTables.h>

namespace qcam {

using Flag = std::atomic<bool>;

// One finished frame of the ring (qCamFrameSlot).
struct FrameSlot {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    ByteBuffer buffer;
    bool statisticsWanted = false;
    std::array<std::uint32_t, 256> histogram{};
    bool histogramFilled = false;  // the pipeline counted this frame's histogram
    bool snapshotMark = false;
};

// Three slots: the processor writes one, the newest finished frame waits in the second,
// the client reads the third. Publishing and taking swap slot indexes atomically, so the
// client always gets the newest finished frame and never one being written.
struct FrameRing {
    static constexpr unsigned kFresh = 4;  // flag beside the index in `ready`
    std::array<FrameSlot, 3> slots;
    unsigned writeIndex = 0;             // the processor's
    std::atomic<unsigned> ready{1};      // index of the waiting slot | kFresh when it is unread
    unsigned readIndex = 2;              // the hand-out's, under the record's lock
    bool heldForRead = false;            // a single frame told its size and waits for its copy

    FrameSlot& writeSlot() { return slots[writeIndex]; }
    FrameSlot& readSlot() { return slots[readIndex]; }
    // Processor: the write slot holds a finished frame.
    void publish() { writeIndex = ready.exchange(writeIndex | kFresh) & 3u; }
    // Hand-out: takes the newest finished frame into the read slot; false when none waits.
    bool take()
    {
        if ((ready.load() & kFresh) == 0) return false;
        readIndex = ready.exchange(readIndex) & 3u;
        return true;
    }
    bool hasFresh() const { return (ready.load() & kFresh) != 0; }
    void reset()
    {
        writeIndex = 0;
        ready = 1;
        readIndex = 2;
        heldForRead = false;
    }
};

struct ColourLevels;

// The lookup tables of the frame pipelines and the flags that ask for their rebuild.
struct PipelineTables {
    ByteBuffer colourTable;                               // 2^24 entries of 3 bytes
    // The colour table as small per-level tables (ColourStep.h), when they give its bytes.
    std::shared_ptr<const ColourLevels> colourLevels;
    std::array<std::unique_ptr<std::int32_t[]>, 9> colourTransform;  // 9 x 65536 terms
    std::array<std::uint8_t, 256> toneA8{};
    std::unique_ptr<std::uint16_t[]> toneA16;
    std::array<std::uint8_t, 256> toneB8{};
    std::unique_ptr<std::uint16_t[]> toneB16;
    Flag colourChanged{false};
    Flag toneAChanged{true};
    Flag toneBChanged{true};
};

}  // namespace qcam

struct qCamCamera {
    // Identity.
    std::atomic<qCamType> type{0};
    qCamTransport transport = 0;
    void* transportHandle = reinterpret_cast<void*>(-1);
    bool signedEeprom = false;
    // The transport found the camera pulled out, and its handle has not been bound to the
    // camera again since: what was sent meanwhile never reached it, and a camera plugged in
    // again may hold none of its settings.
    std::atomic<bool> unplugged{false};

    // Readout settings.
    std::atomic<std::uint8_t> mode{10};
    qcam::Flag modeChanged{true};
    std::atomic<std::uint32_t> outputWidth{0};
    std::atomic<std::uint32_t> outputHeight{0};
    qcam::Flag resolutionChanged{true};
    std::atomic<std::uint8_t> binX{1};
    std::atomic<std::uint8_t> binY{1};
    qcam::Flag binningChanged{true};
    std::atomic<std::uint8_t> depth{10};
    qcam::Flag depthChanged{true};
    std::atomic<std::uint8_t> speed{10};
    qcam::Flag speedChanged{true};
    std::atomic<std::uint8_t> traffic{100};
    qcam::Flag trafficChanged{true};
    std::atomic<double> exposure{20.0};  // milliseconds
    qcam::Flag exposureChanged{true};
    // Held while an exposure program of several commands goes to the camera: the client's
    // setter and the reader's first pass both send one.
    std::mutex exposureProgram;
    std::atomic<bool> baseGainCompensation{true};
    std::atomic<std::uint8_t> baseGain{0};
    std::atomic<std::uint8_t> gain{0};
    qcam::Flag gainChanged{true};
    std::atomic<std::uint8_t> offset{0};
    qcam::Flag offsetChanged{true};
    std::array<std::atomic<std::uint8_t>, 16> fineTune{};
    qcam::Flag fineTuneChanged{true};
    std::atomic<bool> lineNoiseRemoval{false};
    std::atomic<bool> highGainBoost{false};
    qcam::Flag highGainBoostChanged{true};
    std::atomic<std::uint32_t> triggerMode{10};
    qcam::Flag triggerChanged{true};

    // Capture (see Capture.h).
    std::atomic<bool> running{false};
    std::unique_ptr<platform::CriticalSection> lock;  // hand-out and stop-and-restart
    std::atomic<bool> continuous{false};
    std::atomic<bool> averaging{false};
    qcam::ByteBuffer rawFrame;
    std::atomic<bool> rawFrameReady{false};  // a complete raw frame waits for the processor
    // Set when a raw frame is handed to the processor, and by a stop: the processor waits on it.
    platform::Event rawFrameWake{platform::Event::Reset::Auto};
    std::unique_ptr<qcam::FrameRing> ring;
    std::atomic<std::int32_t> frameCountdown{0};
    qcam::ByteBuffer staging;
    std::atomic<std::uint32_t> liveWidth{0};
    std::atomic<std::uint32_t> liveHeight{0};
    std::atomic<bool> snapshotRequest{false};
    std::atomic<bool> readerActive{false};
    // Set by a stop, reset by a start: a reader that waits for its camera to be plugged in again
    // ends its wait at once.
    platform::Event captureStopped{platform::Event::Reset::Manual};
    // The capture has had no data from the camera since this tick, and has not waited for
    // its own processor since (see qCam/OwnParameters.h).
    std::atomic<std::uint32_t> cameraQuietSince{0};
    // A USB reader programs its camera before it first asks it to stream: the capture's own
    // work, which no silence counts.
    std::atomic<bool> programmingCamera{false};
    // Packets the single frame handed on by this capture lacked, and the raw frames it handed
    // to its processing (see qCam/OwnParameters.h).
    std::atomic<std::uint32_t> packetsMissing{0};
    std::atomic<std::uint32_t> framesCollected{0};
    // GigE requests sent that await an answer, and those the camera did not answer in time: a
    // setting sent while it restarted is lost.
    std::atomic<std::uint32_t> awaitedRequests{0};
    std::atomic<std::uint32_t> unansweredRequests{0};
    // How far a GigE camera's packet numbers reached: each capture's reader leaves it for the
    // next (the capture's end, with the reader-active flag, is seen before the next begins).
    qcam::PacketNumbering gigeNumbering;
    std::atomic<bool> longExposureWait{false};
    std::atomic<bool> processorActive{false};
    platform::Thread readerThread;
    platform::Thread processorThread;
    std::atomic<std::uint32_t> workerCount{1};

    // Processing settings.
    std::atomic<bool> rawOutput{false};
    std::atomic<std::uint8_t> scene{10};
    std::atomic<bool> thermalNoiseRemoval{false};
    // One group of eight column positions per binning 1, 2, 3, 4, 6, 8; 0xFFFF = none.
    std::array<std::array<std::uint32_t, 8>, 6> defectColumns{};
    std::atomic<bool> whiteBalanceRequest{false};
    std::array<std::atomic<std::uint32_t>, 4> whiteBalanceArea{};
    std::atomic<double> redFactor{1.0};
    std::atomic<double> blueFactor{1.5};
    std::atomic<double> saturation{1.0};
    std::atomic<double> contrast{0.0};
    qcam::PipelineTables tables;
    qcam::ByteBuffer pipelineWork;  // the processor's work buffer, kept from frame to frame
    std::atomic<bool> autoExposure{false};
    std::atomic<std::int32_t> aeCompensation{0};
    std::int32_t lastMeanBrightness = -1;  // the processor's
    std::int32_t settleCountdown = 0;
    std::uint32_t lastChangeTick = 0;
    std::atomic<double> sharpness{0.0};
    std::atomic<std::uint8_t> flip{0};

    // Cooler.
    std::atomic<bool> cooling{false};
    std::atomic<std::uint8_t> coolerDrive{0};
    std::atomic<double> targetTemperature{-50.0};
    std::atomic<double> sensorTemperature{0.0};
    std::atomic<bool> coolerThreadActive{false};
    platform::Thread coolerThread;
};

namespace qcam {
using Camera = qCamCamera;

// The output size of the current settings.
inline FrameSize outputSize(const Camera& camera)
{
    return {camera.outputWidth.load(), camera.outputHeight.load()};
}

// The camera holds none of its settings: the reader sends every one again.
inline void raiseEverySettingFlag(Camera& camera)
{
    for (Flag* flag : {&camera.modeChanged, &camera.resolutionChanged, &camera.binningChanged, &camera.depthChanged,
                       &camera.speedChanged, &camera.trafficChanged, &camera.exposureChanged, &camera.gainChanged,
                       &camera.offsetChanged, &camera.fineTuneChanged, &camera.highGainBoostChanged,
                       &camera.triggerChanged})
        *flag = true;
}

// With line-noise removal on, the 0x40110 sensor sends its whole rows, the masked ends
// from which the pipeline takes each row's dark level included.
inline constexpr std::uint32_t kLineNoiseRowWidth = 1312;

inline RawFraming currentFraming(const Camera& camera)
{
    RawFraming framing = rawFraming(camera.type, outputSize(camera), camera.mode, camera.depth, camera.continuous);
    if (camera.type == 0x40110 && camera.lineNoiseRemoval) framing.image.width = kLineNoiseRowWidth;
    return framing;
}

}  // namespace qcam

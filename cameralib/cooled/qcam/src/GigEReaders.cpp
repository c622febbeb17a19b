// The reader threads of the GigE cameras: numbered 4096-byte packets placed by number
// into the raw frame.

#include <string>
#include <vector>

#include <platform/Clock.h>
#include <platform/Log.h>
#include <qCam/CooledProtocol.h>
#include <qGigE/qGigE.h>

#include "GigEAppliers.h"
#include "PacketCollector.h"
#include "Readers.h"
#include "Requests.h"
#include "TransportHandles.h"
#include "TypeCodes.h"

namespace qcam {

namespace g = protocol::gige;

namespace {

constexpr std::uint32_t kSilenceMs = 100;


// Before a setting reaches a streaming first-road camera, its exposure is cancelled and
// what it sent is dropped.
void prepareForSetting(Camera& camera)
{
    cancelExposure(camera);
    qGigEDropAllDataPackets(gigE(camera));
}

bool applyFirstRoadSettings(Camera& camera, bool restartPending)
{
    const qCamType type = camera.type;
    if (type == 0x60800) {
        if (!restartPending) return false;
        bool any = false;
        for (Flag* flag : {&camera.binningChanged, &camera.depthChanged, &camera.speedChanged, &camera.exposureChanged,
                           &camera.gainChanged, &camera.fineTuneChanged})
            any = flag->exchange(false) || any;
        if (!any) return false;
        prepareForSetting(camera);
        applySettings60800(camera);
        return false;
    }
    if (type != 0x80500 && type != 0x80501) return false;
    bool restart = false;
    const bool window = camera.resolutionChanged.exchange(false) | camera.binningChanged.exchange(false);
    if (window) {
        prepareForSetting(camera);
        applyWindow80500(camera);
        restart = true;
    }
    if (camera.exposureChanged.exchange(false)) {
        prepareForSetting(camera);
        applyExposure80500(camera);
        restart = true;
    }
    if (camera.gainChanged.exchange(false)) {
        prepareForSetting(camera);
        applyGain80500(camera);
        restart = true;
    }
    return restart;
}

bool sendsStreamControl(qCamType type)
{
    return type == 0x60100 || type == 0x60500 || isFamily8WithStreamControl(type);
}

void applyInitialSecondRoadSettings(Camera& camera)
{
    const qCamType type = camera.type;
    const bool model6 = type == 0x60100 || type == 0x60500;
    if ((model6 || isFamily8WithStreamControl(type)) && camera.depthChanged.exchange(false)) applyDepthGigE(camera);
    if (isFamily8WithStreamControl(type)) applyIfChanged(camera, camera.triggerChanged, applyTriggerGigE);
    if (model6) {
        // Cleared before the values are read, so that a change the client makes meanwhile
        // stays raised for applySecondRoadSettings.
        camera.exposureChanged = false;
        camera.gainChanged = false;
        gigeRequest(camera, {g::kExposurePrologue});
        applyExposureGigE(camera);
        applyGainGigE(camera);
    }
}

bool applySecondRoadSettings(Camera& camera)
{
    bool restart = false;
    if (camera.exposureChanged.exchange(false)) {
        streamStopSecondRoad(camera);
        qGigEDropAllDataPackets(gigE(camera));
        if (sendsStreamControl(camera.type)) applyExposureGigE(camera);
        restart = true;
    }
    if (camera.gainChanged.exchange(false)) {
        streamStopSecondRoad(camera);
        qGigEDropAllDataPackets(gigE(camera));
        applyGainGigE(camera);
        restart = true;
    }
    return restart;
}

// Asks the camera again for each packet a single frame lacks. The camera answers with
// ordinary data packets, so the requests are not awaited.
void requestMissingPackets(Camera& camera, const PacketCollector& collector)
{
    for (std::uint32_t index : collector.missing()) {
        Bytes request(4);
        putBig32(request, 0, index);
        gigeFrame(camera, g::kResend, std::move(request));
    }
}

// A single frame handed on without some of its packets leaves a log line: the packets it
// lacks, and the frames this machine lost while it came (the transport's count), which tell
// a loss on the wire from one on this machine.
void logPartialFrame(Camera& camera, const PacketCollector& collector, std::size_t packets,
                     std::uint32_t lostBefore) noexcept
{
    try {
        const std::uint32_t lost = qGigEDroppedPacketCount(gigE(camera)) - lostBefore;
        platform::writeLog("qCam: a single frame was handed on with " + std::to_string(collector.missing().size()) +
                           " of " + std::to_string(packets) + " packets missing; this machine lost " +
                           std::to_string(lost) + " while it came");
    } catch (...) {
        // Without memory for its line the frame goes on unlogged.
    }
}

}  // namespace

void runGigEFirstRoadReader(Camera& camera)
{
    const qCamType type = camera.type;
    const RawFraming framing = currentFraming(camera);
    const bool live = camera.continuous;
    PacketCollector collector(camera.rawFrame.data(), framing.rawSize());
    std::vector<std::uint8_t> packet(g::kPacketData);
    qGigEBeginRawDataRead(gigE(camera));
    bool restart = true;
    // What the transport had lost when the single frame was asked for.
    std::uint32_t lostBefore = 0;
    const auto handOn = [&] {
        publishRawFrame(camera);
        collector.frameTaken();
        if (live && type == 0x60800) restart = true;
    };
    std::uint32_t lastPacket = platform::tickCount();
    while (camera.running) {
        if (restart || live) restart = applyFirstRoadSettings(camera, restart) || restart;
        if (restart) {
            restart = false;
            if (!live) lostBefore = qGigEDroppedPacketCount(gigE(camera));
            streamStartFirstRoad(camera);
            collector.restart();
        }
        if (!waitForFreeRawFrame(camera)) break;
        if (collector.placeHeld()) {
            handOn();
            continue;
        }
        std::uint32_t number = 0;
        if (qGigEGetDataPacket(gigE(camera), &number, packet.data())) {
            lastPacket = platform::tickCount();
            resetCameraSilence(camera);
            if (collector.add(number, packet.data())) handOn();
            continue;
        }
        if (!collector.empty() && platform::tickCount() - lastPacket >= kSilenceMs) {
            // A single frame is handed on with what it holds; a live one waits for the next.
            if (!live && collector.holdsPackets()) {
                logPartialFrame(camera, collector, framing.rawSize() / g::kPacketData, lostBefore);
                collector.blankMissing();
                handOn();
                continue;
            }
            collector.giveUpFrame();
            if (live && type == 0x60800) restart = true;
            continue;
        }
        platform::sleepMs(1);
    }
    qGigEStopRawDataRead(gigE(camera));
    cancelExposure(camera);
    camera.readerActive = false;
}

void runGigESecondRoadReader(Camera& camera)
{
    applyInitialSecondRoadSettings(camera);
    const RawFraming framing = currentFraming(camera);
    const bool live = camera.continuous;
    const std::size_t rawSize = framing.rawSize();
    PacketCollector collector(camera.rawFrame.data(), rawSize);
    // Every frame opens with the camera's pattern, and its tail begins with it.
    collector.openWithPattern(framing.marker, framing.markerLength, rawSize - framing.tail);
    std::vector<std::uint8_t> packet(g::kPacketData);
    qGigEBeginRawDataRead(gigE(camera));
    bool restart = true;
    std::uint32_t lastPacket = platform::tickCount();
    while (camera.running) {
        if ((restart || live) && applySecondRoadSettings(camera)) restart = true;
        if (restart) {
            restart = false;
            streamStartSecondRoad(camera);
            collector.restart();
        }
        if (!waitForFreeRawFrame(camera)) break;
        bool complete = collector.placeHeld();
        if (!complete) {
            std::uint32_t number = 0;
            if (!qGigEGetDataPacket(gigE(camera), &number, packet.data())) {
                if (!live && !collector.empty() && platform::tickCount() - lastPacket >= kSilenceMs) {
                    requestMissingPackets(camera, collector);
                    lastPacket = platform::tickCount();
                } else {
                    platform::sleepMs(1);
                }
                continue;
            }
            lastPacket = platform::tickCount();
            resetCameraSilence(camera);
            complete = collector.add(number, packet.data());
        }
        if (!complete) continue;
        publishRawFrame(camera);
        collector.frameTaken();
        if (!live) break;
    }
    qGigEStopRawDataRead(gigE(camera));
    streamStopSecondRoad(camera);
    camera.readerActive = false;
}

}  // namespace qcam

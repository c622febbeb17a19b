// The reader threads of the GigE cameras: the settings they send between frames, and their
// stream of numbered 4096-byte packets, collected into the raw frame by a GigEStream over the
// qGigE transport.

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <platform/Clock.h>
#include <platform/Log.h>
#include <qCam/CooledProtocol.h>
#include <qGigE/qGigE.h>

#include "GigEAppliers.h"
#include "GigEStream.h"
#include "Readers.h"
#include "Requests.h"
#include "TransportHandles.h"
#include "TypeCodes.h"

namespace qcam {

namespace g = protocol::gige;

namespace {

constexpr std::uint32_t kSilenceMs = 100;
// The transport's capture looks at what came at least every millisecond; one that has not
// looked for longer than this counts as having looked this long ago (a step of the wall clock).
constexpr std::int64_t kLongestLookMs = 10000;
// A frame's readout and its way over the wire take at least this long, and the wire carries
// this many bytes a millisecond (a gigabit a second).
constexpr std::uint32_t kLeastReadoutMs = 500;
constexpr double kWireBytesPerMs = 125000.0;
constexpr double kLongestExposureMs = 1e8;

// Before a setting reaches a streaming first-road camera, its exposure is cancelled and
// what it sent is dropped.
void prepareForSetting(Camera& camera)
{
    cancelExposure(camera);
    qGigEDropAllDataPackets(gigE(camera));
}

// The settings that the setting block of 0x60800 carries.
const std::initializer_list<Flag Camera::*> kSettings60800 = {&Camera::binningChanged, &Camera::depthChanged,
                                                              &Camera::speedChanged,   &Camera::exposureChanged,
                                                              &Camera::gainChanged,    &Camera::fineTuneChanged};

bool applyFirstRoadSettings(Camera& camera, bool restartPending)
{
    const qCamType type = camera.type;
    if (type == 0x60800) {
        if (!restartPending) return false;
        bool any = false;
        for (Flag Camera::*flag : kSettings60800) any = (camera.*flag).exchange(false) || any;
        if (!any) return false;
        prepareForSetting(camera);
        applySettings60800(camera);
        return false;
    }
    if (type != 0x80500 && type != 0x80501) return false;
    bool restart = false;
    const bool resolution = camera.resolutionChanged.exchange(false);
    const bool binning = camera.binningChanged.exchange(false);
    if (resolution || binning) {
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

// Every setting the second road's readers send, each sent for the types it concerns.
const std::initializer_list<Flag Camera::*> kSecondRoadSettings = {&Camera::depthChanged, &Camera::triggerChanged,
                                                                   &Camera::exposureChanged, &Camera::gainChanged};

void raiseSettings(Camera& camera, std::initializer_list<Flag Camera::*> settings)
{
    for (Flag Camera::*flag : settings) (camera.*flag) = true;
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

// Every setting the road's reader sends, as at open: a camera that restarted has lost them,
// and one may have restarted while capture was stopped.
void sendEveryFirstRoadSetting(Camera& camera)
{
    if (camera.type != 0x80500 && camera.type != 0x80501) {
        raiseSettings(camera, kSettings60800);
        applyFirstRoadSettings(camera, true);
        return;
    }
    // One stop for them all. The flags are cleared before the values are read, so that a change
    // the client makes meanwhile stays raised.
    for (Flag* flag : {&camera.resolutionChanged, &camera.binningChanged, &camera.exposureChanged, &camera.gainChanged})
        *flag = false;
    prepareForSetting(camera);
    applyWindow80500(camera);
    applyExposure80500(camera);
    applyGain80500(camera);
}

void sendEverySecondRoadSetting(Camera& camera)
{
    if (sendsStreamControl(camera.type)) raiseSettings(camera, kSecondRoadSettings);
    applyInitialSecondRoadSettings(camera);
    applySecondRoadSettings(camera);
}

// How long a frame takes to be read out and to cross the wire, taken generously: eight times
// the raw frame's time on a gigabit wire, at least 500 ms, twice that at the high readout
// speed and four times at the normal one.
std::uint32_t readoutMs(const Camera& camera, std::size_t rawSize)
{
    const auto wire = static_cast<std::uint32_t>(8 * static_cast<double>(rawSize) / kWireBytesPerMs);
    const std::uint32_t slower = camera.speed == 30 ? 4 : camera.speed == 20 ? 2 : 1;
    return std::max(kLeastReadoutMs, wire) * slower;
}

// The transport, the camera and the clock of a reader's stream.
class ReaderPort final : public StreamPort {
public:
    ReaderPort(Camera& camera, GigEStream::Road road, std::size_t rawSize)
        : camera(camera), road(road), rawSize(rawSize)
    {
    }

    std::uint32_t now() override { return platform::tickCount(); }
    // The transport tells on the wall clock, as the kernel stamps frames.
    std::uint32_t takenInUntil() override
    {
        const std::uint32_t tick = now();
        std::int64_t untilUs = 0;
        if (qGigECapturedUntil(gigE(camera), &untilUs) == 0) return tick;
        const std::int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
        return tick - static_cast<std::uint32_t>(std::clamp<std::int64_t>((nowUs - untilUs) / 1000, 0, kLongestLookMs));
    }
    bool takePacket(std::uint32_t* number, std::uint8_t* payload, std::uint32_t* arrivedMs) override
    {
        if (qGigEGetTimedDataPacket(gigE(camera), number, payload, arrivedMs) == 0) return false;
        resetCameraSilence(camera);
        return true;
    }
    void dropPackets() override { qGigEDropAllDataPackets(gigE(camera)); }
    void stopStream() override
    {
        if (road == GigEStream::Road::First)
            cancelExposure(camera);
        else
            streamStopSecondRoad(camera);
    }
    // The camera is asked to stream: the wait for its data begins here (see
    // sendEverySetting()).
    void startStream() override
    {
        if (road == GigEStream::Road::First)
            streamStartFirstRoad(camera);
        else
            streamStartSecondRoad(camera);
        resetCameraSilence(camera);
    }
    // The reset-stream request numbers the packets from 0.
    std::uint32_t firstPacketNumber() override { return 0; }
    // The camera is asked to identify itself first, and every setting must be answered, so
    // that one that restarts while its settings are sent is not armed with some of them lost.
    // One that takes no settings is asked only when started anew: the request tells it,
    // restarted, whom to stream to. A camera that did not identify itself is sent nothing more
    // (qGigE sends the next identify request once a late answer to this one can come no more).
    // A round, however slowly the camera answers, is the capture's own work, not the camera's
    // silence: that counts from the end of the round, or from the stream start.
    SettingsRound sendEverySetting(bool anew) override
    {
        const SettingsRound round = sendRound(anew);
        resetCameraSilence(camera);
        return round;
    }
    void handOn() override { publishRawFrame(camera); }
    void frameLacks(std::uint32_t packets) override { camera.packetsMissing = packets; }
    // The camera answers with ordinary data packets, so the requests are not awaited.
    void askAgain(const std::vector<std::uint32_t>& indexes) override
    {
        for (std::uint32_t index : indexes) {
            Bytes request(4);
            putBig32(request, 0, index);
            gigeFrame(camera, g::kResend, std::move(request));
        }
    }
    std::uint32_t machineLosses() override { return qGigEDroppedPacketCount(gigE(camera)); }
    void log(const std::string& line) override { platform::writeLog(line); }
    StreamWatch::Timing timing() override
    {
        const double exposure = std::min(kLongestExposureMs, std::max(0.0, camera.exposure.load()));
        const std::uint32_t frame = static_cast<std::uint32_t>(exposure) + readoutMs(camera, rawSize);
        return {kSilenceMs, frame + kSilenceMs, 3 * frame, frame};
    }

private:
    SettingsRound sendRound(bool anew)
    {
        const bool takesSettings = road == GigEStream::Road::First || sendsStreamControl(camera.type);
        if (!takesSettings && !anew) return {};
        if (!camera.running) return {0, 0, true};
        const std::uint32_t awaitedBefore = camera.awaitedRequests.load();
        const std::uint32_t unansweredBefore = camera.unansweredRequests.load();
        if (communicationTest(camera) && camera.running) {
            if (road == GigEStream::Road::First)
                sendEveryFirstRoadSetting(camera);
            else if (takesSettings)
                sendEverySecondRoadSetting(camera);
        }
        return {camera.awaitedRequests.load() - awaitedBefore, camera.unansweredRequests.load() - unansweredBefore,
                !camera.running};
    }

    Camera& camera;
    const GigEStream::Road road;
    const std::size_t rawSize;
};

// However a reader leaves, also when its body throws, the camera's stream ends and the reader
// counts as ended.
class StreamEnding {
public:
    StreamEnding(Camera& camera, void (*end)(Camera&)) : camera(camera), end(end) {}
    ~StreamEnding()
    {
        try {
            end(camera);
        } catch (...) {
            // A camera that could not be told keeps its stream until the next start resets it.
        }
        camera.readerActive = false;
    }
    StreamEnding(const StreamEnding&) = delete;
    StreamEnding& operator=(const StreamEnding&) = delete;

private:
    Camera& camera;
    void (*const end)(Camera&);
};

void endFirstRoadStream(Camera& camera)
{
    qGigEStopRawDataRead(gigE(camera));
    cancelExposure(camera);
}

void endSecondRoadStream(Camera& camera)
{
    qGigEStopRawDataRead(gigE(camera));
    streamStopSecondRoad(camera);
}

// What a pass leaves the reader to do; false when it ends.
bool keepReading(Camera& camera, GigEStream::Pass pass)
{
    switch (pass) {
    case GigEStream::Pass::Busy: return true;
    case GigEStream::Pass::Idle: platform::sleepMs(1); return true;
    case GigEStream::Pass::SingleFrameHandedOn: return false;
    case GigEStream::Pass::SingleFrameGivenUp: break;
    }
    camera.running = false;
    return false;
}

}  // namespace

void runGigEFirstRoadReader(Camera& camera)
{
    StreamEnding ending(camera, endFirstRoadStream);
    const RawFraming framing = currentFraming(camera);
    const bool live = camera.continuous;
    ReaderPort port(camera, GigEStream::Road::First, framing.rawSize());
    // 0x60800 exposes one frame for each stream start.
    GigEStream stream(port, GigEStream::Road::First, camera.rawFrame.data(), framing.rawSize(), live,
                      live && camera.type == 0x60800);
    stream.continueNumbering(camera.gigeNumbering);
    qGigEBeginRawDataRead(gigE(camera));
    while (camera.running) {
        const bool changes = !stream.settingsDue() && (stream.startPending() || live);
        if (changes && applyFirstRoadSettings(camera, stream.startPending()))
            stream.requestStart();
        if (!waitForFreeRawFrame(camera) || !keepReading(camera, stream.pass())) break;
    }
    camera.gigeNumbering = stream.numbering();
}

void runGigESecondRoadReader(Camera& camera)
{
    StreamEnding ending(camera, endSecondRoadStream);
    const RawFraming framing = currentFraming(camera);
    const bool live = camera.continuous;
    const std::size_t rawSize = framing.rawSize();
    ReaderPort port(camera, GigEStream::Road::Second, rawSize);
    GigEStream stream(port, GigEStream::Road::Second, camera.rawFrame.data(), rawSize, live, false);
    // Every frame opens with the camera's pattern, and its tail begins with it.
    stream.openWithPattern(framing.marker, framing.markerLength, rawSize - framing.tail);
    stream.continueNumbering(camera.gigeNumbering);
    qGigEBeginRawDataRead(gigE(camera));
    while (camera.running) {
        const bool changes = !stream.settingsDue() && (stream.startPending() || live);
        if (changes && applySecondRoadSettings(camera)) stream.requestStart();
        if (!waitForFreeRawFrame(camera) || !keepReading(camera, stream.pass())) break;
    }
    camera.gigeNumbering = stream.numbering();
}

}  // namespace qcam

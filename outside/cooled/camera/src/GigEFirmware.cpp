/*
 * Plays the camera's end of a raw Ethernet link with two threads. The receiver takes the host's
 * frames, changes the programmed state and answers requests; the streamer waits until it is live
 * or armed, renders a frame from a snapshot of that state and sends it as numbered packets. One
 * mutex guards what they share, and a condition variable wakes the streamer on changes. A stop,
 * reset or restart raises streamGeneration, by which the streamer notices that the frame it is
 * making or sending is no longer wanted.
 */
#include "GigEFirmware.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include <outside/cooled/AheadOfOrdinaryThreads.h>
#include <qCam/CooledProtocol.h>

#include "FirmwareCommon.h"
#include "RegisterGain.h"
#include "SensorExposure.h"
#include "SensorImage.h"

namespace outside::cooled {

namespace g = qcam::protocol::gige;
namespace e = qcam::protocol::eeprom;

namespace {

// Source address of every frame sent here, and the mark by which handle() drops the camera's own
// frames.
constexpr std::uint8_t kCameraAddress[6] = {0x02, 0xC0, 0x01, 0xED, 0x00, 0x01};
// Longest time receive() sleeps on a quiet wire before it looks at stopping again, and so about
// how long stop() waits for it.
constexpr int kPollMs = 20;
// 64 packets of 4096 bytes are about 2.1 Mbit, which a 2 ms pause spreads to roughly a gigabit per
// second. The mutex is held for a whole burst, so a larger one also keeps the receiver waiting
// longer.
constexpr std::uint32_t kPacketsPerBurst = 64;
// Bursts with this pause between them leave at about a gigabit (1000 Mbit/s) per second.
constexpr std::chrono::microseconds kGigabitBurstPause{2000};
constexpr std::uint32_t kGigabit = 1000;
// The pixel clock of the 2592 x 1944 sensor of 0x80500.
constexpr double k2592PixelClockMHz = 100;
// A silence between packets this much longer than the pause between bursts is the machine's
// load holding the streamer off.
constexpr std::chrono::milliseconds kHeldOff{20};

// The two types excluded here get no marker in their frames, even with a 4-byte head; see
// rendered().
bool isSecondRoad(std::uint32_t type)
{
    return type != 0x60800 && type != 0x80500;
}

// 0x81400 takes no stream control, exposure or gain from its host: it streams live frames
// at its own exposure from the moment it knows whom to send them to.
bool streamsByItself(std::uint32_t type)
{
    return type == 0x81400;
}

}  // namespace

// The EEPROM is filled here and not in powerOn(), because restart() runs powerOn() too and must
// not undo what was written to it.
GigEFirmware::GigEFirmware(std::uint32_t type, std::string typeString) : type(type), typeString(std::move(typeString))
{
    eeprom.fill(0xFF);
    eeprom[e::kLayout + 6] = e::kVersionedTag;
    eeprom[e::kLayout + 7] = 16;
    eeprom[e::kSignature] = 0;
    std::copy(std::begin(e::kMakerSignature), std::end(e::kMakerSignature), eeprom.begin() + e::kSignature + 1);
    powerOn();
}

GigEFirmware::~GigEFirmware()
{
    stop();
}

void GigEFirmware::start(int packetSocket)
{
    socket = packetSocket;
    stopping = false;
    // A camera answers within the 100 ms its host waits for a reply, however busy the host
    // machine is. The receiver sleeps in poll() whenever the wire is quiet.
    receiver = std::thread([this] {
        const AheadOfOrdinaryThreads camera;
        receive();
    });
    streamer = std::thread([this] { stream(); });
}

void GigEFirmware::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so the streamer cannot test its wait condition, miss the
        // notification and then sleep on.
        stopping = true;
    }
    changed.notify_all();
    // Both threads use the socket, so it is closed only after they have ended. A second stop()
    // finds nothing to join and -1 as the socket, and does nothing.
    if (receiver.joinable()) receiver.join();
    if (streamer.joinable()) streamer.join();
    if (socket >= 0) ::close(socket);
    socket = -1;
}

// What the host programs is lost; the EEPROM is kept. A frame on its way is not finished.
void GigEFirmware::powerOn()
{
    registers.clear();
    binning = 1;
    // Only this type powers on at 16 bits per sample.
    deep = type == 0x60800;
    exposureMs = 20.0;
    gain = 0;
    live = false;
    armedFrames = 0;
    nextNumber = firstPacketNumber;
    hostAddress = {};
    endStream();
}

// Takes no lock itself; handle() calls it with the mutex held. The streamer does not ask isOn():
// it goes idle because powerOn() clears live and armedFrames and ends the stream.
void GigEFirmware::restart(std::chrono::milliseconds off)
{
    powerOn();
    offUntil = std::chrono::steady_clock::now() + off;
    restarted = true;
    firstAnswer.reset();
    firstFrameSent.reset();
    changed.notify_all();
}

bool GigEFirmware::isOn() const
{
    return std::chrono::steady_clock::now() >= offUntil;
}

void GigEFirmware::receive()
{
    std::vector<std::uint8_t> frame(65536);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return;
        }
        pollfd wait{socket, POLLIN, 0};
        if (::poll(&wait, 1, kPollMs) <= 0) continue;
        const ssize_t length = ::recv(socket, frame.data(), frame.size(), 0);
        // Shorter frames lack a full Ethernet header, which handle() reads without checking.
        if (length >= g::kHeaderLength) handle(frame.data(), static_cast<std::size_t>(length));
    }
}

void GigEFirmware::handle(const std::uint8_t* frame, std::size_t length)
{
    // Frames of the camera itself, looped back by the wire, are not requests.
    if (std::equal(frame + 6, frame + 12, kCameraAddress)) return;
    // Bytes 0 to 5 are the destination, 6 to 11 the source, and 12 and 13 the ether type.
    const std::uint16_t etherType = big16(frame + 12);
    if (etherType < g::kHello || etherType > g::kDataAlternate || etherType == g::kData) return;
    std::vector<std::uint8_t> payload(frame + g::kHeaderLength, frame + std::min<std::size_t>(length, g::kFrameLength));
    std::uint32_t delay = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!isOn()) return;
        // The host is whoever sent the last accepted frame; replies and data packets go to that
        // address.
        std::copy(frame + 6, frame + 12, hostAddress.begin());
        if (streamsByItself(type)) live = true;
        etherTypes.push_back(etherType);
        switch (etherType) {
        case g::kRequest:
            if (restartOnRequest && !payload.empty() && payload[0] == restartOnRequest->code) {
                // restart() also clears the host address and live flag set just above, so the
                // camera knows no host until the next frame. The ether type stays in the log, but
                // the request does not.
                restart(restartOnRequest->off);
                restartOnRequest.reset();
                return;
            }
            requests.push_back(payload);
            delay = replyDelayMs;
            break;
        case g::kArmSingle:
        case g::kArmLive:
            if (armsToLose > 0) {
                --armsToLose;
                ++armsLost;
            } else if (etherType == g::kArmLive) {
                live = true;
            } else {
                // Arms add up: three of them give three single frames. While live, each frame sent
                // uses up one waiting arm as well.
                ++armedFrames;
            }
            break;
        case g::kStopLive:
            // Waiting arms survive a live stop, whereas a stream reset below drops them but leaves
            // live as it is, so a live stream goes on with a new frame from the first number.
            live = false;
            endStream();
            break;
        case g::kResetStream:
            nextNumber = firstPacketNumber;
            armedFrames = 0;
            if (!lostAfterReset.empty()) lostPackets = lostAfterReset;
            endStream();
            break;
        case g::kResend:
            resendRequestTimes.push_back(std::chrono::steady_clock::now());
            // The last frame stays available for resends until the stream ends; after that the
            // request is only noted. The payload gives the packet's index within the frame, not
            // its running number.
            if (current.bytes) {
                sendPacket(current, big32(payload.data()));
                ++resendsAnswered;
            }
            break;
        default: break;
        }
    }
    changed.notify_all();
    if (etherType != g::kRequest) return;
    // Slept without the mutex, so streaming goes on; frames that arrive meanwhile wait in the
    // socket, as this is the receiver's own thread.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::lock_guard<std::mutex> lock(mutex);
    answer(payload);
}

// Runs with the mutex held. Each reply opens with the request's first byte, and sendFrame() pads
// it with zeros to the fixed frame length.
void GigEFirmware::answer(const std::vector<std::uint8_t>& request)
{
    std::vector<std::uint8_t> reply{request[0]};
    switch (request[0]) {
    case g::kIdentify:
        reply.resize(1 + g::kTypeStringLength, 0);
        std::copy_n(typeString.begin(), std::min<std::size_t>(typeString.size(), g::kTypeStringLength), reply.begin() + 1);
        break;
    case g::kEepromRead: {
        const std::size_t address = request[1], count = std::min<std::size_t>(request[2], g::kMaxPayload - 1);
        // A read past the EEPROM's end gets just the bytes that exist.
        for (std::size_t i = 0; i < count && address + i < eeprom.size(); ++i) reply.push_back(eeprom[address + i]);
        break;
    }
    case g::kEepromWrite:
        for (std::size_t i = 0; i < request[2] && 3 + i < request.size() && request[1] + i < eeprom.size(); ++i)
            eeprom[request[1] + i] = request[3 + i];
        break;
    // Unlike the stop frame in handle(), this does not end the stream generation: a frame on its
    // way is finished and can still be resent.
    case g::kStream: live = request[1] != 0; break;
    case g::kDepth: deep = request[1] != 0; break;
    case g::kRegister8: registers[big16(&request[1])] = request[3]; break;
    case g::kRegister16List:
        // Each entry takes four bytes after the two-byte start, register then value: entry 1 has
        // its register at bytes 6 and 7 and its value at 8 and 9.
        for (std::size_t i = 0; i < request[1] && 2 + 4 * i + 3 < request.size(); ++i)
            registers[big16(&request[2 + 4 * i])] = big16(&request[4 + 4 * i]);
        break;
    case g::kSettingBlock: {
        binning = std::max<std::uint8_t>(1, request[30]);
        const auto seconds = big16(&request[20]);
        // The remainder is signed, so the seconds may be rounded up: 2 s with -500 gives 1500 ms.
        const auto remainder = static_cast<std::int16_t>(big16(&request[22]));
        exposureMs = seconds * 1000.0 + remainder;
        // Scales 0..255 to 0..100, rounding down: 128 gives 50 and 255 gives 100.
        gain = request[26] * 100 / 255;
        break;
    }
    // These bytes are copied as they are, in the machine's own number format, unlike the
    // high-byte-first fields above.
    case g::kExposure: std::memcpy(&exposureMs, &request[1], sizeof exposureMs); break;
    case g::kCoolerDrive: thermal.setDrive(request[1]); break;
    case g::kTemperature: {
        const std::int16_t reading = thermistorReading(thermal.temperature());
        reply.push_back(static_cast<std::uint8_t>(reading >> 8));
        reply.push_back(static_cast<std::uint8_t>(reading));
        break;
    }
    case g::kStreamRelease: return;  // not awaited
    default: break;
    }
    sendFrame(g::kRequest, reply.data(), reply.size(), g::kFrameLength);
    if (restarted && !firstAnswer) firstAnswer = SimulatedGigECamera::FirstAnswer{std::chrono::steady_clock::now(), framesSent};
    changed.notify_all();
}

// The header and payload together must fit in frameLength; the rest of the frame stays zero.
void GigEFirmware::sendFrame(std::uint16_t etherType, const std::uint8_t* payload, std::size_t length,
                             std::size_t frameLength)
{
    std::vector<std::uint8_t> frame(frameLength, 0);
    std::copy(hostAddress.begin(), hostAddress.end(), frame.begin());
    std::copy(std::begin(kCameraAddress), std::end(kCameraAddress), frame.begin() + 6);
    frame[12] = static_cast<std::uint8_t>(etherType >> 8);
    frame[13] = static_cast<std::uint8_t>(etherType);
    std::copy_n(payload, length, frame.begin() + g::kHeaderLength);
    ::send(socket, frame.data(), frame.size(), 0);
}

void GigEFirmware::endStream()
{
    // sendPackets() and stream() compare this count with the one they started from. Clearing
    // current stops resends, while the streamer's own copy keeps the frame's bytes alive as long
    // as it is sending.
    ++streamGeneration;
    current = {};
}

std::uint32_t GigEFirmware::packetsWaiting() const
{
    int bytes = 0;
    if (::ioctl(socket, SIOCOUTQ, &bytes) != 0 || bytes <= 0) return 0;
    // Rounds up, so a partly counted packet still counts as one waiting.
    return static_cast<std::uint32_t>((bytes + g::kDataFrameLength - 1) / g::kDataFrameLength);
}

void GigEFirmware::sendPacket(const SentFrame& frame, std::uint32_t index)
{
    const std::size_t offset = std::size_t{index} * g::kPacketData;
    // An index past the frame's end sends nothing; a resend request can carry any number.
    if (offset + g::kPacketData > frame.bytes->size()) return;
    std::uint8_t payload[4 + g::kPacketData];
    // The number follows from the index, so a resent packet carries the same one as at first.
    // Unsigned addition wraps: first number 0xFFFFFFFF and index 1 give 0.
    const std::uint32_t number = frame.firstNumber + index;
    payload[0] = static_cast<std::uint8_t>(number >> 24);
    payload[1] = static_cast<std::uint8_t>(number >> 16);
    payload[2] = static_cast<std::uint8_t>(number >> 8);
    payload[3] = static_cast<std::uint8_t>(number);
    std::memcpy(payload + 4, frame.bytes->data() + offset, g::kPacketData);
    sendFrame(g::kData, payload, sizeof payload, g::kDataFrameLength);
}

// Called with the mutex held, which it gives up only while it sleeps between bursts. Returns true
// only if the whole frame was gone through with no stop, reset or restart meanwhile; stream()
// counts just those frames as sent.
bool GigEFirmware::sendPackets(std::unique_lock<std::mutex>& lock, const SentFrame& frame, bool singleFrame)
{
    const std::uint64_t generation = streamGeneration;
    const auto packets = static_cast<std::uint32_t>(frame.bytes->size() / g::kPacketData);
    // The requested faults apply to one frame: exchange() takes them and leaves none for the next.
    const std::vector<std::uint32_t> lost = std::exchange(lostPackets, {});
    const std::vector<std::uint32_t> twice = std::exchange(duplicatedPackets, {});
    const bool wholeFrameLost = std::exchange(frameLost, false);
    const std::chrono::microseconds burstPause =
        streamRate == 0 ? kGigabitBurstPause : kGigabitBurstPause * kGigabit / streamRate;
    // A silence ends with the packet whose send returned late, even when the streamer was held
    // off inside that send. It holds back that packet and those sent before it that still wait
    // on this machine (in the veth's backlog) to reach the host, which the socket counts.
    auto lastSent = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point stoppedAt{};
    std::uint32_t waiting = 0;
    for (std::uint32_t index = 0; index < packets; ++index) {
        if (wholeFrameLost || std::find(lost.begin(), lost.end(), index) != lost.end())
            ++packetsWithheld;
        else
            sendPacket(frame, index);
        if (std::find(twice.begin(), twice.end(), index) != twice.end()) sendPacket(frame, index);
        if (singleFrame) {
            const auto now = std::chrono::steady_clock::now();
            // At a gigabit, a gap counts from 22 ms. With 6 packets waiting after the previous
            // send and index 70 now sent, the pause is reported before packet 64; the minimum
            // keeps the result from going below 0.
            if (now - lastSent >= burstPause + kHeldOff)
                singleFramePauses.push_back({index - std::min(index, waiting),
                                             std::chrono::duration_cast<std::chrono::milliseconds>(now - lastSent)});
            lastSent = now;
            // Measured after each send, so that the next packet knows what was still queued when
            // its silence began.
            waiting = packetsWaiting();
        }
        // True at indexes 63, 127 and so on. Stops are noticed only here and at the end, so the
        // current burst is always completed.
        if (index % kPacketsPerBurst == kPacketsPerBurst - 1) {
            lock.unlock();
            std::this_thread::sleep_for(burstPause);
            lock.lock();
            if (stopping) return false;
            if (streamGeneration == generation) continue;
            // A camera that goes on past the host's stop sends the frame's packets a while longer.
            const auto now = std::chrono::steady_clock::now();
            if (stoppedAt == std::chrono::steady_clock::time_point{}) stoppedAt = now;
            // With a sendingPastStop of zero this gives up at the first burst end after the stop.
            if (now - stoppedAt >= sendingPastStop) return false;
        }
    }
    return streamGeneration == generation;
}

void GigEFirmware::stream()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // The condition is tested under the lock before sleeping, so an arm that came while the
        // last frame was being sent is not missed.
        changed.wait(lock, [this] { return stopping || live || armedFrames > 0; });
        if (stopping) return;
        // Decided before rendering, because single and live frames may be framed differently.
        const bool single = !live;
        if (armedFrames > 0) --armedFrames;
        const std::uint64_t generation = streamGeneration;
        const RenderSettings settings = renderSettings(single);
        // Rendering is slow, so it runs unlocked and the receiver can answer meanwhile. It works
        // on the snapshot, not on members the receiver may be changing.
        lock.unlock();
        SentFrame frame{rendered(settings), 0};
        lock.lock();
        if (stopping) return;
        if (streamGeneration != generation) continue;  // stopped or reset while it was made
        if (std::exchange(renumberPending, false)) nextNumber = firstPacketNumber;
        frame.firstNumber = nextNumber;
        // The whole frame's numbers are taken before its first packet leaves, so withheld packets
        // leave gaps in the numbering for the host to see.
        nextNumber += static_cast<std::uint32_t>(frame.bytes->size() / g::kPacketData);
        current = frame;
        // The streamer renders as an ordinary thread, but sends as the camera's sender, which
        // the host's load never holds off; it sleeps between its bursts.
        bool sent = false;
        {
            const AheadOfOrdinaryThreads sender;
            sent = sendPackets(lock, frame, single);
        }
        if (!sent) continue;
        ++framesSent;
        if (restarted && !firstFrameSent) firstFrameSent = std::chrono::steady_clock::now();
        // The next exposure; a stream stopped or reset meanwhile starts afresh when armed.
        const auto period = std::chrono::duration<double, std::milli>(std::max(exposure(), kReadoutMs) / speedUp);
        changed.wait_for(lock, period, [&] { return stopping || streamGeneration != generation; });
    }
}

int GigEFirmware::registerBinning() const
{
    const auto code = registers.find(0x22);
    const std::uint32_t value = code == registers.end() ? 0 : code->second;
    // An unwritten register reads as 0, and that or any other code means no binning.
    return value == 0x11 ? 2 : value == 0x33 ? 4 : 1;
}

qcam::FrameSize GigEFirmware::outputSize() const
{
    qcam::FrameSize size;
    qcam::defaultOutputSize(type, binning, binning, size);
    if (type == 0x80500 && registers.count(4) != 0) {
        const auto b = static_cast<std::uint32_t>(registerBinning());
        // Registers 4 and 3 each hold one less than an unbinned dimension: 2591 at binning 2 gives
        // 2592 / 2 = 1296.
        size = {(registers.at(4) + 1) / b, (registers.at(3) + 1) / b};
    }
    return size;
}

double GigEFirmware::exposure() const
{
    if (type != 0x80500) return exposureMs;
    const auto rows = registers.find(family4ShutterRegister(type));
    // Until the host writes the shutter register, the power-on or directly programmed exposure
    // holds.
    if (rows == registers.end()) return exposureMs;
    // The shutter counts rows, whose duration depends on width and binning, so changing those can
    // change the exposure without a new shutter value.
    return family4ExposureMs({type, k2592PixelClockMHz, 0, outputSize().width, registerBinning()}, rows->second, 0);
}

int GigEFirmware::sensorGain() const
{
    // A gain found in the registers wins over the one from the setting block.
    return gainHeldBy(type, registerBinning(), registers).value_or(gain);
}

StreamGeometry GigEFirmware::geometry(bool singleFrame) const
{
    const qcam::RawFraming framing =
        qcam::rawFraming(type, outputSize(), 10, deep ? qcam::kDepth16 : qcam::kDepth8, !singleFrame);
    return {framing.image.width, framing.image.height, framing.bytesPerSample, framing.head, framing.tail};
}

int GigEFirmware::mosaicPattern() const
{
    // A pattern set for the test comes first; 0 leaves the choice to the library, which also looks
    // at depth and size.
    return mosaic != 0 ? mosaic : qcam::demosaicMode(type, deep ? qcam::kDepth16 : qcam::kDepth8, outputSize());
}

std::vector<std::uint16_t> GigEFirmware::idealImage(const StreamGeometry& geometry) const
{
    return renderSensorImage(geometry.width, geometry.height, geometry.bytesPerSample, mosaicPattern(),
                             channelResponse(type), scene, {exposure(), sensorGain()}, qcam::blackLevel(type, true));
}

// Decides whether rendered() may reuse its last frame. Any new setting that changes the bytes must
// be compared here too, or an outdated frame would be sent.
bool GigEFirmware::RenderSettings::operator==(const RenderSettings& other) const
{
    const StreamGeometry& a = geometry;
    const StreamGeometry& b = other.geometry;
    return a.width == b.width && a.height == b.height && a.bytesPerSample == b.bytesPerSample && a.head == b.head &&
           a.tail == b.tail && mosaic == other.mosaic && scene.brightness == other.scene.brightness &&
           exposureMs == other.exposureMs && gain == other.gain;
}

// Copies all that rendering needs; stream() takes it under the mutex.
GigEFirmware::RenderSettings GigEFirmware::renderSettings(bool singleFrame) const
{
    return {geometry(singleFrame), mosaicPattern(), scene, exposure(), sensorGain()};
}

std::shared_ptr<const std::vector<std::uint8_t>> GigEFirmware::rendered(const RenderSettings& settings)
{
    // An unchanged scene and programming give the same bytes, so a live stream renders only once.
    if (renderedFrame && settings == renderedSettings) return renderedFrame;
    const StreamGeometry& geometry = settings.geometry;
    const std::vector<std::uint16_t> ideal =
        renderSensorImage(geometry.width, geometry.height, geometry.bytesPerSample, settings.mosaic,
                          channelResponse(type), settings.scene, {settings.exposureMs, settings.gain},
                          qcam::blackLevel(type, true));
    // The head and tail start as zeros, and only the marker below writes into them.
    std::vector<std::uint8_t> frame(geometry.head + ideal.size() * geometry.bytesPerSample + geometry.tail, 0);
    std::uint8_t* image = frame.data() + geometry.head;
    for (std::size_t i = 0; i < ideal.size(); ++i) {
        if (geometry.bytesPerSample == 1) {
            image[i] = static_cast<std::uint8_t>(ideal[i]);
        } else {  // big-endian 16-bit samples
            image[2 * i] = static_cast<std::uint8_t>(ideal[i] >> 8);
            image[2 * i + 1] = static_cast<std::uint8_t>(ideal[i]);
        }
    }
    if (isSecondRoad(type) && geometry.head == 4) {
        // The frame opens with the camera's pattern, and its tail begins with it.
        std::copy(std::begin(qcam::protocol::kMarkerGigE), std::end(qcam::protocol::kMarkerGigE), frame.begin());
        std::copy(std::begin(qcam::protocol::kMarkerGigE), std::end(qcam::protocol::kMarkerGigE),
                  frame.end() - geometry.tail);
    }
    renderedSettings = settings;
    // The bytes are shared and never changed afterwards: a new frame replaces the pointer, so
    // current can still serve resends from the old one.
    renderedFrame = std::make_shared<const std::vector<std::uint8_t>>(std::move(frame));
    return renderedFrame;
}

}  // namespace outside::cooled

/*
 * Turns camera operations into transfers for the transport named in camera.transport, with the
 * bytes laid out by camera type. USB traffic runs through the vendor and interrupt functions,
 * which pass their result through noteGone; qGigE traffic runs through sendGigE, which keeps the
 * counts of awaited and unanswered requests. The register, EEPROM, exposure and stream functions
 * build their payloads on top of these. The exposure and stream functions return nothing, so a
 * failed transfer there leaves its trace only in the shared camera record, such as the unplugged
 * flag.
 */
#include "Requests.h"

#include <algorithm>
#include <cstring>

#include <platform/Clock.h>
#include <qCam/CooledProtocol.h>
#include <qCyUsb/qCyUsb.h>
#include <qGigE/qGigE.h>
#include <qWinUsb/qWinUsb.h>

#include "Readers.h"
#include "TransportHandles.h"
#include "TypeCodes.h"

namespace qcam {

namespace p = protocol;

namespace {

constexpr std::uint32_t kGigECancelPauseMs = 100;
constexpr std::uint32_t kMaxUsbEepromLength = 255;
// The reply's opcode takes one byte of the frame: 50 - 1 = 49 data bytes.
constexpr std::uint32_t kMaxGigEEepromRead = p::gige::kMaxPayload - 1;
// Opcode, address and length come before the data: 50 - 3 = 47 data bytes.
constexpr std::uint32_t kMaxGigEEepromWrite = p::gige::kMaxPayload - 3;
constexpr std::uint32_t kArmPacketBytes = 32768;


// Gives false, with nothing sent or counted, on another transport or when the payload is longer
// than one frame holds.
bool sendGigE(Camera& camera, std::uint16_t etherType, Bytes payload, bool waitReply, Bytes* reply)
{
    if (camera.transport != QCAM_TRANSPORT_GIGE || payload.size() > std::size_t(p::gige::kMaxPayload)) return false;
    const int length = static_cast<int>(payload.size());
    // The reply comes back in the same buffer, so it grows to the largest reply; the length to
    // send had to be taken before this.
    payload.resize(p::gige::kMaxReply);
    // Counted before the send and its failure after it, so a request that fails is in both counts.
    // Requests that do not wait are in neither.
    if (waitReply) ++camera.awaitedRequests;
    const bool ok = qGigESendUncheckedRequest(gigE(camera), waitReply ? 1 : 0, etherType, payload.data(), length) != 0;
    if (!ok && waitReply) ++camera.unansweredRequests;
    // The caller gets the whole kMaxReply bytes, not the number received, and must know itself how
    // many of them count. On failure its vector stays as it was.
    if (ok && reply != nullptr) *reply = std::move(payload);
    return ok;
}

// Family 4 ends its exposure with a long part of zero, which the camera keeps: the reader
// sends the exposure again. The flag goes up after the cancel has reached the camera, so
// that an exposure the reader sent while the cancel was on its way is sent once more.
void cancelFamily4Exposure(Camera& camera)
{
    vendorWrite(camera, p::vendor::kLongExposure, 0, 0, {0, 0, 0, 0});
    vendorWrite(camera, p::vendor::kLongExposureEnd, 0, 0, {0});
    camera.exposureChanged = true;
}

}  // namespace

// Shifting the bits out gives the same order on any host: 1.0 is 0x3FF0000000000000 and becomes
// six zeros, then F0, 3F.
Bytes littleEndianDouble(double value)
{
    Bytes bytes(8);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return bytes;
}

namespace {

// A USB transfer that failed because the camera is gone marks it unplugged, whichever thread
// sent it: what was sent meanwhile never reached the camera, which takes every setting anew
// once it is reached again. Gives `sent`.
bool noteGone(Camera& camera, bool sent)
{
    // failedAsGone judges the transfer that just failed on this thread, so no other transfer may
    // come between that one and this check.
    if (!sent && failedAsGone(camera)) camera.unplugged = true;
    return sent;
}

}  // namespace

// A qGigE camera gets false here without any transfer, and is not marked unplugged.
bool vendorWrite(Camera& camera, std::uint8_t request, std::uint16_t value, std::uint16_t index, Bytes data)
{
    const auto length = static_cast<std::uint32_t>(data.size());
    switch (camera.transport) {
    case QCAM_TRANSPORT_CYUSB:
        return noteGone(camera, qCyUsbVendorReqWrite(cyUsb(camera), request, value, index, data.data(), length) != 0);
    case QCAM_TRANSPORT_WINUSB:
        return noteGone(camera, qWinUsbVendorReqWrite(winUsb(camera), request, value, index, data.data(), length) != 0);
    default: return false;
    }
}

bool vendorRead(Camera& camera, std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                std::uint32_t length)
{
    switch (camera.transport) {
    case QCAM_TRANSPORT_CYUSB:
        return noteGone(camera, qCyUsbVendorReqRead(cyUsb(camera), request, value, index, data, length) != 0);
    case QCAM_TRANSPORT_WINUSB:
        return noteGone(camera, qWinUsbVendorReqRead(winUsb(camera), request, value, index, data, length) != 0);
    default: return false;
    }
}

bool interruptWrite(Camera& camera, Bytes command)
{
    const auto length = static_cast<std::uint32_t>(command.size());
    switch (camera.transport) {
    case QCAM_TRANSPORT_CYUSB: return noteGone(camera, qCyUsbInterruptWrite(cyUsb(camera), command.data(), length) != 0);
    case QCAM_TRANSPORT_WINUSB:
        return noteGone(camera, qWinUsbInterruptWrite(winUsb(camera), command.data(), length) != 0);
    default: return false;
    }
}

bool interruptRead(Camera& camera, std::uint8_t* data, std::uint32_t length)
{
    switch (camera.transport) {
    case QCAM_TRANSPORT_CYUSB: return noteGone(camera, qCyUsbInterruptRead(cyUsb(camera), data, length) != 0);
    case QCAM_TRANSPORT_WINUSB: return noteGone(camera, qWinUsbInterruptRead(winUsb(camera), data, length) != 0);
    default: return false;
    }
}

// Type 0x30100 takes the register and value as single bytes, so only their low 8 bits are sent.
// Family 4 takes the full 16-bit value, high byte first: 0x1234 goes out as 12 34.
bool sensorRegisterWrite(Camera& camera, std::uint16_t reg, std::uint16_t value)
{
    if (camera.type == 0x30100) {
        Bytes packet(19, 0);
        packet[1] = static_cast<std::uint8_t>(reg);
        packet[2] = static_cast<std::uint8_t>(value);
        return vendorWrite(camera, p::vendor::kRegister8Write, 0, 0, std::move(packet));
    }
    if (isFamily4(camera.type)) {
        Bytes data(2);
        putBig16(data, 0, value);
        return vendorWrite(camera, p::vendor::kRegister16Write, 0, reg, std::move(data));
    }
    return false;
}

// Does not check the type; the caller must. Register 0x3012 with value 1 goes out as 30 12 00 00
// 00 01.
bool wideRegisterWrite(Camera& camera, std::uint16_t reg, std::uint32_t value)
{
    Bytes data(6);
    putBig16(data, 0, reg);
    putBig32(data, 2, value);
    return vendorWrite(camera, p::vendor::kD2, 0, 0, std::move(data));
}

// The address is sent as one byte on qGigE and as 16 bits on USB. A length over the transport's
// limit is refused, not split into several reads.
bool eepromRead(Camera& camera, std::uint32_t address, std::uint8_t* buffer, std::uint32_t length)
{
    if (buffer == nullptr) return false;
    if (camera.transport == QCAM_TRANSPORT_GIGE) {
        if (length > kMaxGigEEepromRead) return false;
        Bytes reply;
        if (!gigeRequest(camera, {p::gige::kEepromRead, static_cast<std::uint8_t>(address),
                                  static_cast<std::uint8_t>(length)}, true, &reply))
            return false;
        // The first reply byte is the opcode, so the data starts at the second.
        std::copy(reply.begin() + 1, reply.begin() + 1 + length, buffer);
        return true;
    }
    if (length > kMaxUsbEepromLength) return false;
    return vendorRead(camera, p::vendor::kEepromRead, 0, static_cast<std::uint16_t>(address), buffer, length);
}

// Null data is accepted only with length 0, which still sends a request. On qGigE success means
// that the camera answered.
bool eepromWrite(Camera& camera, std::uint32_t address, const std::uint8_t* data, std::uint32_t length)
{
    if (data == nullptr && length > 0) return false;
    if (camera.transport == QCAM_TRANSPORT_GIGE) {
        if (length > kMaxGigEEepromWrite) return false;
        Bytes payload{p::gige::kEepromWrite, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(length)};
        payload.insert(payload.end(), data, data + length);
        return gigeRequest(camera, std::move(payload));
    }
    if (length > kMaxUsbEepromLength) return false;
    return vendorWrite(camera, p::vendor::kEepromWrite, 0, static_cast<std::uint16_t>(address), Bytes(data, data + length));
}

// On qGigE any answer to the identify request passes. On USB the read must succeed and its first
// byte must also be nonzero.
bool communicationTest(Camera& camera)
{
    if (camera.transport == QCAM_TRANSPORT_GIGE) return gigeRequest(camera, {p::gige::kIdentify});
    std::uint8_t answer[10] = {};
    return vendorRead(camera, p::vendor::kCommunicationTest, 0, 0, answer, sizeof answer) && answer[0] != 0;
}

bool gigeRequest(Camera& camera, Bytes payload, bool waitReply, Bytes* reply)
{
    return sendGigE(camera, p::gige::kRequest, std::move(payload), waitReply, reply);
}

bool gigeFrame(Camera& camera, std::uint16_t etherType, Bytes payload)
{
    return sendGigE(camera, etherType, std::move(payload), false, nullptr);
}

// The way to cancel depends on the type; a USB camera of a type not listed here gets nothing.
void cancelExposure(Camera& camera)
{
    const qCamType type = camera.type;
    if (isFamily1(type) || isFamily5Or90600(type)) {
        interruptWrite(camera, {p::command::kCancelOrRestart});
    } else if (type == 0x30100) {
        // Registers 6 and 7 are cleared before register 5 is pulsed; restartExposure gives the
        // same pulse but leaves those two alone.
        sensorRegisterWrite(camera, 6, 0);
        sensorRegisterWrite(camera, 7, 0);
        sensorRegisterWrite(camera, 5, 1);
        sensorRegisterWrite(camera, 5, 0);
    } else if (isFamily4(type)) {
        cancelFamily4Exposure(camera);
    } else if (camera.transport == QCAM_TRANSPORT_GIGE) {
        // Mirrors streamStartFirstRoad, which arms 0x60800 as a single frame even in continuous
        // capture, so there is no live stream to stop on it.
        if (camera.continuous && type != 0x60800) gigeFrame(camera, p::gige::kStopLive, {0});
        gigeFrame(camera, p::gige::kResetStream, {0});
        // Blocks the calling thread for the whole pause.
        platform::sleepMs(kGigECancelPauseMs);
    }
}

// For family 2 the command byte that cancels families 1 and 5 is the restart. Family 4 is only
// cancelled here: the raised exposureChanged flag makes the reader send the exposure again, which
// starts it anew.
void restartExposure(Camera& camera)
{
    const qCamType type = camera.type;
    if (isFamily1(type)) {
        interruptWrite(camera, {p::command::kRestartOrPreamble});
    } else if (isFamily2(type)) {
        interruptWrite(camera, {p::command::kCancelOrRestart});
    } else if (type == 0x30100) {
        sensorRegisterWrite(camera, 5, 1);
        sensorRegisterWrite(camera, 5, 0);
    } else if (isFamily4(type)) {
        cancelFamily4Exposure(camera);
    }
}

void streamStartFirstRoad(Camera& camera)
{
    if (camera.transport != QCAM_TRANSPORT_GIGE) {
        vendorWrite(camera, p::vendor::kStreamStart, 0, 0, {0});
        return;
    }
    // The stream is reset before it is armed, on either path below.
    gigeFrame(camera, p::gige::kResetStream, {0});
    if (camera.type == 0x60800 || !camera.continuous) {
        // The camera is told how many packets to send: a raw size of 3,276,800 bytes gives 100,
        // sent as 00 64.
        const auto packets = static_cast<std::uint32_t>(currentFraming(camera).rawSize() / kArmPacketBytes);
        Bytes count(2);
        putBig16(count, 0, packets);
        gigeFrame(camera, p::gige::kArmSingle, std::move(count));
    } else {
        gigeFrame(camera, p::gige::kArmLive, {0});
    }
    // Sent last, once the stream is armed, and not awaited.
    if (camera.type == 0x60800) gigeRequest(camera, {p::gige::kStreamRelease, 0}, false);
}

// On qCyUsb the host's raw read begins before the camera is told to stream; streamStopSecondRoad
// undoes this in reverse order.
void streamStartSecondRoad(Camera& camera)
{
    const qCamType type = camera.type;
    if (camera.transport == QCAM_TRANSPORT_CYUSB && isSecondRoadUsb(type)) {
        qCyUsbBeginRawDataRead(cyUsb(camera));
        vendorWrite(camera, p::vendor::kD0, 0, 0, {1});
    } else if (type == 0x60100 || type == 0x60500 || isFamily8WithStreamControl(type)) {
        gigeFrame(camera, p::gige::kResetStream, {0});
        gigeFrame(camera, p::gige::kArmLive, {0});
        gigeRequest(camera, {p::gige::kStream, 1});
    }
}

void streamStopSecondRoad(Camera& camera)
{
    const qCamType type = camera.type;
    if (camera.transport == QCAM_TRANSPORT_CYUSB && isSecondRoadUsb(type)) {
        vendorWrite(camera, p::vendor::kD0, 0, 0, {0});
        qCyUsbStopRawDataRead(cyUsb(camera), 1);
    } else if (type == 0x60100 || type == 0x60500 || isFamily8WithStreamControl(type)) {
        // The camera is asked to stop streaming, and its answer awaited, before live mode is ended
        // and the stream reset.
        gigeRequest(camera, {p::gige::kStream, 0});
        gigeFrame(camera, p::gige::kStopLive, {0});
        gigeFrame(camera, p::gige::kResetStream, {0});
    }
}

// Does nothing on qGigE, where abortReplyWait ends a request's wait instead.
void abortRead(Camera& camera)
{
    if (camera.transport == QCAM_TRANSPORT_CYUSB) qCyUsbAbortWait(cyUsb(camera));
    if (camera.transport == QCAM_TRANSPORT_WINUSB) qWinUsbAbortRead(winUsb(camera));
}

void abortReplyWait(Camera& camera)
{
    if (camera.transport == QCAM_TRANSPORT_GIGE) qGigEAbortWait(gigE(camera));
}

// Has no time limit: it returns only when `active` falls, so the thread that clears `active` must
// not call it.
void releaseUntilEnded(Camera& camera, const Flag& active, void (*release)(Camera&), std::uint32_t graceMs)
{
    constexpr std::uint32_t kReleaseRepeatMs = 20;
    std::uint32_t lastRelease = platform::tickCount() - kReleaseRepeatMs + graceMs;
    while (active) {
        if (platform::tickCount() - lastRelease >= kReleaseRepeatMs) {
            release(camera);
            // Read again after the release, so that the time the release itself took does not
            // shorten the gap to the next one.
            lastRelease = platform::tickCount();
        }
        platform::sleepMs(1);
    }
}

}  // namespace qcam

/*
 * Plays the device side of a cooled USB camera. Host requests arrive in control and interruptOut,
 * which log them and store the settings they carry. The frame streamer calls takeFrame, which
 * freezes those settings into a FrameRecipe and sets the pace, and beforeSending, which renders
 * rows just ahead of the bytes that leave. The mutex guards the settings shared by host calls,
 * streamer and test handles; the rendered frame and its recipe are used outside it by the
 * streamer's two calls. Both host paths wake the streamer after dropping the mutex, which
 * takeFrame needs.
 */
#include "UsbFirmware.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <platform/usb/CyUsb.h>
#include <qCam/CooledProtocol.h>

#include "FirmwareCommon.h"
#include "RegisterGain.h"

namespace outside::cooled {

namespace p = qcam::protocol;
namespace usb = platform::usb;

namespace {

constexpr std::uint8_t kStreamPipe = 0x82;
constexpr std::size_t kStreamPacket = 512;
// With the packet size above this makes a FIFO of 64 x 512 = 32768 bytes.
constexpr std::size_t kFifoPackets = 64;
// Frames leave at about the speed of the bus.
constexpr double kBusBytesPerMs = 400.0 * 1000;
// Added to family-2 samples after the scene is rendered, and capped at full scale.
constexpr std::uint16_t kFamily2DarkLevel = 700;
// The masked columns at the left edge from which family 2 takes its dark level.
constexpr std::uint32_t kFamily2MaskedColumns = 21;
// The 0x40110 sensor's masked row ends read its dark level; its image stands on the dark
// level less 10, as the library's row trimming expects.
constexpr std::uint8_t kLineNoiseDark = 12;
// The wait that takeFrame asks for when there is nothing to send or no host read to take it.
constexpr std::chrono::milliseconds kIdlePeriod{5};
// A held host call goes on by itself after this, so that no test hangs on a hold.
constexpr std::chrono::seconds kLongestHold{60};
// Family 1 takes its gain as a 10-bit value, full scale at gain 100.
constexpr int kFamily1FullGain = 1023;
// The byte of the family-1 setting block that holds the readout speed, and its value for
// the fast speed (code 10).
constexpr std::size_t kFamily1SpeedByte = 33;
constexpr std::uint8_t kFamily1FastSpeed = 3;
constexpr int kFullGain = 100;
constexpr int kFullTraffic = 100;
// Family 5 takes its gain g as (g + 1) x 10, and its exposure as a 13-byte block.
constexpr int kFamily5GainUnit = 10;
constexpr std::uint16_t kFamily5ExposureBlock = 13;
// The family-4 binning codes of registers 0x22 and 0x23.
constexpr std::uint16_t kFamily4BinningRegister = 0x22;
// The 0x30100 exposure registers: coarse low and high, fine low and high.
constexpr std::uint16_t k30100ExposureRegisters[4] = {6, 7, 8, 9};

// The family is what stands above the low 16 bits: 0x40110 is in family 4. 0x90600 falls in family
// 9, so isFamily5 has to name it.
bool inFamily(std::uint32_t type, std::uint32_t family)
{
    return type >> 16 == family;
}

bool isFamily5(std::uint32_t type)
{
    return inFamily(type, 5) || type == 0x90600;
}

// The sensor sends its even rows first, then its odd rows.
bool sendsFields(std::uint32_t type, qcam::FrameSize size, int binning)
{
    if (type == 0x10300) return size == qcam::FrameSize{1024, 768} || size == qcam::FrameSize{2048, 1536};
    if (type == 0x10500) return size == qcam::FrameSize{2560, 1920};
    // Binned family-2 frames leave in plain row order.
    return (type == 0x20000 || type == 0x20600) && binning == 1;
}

bool sendsBigEndian(std::uint32_t type, bool deep)
{
    if (inFamily(type, 2)) return type != 0x20800;
    return type == 0x60800 || (isFamily5(type) && deep);
}

}  // namespace

UsbFirmware::UsbFirmware(std::uint32_t type, const UsbIdentity& identity)
    : type(type), winUsb(identity.winUsb), stream(addBulkIn(kStreamPipe, kStreamPacket, kFifoPackets))
{
    // A qWinUsb camera takes both its interface class and its product ID from the class index, so
    // index 3 gives 0x0103; the others carry the product ID of their identity.
    const std::string driver = identity.winUsb ? p::kWinUsbInterfaceClasses[identity.classIndex] : usb::kCyUsbDriverInterface;
    setIdentity({p::kVendorId, identity.winUsb ? std::uint16_t(0x0100 + identity.classIndex) : identity.productId,
                 L"Cooled camera", driver});
    // Bytes not set below read 0xFF, as in an erased EEPROM.
    eeprom.fill(0xFF);
    eeprom[p::eeprom::kLayout + 6] = p::eeprom::kVersionedTag;
    eeprom[p::eeprom::kLayout + 7] = 16;
    eeprom[p::eeprom::kIdentity] = identity.modelByte;
    eeprom[p::eeprom::kIdentity + 1] = identity.colourFlag ? 1 : 0;
    // The maker signature starts one byte after this address; the byte here is 0.
    eeprom[p::eeprom::kSignature] = 0;
    std::copy(std::begin(p::eeprom::kMakerSignature), std::end(p::eeprom::kMakerSignature),
              eeprom.begin() + p::eeprom::kSignature + 1);
    // These two families start at 16-bit depth without being told by the host.
    deep = inFamily(type, 2) || inFamily(type, 0xA);
    // Made last, because it is given this object to call back and takeFrame depends on the state
    // set above.
    streamer = std::make_unique<usb::FrameStreamer>(*this, stream, *this);
}

// The streamer goes first, while the members that takeFrame and beforeSending use still exist.
UsbFirmware::~UsbFirmware()
{
    streamer->stop();
    streamer.reset();
}

std::vector<std::uint8_t> UsbFirmware::interfaceEndpoints() const
{
    // The raw-data pipe comes first: drivers take the first IN endpoint for it.
    return {kStreamPipe, p::kInterruptOutPipe, p::kInterruptInPipe};
}

usb::ControlResult UsbFirmware::control(const usb::SetupPacket& setup, std::uint8_t* data)
{
    // A call that was held while the camera was unplugged returns this stall, without being logged
    // or carried out.
    usb::ControlResult result = usb::ControlResult::stall();
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!holdIfAsked(setup, data, lock)) return result;
        // Logged before it is handled, so a request that stalls appears in the log too.
        ReceivedRequest request{setup.deviceToHost() ? ReceivedRequest::Kind::VendorIn : ReceivedRequest::Kind::VendorOut,
                                setup.request, setup.value, setup.index, {}};
        if (!setup.deviceToHost()) request.data.assign(data, data + setup.length);
        received.push_back(std::move(request));
        // The state before the request, by which endReadoutIfStopped tells a real stop from a
        // request to a camera already stopped.
        const bool streamed = streamOn;
        result = setup.deviceToHost() ? onVendorIn(setup, data) : onVendorOut(setup, data);
        endReadoutIfStopped(streamed);
        // A camera on qWinUsb reads its sensor out afresh at every stream start: bytes of a
        // frame still in flight from before (one whose read the host gave up at its stop) are
        // dropped with what waits in the FIFO, so the host's next whole-frame read begins at a
        // frame. The restart goes with the start under the lock, so a frame the start arms is
        // taken after it and not abandoned by it.
        if (!setup.deviceToHost() && setup.request == p::vendor::kStreamStart && winUsb) streamer->restartStream();
    }
    streamer->wake();
    return result;
}

// Returns true if the request may go on, and false only when it was held and the camera has been
// unplugged meanwhile. Reads from the host are not held. Requests whose data differs from the
// armed data pass and leave the hold armed.
bool UsbFirmware::holdIfAsked(const usb::SetupPacket& setup, const std::uint8_t* data,
                              std::unique_lock<std::mutex>& lock)
{
    if (setup.deviceToHost() || setup.request != heldRequest) return true;
    const bool carriesHeldData = heldRequestData.size() == setup.length &&
                                 std::equal(heldRequestData.begin(), heldRequestData.end(), data);
    if (!heldRequestData.empty() && !carriesHeldData) return true;
    // Disarmed before the wait, so one hold stops one request and the next can be armed while this
    // one still waits.
    heldRequest = -1;
    holdUntilReleased(holding, lock);
    return isConnected();
}

// The wait gives up the mutex, so a test can see the flag and release it. The flag is passed by
// reference because request and frame holds share the condition variable, and each must wake on
// its own flag only.
void UsbFirmware::holdUntilReleased(bool& held, std::unique_lock<std::mutex>& lock)
{
    held = true;
    holdReleased.wait_for(lock, kLongestHold, [&held] { return !held; });
    // After a timeout the flag is still set; clearing it keeps the camera from reporting a hold
    // that is over.
    held = false;
}

// Called before the bytes from `from` up to `to` leave; `frame` must already be at least `to`
// bytes long.
void UsbFirmware::beforeSending(std::vector<std::uint8_t>& frame, std::size_t from, std::size_t to)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A hold applies before a frame's first byte, so it does not stop a frame already on its
        // way.
        if (from == 0 && frameHoldAsked) {
            frameHoldAsked = false;
            holdUntilReleased(holdingFrame, lock);
        }
    }
    // Rendered without the mutex, so host calls do not wait for it.
    renderUpTo(to);
    std::copy(renderedFrame.get() + from, renderedFrame.get() + to, frame.begin() + static_cast<std::ptrdiff_t>(from));
}

usb::ControlResult UsbFirmware::onVendorIn(const usb::SetupPacket& setup, std::uint8_t* data)
{
    switch (setup.request) {
    case p::vendor::kEepromRead:
        // The request index is the address. A read that would pass the end stalls as a whole and
        // is not cut short.
        if (eepromReadsFail || setup.index + setup.length > eeprom.size()) return usb::ControlResult::stall();
        std::copy_n(eeprom.begin() + setup.index, setup.length, data);
        return usb::ControlResult::done(setup.length);
    case p::vendor::kCommunicationTest:
        std::fill_n(data, setup.length, 0);
        if (setup.length > 0) data[0] = aliveZero ? 0 : 1;
        return usb::ControlResult::done(setup.length);
    default:
        return usb::ControlResult::stall();
    }
}

// The caller holds the mutex. One request code can mean different things by family, so the cases
// test the type. Codes without a case are accepted and change nothing but the log. Data too short
// for a setting leaves that setting as it was, though an empty kD0 or kD1 stalls.
usb::ControlResult UsbFirmware::onVendorOut(const usb::SetupPacket& setup, const std::uint8_t* data)
{
    const std::uint16_t length = setup.length;
    const auto done = usb::ControlResult::done(length);
    namespace v = p::vendor;
    switch (setup.request) {
    case v::kEepromWrite:
        if (setup.index + length > eeprom.size()) return usb::ControlResult::stall();
        std::copy_n(data, length, eeprom.begin() + setup.index);
        return done;
    case v::kStreamStart:
        // A start gives family 2 a single frame; the other families stream until they are stopped.
        if (inFamily(type, 2)) armedFrames = 1;
        else streamOn = true;
        return done;
    case v::kSettingBlock:
        settingBlock.assign(data, data + length);
        if (inFamily(type, 2) && length >= 5) {
            // data[2] holds bits 16 to 23 of the milliseconds, so a 1 there adds 65536 ms.
            exposureMs = data[2] << 16 | big16(data + 3);
            // Codes 0 to 63 map to 0 to 100, rounded down: 32 gives 3200 / 63 = 50.
            gain = data[0] * 100 / 63;
        }
        // Family 1 takes its depth from byte 42: 1 for 8-bit samples, 0 for 16-bit.
        if (inFamily(type, 1) && length > 42) deep = data[42] == 0;
        return done;
    case v::kRegister8Write:
        if (length >= 3) registers[data[1]] = data[2];
        return done;
    case v::kRegister16Write:
        if (length >= 2) registers[setup.index] = big16(data);
        return done;
    case v::kD0:
        if (length < 1) return usb::ControlResult::stall();
        if (isFamily5(type)) family5Binning = data[0];
        else streamOn = data[0] != 0;
        return done;
    case v::kD1:
        if (length < 1) return usb::ControlResult::stall();
        // Family 5 sends the number of bits, the others a 1 for 16-bit samples.
        deep = isFamily5(type) ? data[0] == 16 : data[0] == 1;
        return done;
    case v::kD2:
        // Family 0xA packs a register write into six bytes, the address in two and the value in
        // four.
        if (inFamily(type, 0xA) && length >= 6) registers[big16(data)] = big32(data + 2);
        if (isFamily5(type) && length >= 1) family5Clock = data[0];
        return done;
    case v::kD3:
        if (inFamily(type, 0xA) && length >= 2) {
            if (data[0] == 0x05) coolerSwitchedOn = data[1] != 0;
            if (data[0] >= 1 && data[0] <= 4) {
                // The exposure arrives as the four bytes of a float, high byte first.
                const int shift = 8 * (4 - data[0]);
                // Each request replaces its own eight bits: selector 1 goes to shift 24, selector
                // 4 to shift 0.
                exposureBits = (exposureBits & ~(0xFFu << shift)) | std::uint32_t{data[1]} << shift;
                float exposure;
                std::memcpy(&exposure, &exposureBits, sizeof exposure);
                // The exposure changes with the fourth byte only, so a half-sent float does not
                // come into force.
                if (data[0] == 4) exposureMs = exposure;
            }
        } else if (isFamily5(type) && length >= 1) {
            // The host sends the complement: 30 stands for a traffic of 70. Values above 100 are
            // capped, which keeps the result from wrapping below 0.
            family5Traffic = static_cast<std::uint8_t>(kFullTraffic - std::min<int>(data[0], kFullTraffic));
        } else if (length >= 1) {
            registers[setup.index] = length >= 2 ? big16(data) : data[0];
        }
        return done;
    case v::kD4:
        // Eight bytes are a double copied bit for bit. The family-5 block needs at least 13 bytes,
        // so no request is read both ways.
        if (length == 8) std::memcpy(&exposureMs, data, sizeof exposureMs);
        if (isFamily5(type) && length >= kFamily5ExposureBlock)
            family5Block = Family5Block{data[0] != 0, big32(data + 1), big32(data + 5), data[9] != 0, big16(data + 11)};
        if (inFamily(type, 0xA)) coolerSwitchedOn = true;
        return done;
    case v::kD5:
        // Undoes (g + 1) x 10: 510 gives 50, and 0 would give -1 and is clamped to 0.
        if (isFamily5(type) && length >= 2) gain = std::clamp(big16(data) / kFamily5GainUnit - 1, 0, kFullGain);
        else if (!isFamily5(type) && length >= 1) modeCode = data[0] == 1 ? 20 : data[0] == 2 ? 21 : 10;
        return done;
    case v::kD6:
        if ((inFamily(type, 0xB) || inFamily(type, 0xC)) && length >= 1) coolerSwitchedOn = data[0] != 0;
        return done;
    case v::kReadoutSpeed:
        if (length >= 1) family4ClockMHz = data[0] == 2 ? 48 : data[0] == 1 ? 24 : 12;
        return done;
    case v::kLongExposure:
        if (length >= 4) family4LongMs = big32(data);
        return done;
    case v::kReinitialise:
        return reinitialiseFails ? usb::ControlResult::stall() : done;
    default:
        return done;
    }
}

bool UsbFirmware::interruptOut(const std::uint8_t* data, std::size_t length)
{
    if (length == 0) return false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // With no hold armed heldCommand is -1, which no byte equals.
        if (data[0] == heldCommand) {
            heldCommand = -1;
            holdUntilReleased(holding, lock);
            // Leaves before the log, so a command cut off by unplugging counts as not received.
            if (!isConnected()) return false;
        }
        received.push_back({ReceivedRequest::Kind::Interrupt, data[0], 0, 0, std::vector<std::uint8_t>(data, data + length)});
        const bool streamed = streamOn;
        switch (data[0]) {
        case p::command::kCoolerDrive:
            if (length >= 2) thermal.setDrive(data[1]);
            break;
        case p::command::kCancelOrRestart:
            // The same command asks a family-2 camera for another frame and stops the stream of
            // the others.
            if (inFamily(type, 2)) armedFrames = 1;
            else streamOn = false;
            break;
        case p::command::kRestartOrPreamble:
            if (inFamily(type, 1)) streamOn = true;
            break;
        case p::command::kGain:
            // Scales 0 to 1023 down to 0 to 100: 512 gives 51200 / 1023 = 50.
            if (inFamily(type, 1) && length >= 3) gain = big16(data + 1) * kFullGain / kFamily1FullGain;
            break;
        case p::command::kStartRow:
            if (inFamily(type, 1) && length >= 3) {
                // Either shutter command creates the shutter, and the part not yet sent stays 0.
                // Until one has arrived, exposure uses exposureMs.
                if (!family1Shutter) family1Shutter.emplace();
                family1Shutter->startRow = big16(data + 1);
            }
            break;
        case p::command::kLongExposure:
            if (inFamily(type, 1) && length >= 4) {
                if (!family1Shutter) family1Shutter.emplace();
                // data[1] holds bits 16 to 23 of the milliseconds.
                family1Shutter->milliseconds = std::uint32_t{data[1]} << 16 | big16(data + 2);
            }
            break;
        default:
            break;
        }
        endReadoutIfStopped(streamed);
    }
    streamer->wake();
    return true;
}

// A camera told to stop streaming ends the frame it reads out, so that a start at once after
// it begins a frame at the settings then in force, never goes on with the one stopped. Caller
// holds the mutex, which orders the restart before the next frame is taken.
void UsbFirmware::endReadoutIfStopped(bool streamed)
{
    if (streamed && !streamOn) streamer->restartStream();
}

int UsbFirmware::interruptIn(std::uint8_t* data, std::size_t length)
{
    std::lock_guard<std::mutex> lock(mutex);
    const std::int16_t reading = thermistorReading(thermal.temperature());
    // The signed reading goes high byte first: -2 leaves as 0xFF, 0xFE. A shorter buffer gets only
    // the first bytes.
    const std::uint8_t status[4] = {1, static_cast<std::uint8_t>(reading >> 8), static_cast<std::uint8_t>(reading), 0};
    const std::size_t n = std::min<std::size_t>(length, sizeof status);
    std::copy_n(status, n, data);
    return static_cast<int>(n);
}

bool UsbFirmware::resetPort()
{
    std::lock_guard<std::mutex> lock(mutex);
    // A failed reset changes nothing. A successful one ends streaming but keeps the registers,
    // setting block and EEPROM.
    if (portResetFails) return false;
    streamOn = false;
    armedFrames = 0;
    return true;
}

// Derives the image size from what the host has written, each family in its own way. It starts
// from the type's default, which stands until the host has programmed a size and for setting codes
// not listed. The caller holds the mutex.
qcam::FrameSize UsbFirmware::outputSize() const
{
    qcam::FrameSize size;
    qcam::defaultOutputSize(type, 1, 1, size);
    const auto reg = [&](std::uint16_t address) {
        auto it = registers.find(address);
        return it == registers.end() ? 0u : it->second;
    };
    if (inFamily(type, 1) && settingBlock.size() >= 61) {
        const std::uint8_t code = settingBlock[60];
        if (code == 2) size = {640, 480};
        if (type == 0x10300 && code == 4) size = {1024, 768};
        if (type == 0x10500 && code == 0) size = {1280, 960};
    } else if (inFamily(type, 2) && settingBlock.size() >= 7) {
        qcam::defaultOutputSize(type, settingBlock[5], settingBlock[6], size);
    } else if (type == 0x30100 && settingBlock.size() >= 9) {
        size = {big16(&settingBlock[3]) - 201u, big16(&settingBlock[7]) - 26u};
    } else if ((type == 0x40100 || type == 0x40101) && registers.count(0x3008) != 0) {
        // The registers hold the first and last column and row, both included, hence the 1:
        // columns 0 to 1279 make 1280.
        size = {reg(0x3008) - reg(0x3004) + 1, reg(0x3006) - reg(0x3002) + 1};
    } else if (inFamily(type, 4) && registers.count(4) != 0) {
        const auto binning = static_cast<std::uint32_t>(family4Binning());
        // Registers 4 and 3 hold the last column and row, so the 1 is added before dividing: 1279
        // at binning 2 gives 640.
        size = {(reg(4) + 1) / binning, (reg(3) + 1) / binning};
    } else if (isFamily5(type)) {
        // These two types are sent twice their binning, so a 4 means 2. family5Readout must halve
        // it for the same types.
        const std::uint8_t binning = (type == 0x50101 || type == 0x90600) ? family5Binning / 2 : family5Binning;
        qcam::defaultOutputSize(type, binning, binning, size);
    }
    return size;
}

int UsbFirmware::family4Binning() const
{
    const std::uint32_t code = registerHeld(kFamily4BinningRegister).value_or(0);
    // An unwritten register and unknown codes count as unbinned, so outputSize never divides by 0.
    return code == 0x11 ? 2 : code == 0x22 ? 3 : code == 0x33 ? 4 : 1;
}

// Tells a register that was not written from one that holds 0; exposure needs the difference to
// know when to fall back.
std::optional<std::uint32_t> UsbFirmware::registerHeld(std::uint16_t address) const
{
    const auto found = registers.find(address);
    if (found == registers.end()) return std::nullopt;
    return found->second;
}

Family4Readout UsbFirmware::family4Readout() const
{
    // The two types with 0x30xx window registers keep their line length there as well. Unwritten,
    // it is passed on as 0.
    const std::uint16_t lineLengthRegister = type == 0x40100 || type == 0x40101 ? 0x300C : 5;
    return {type, family4ClockMHz, registerHeld(lineLengthRegister).value_or(0), outputSize().width, family4Binning()};
}

Family5Readout UsbFirmware::family5Readout() const
{
    const int binning = type == 0x50101 || type == 0x90600 ? family5Binning / 2 : family5Binning;
    return {type, binning, family5Clock, family5Traffic};
}

// Takes the exposure from the timing the host programmed, by family. Where the shutter, registers
// or block of that family have not been written, exposureMs stands in. The caller holds the mutex.
double UsbFirmware::exposure() const
{
    if (inFamily(type, 1) && family1Shutter) {
        // A setting block too short to hold the speed byte counts as fast.
        const bool fast = settingBlock.size() <= kFamily1SpeedByte || settingBlock[kFamily1SpeedByte] == kFamily1FastSpeed;
        return family1ExposureMs({type, outputSize(), fast, deep}, *family1Shutter);
    }
    if (inFamily(type, 4))
        if (const auto rows = registerHeld(family4ShutterRegister(type)))
            return family4ExposureMs(family4Readout(), *rows, family4LongMs);
    if (type == 0x30100) {
        std::uint32_t bytes[4];
        for (int i = 0; i < 4; ++i) {
            const auto held = registerHeld(k30100ExposureRegisters[i]);
            // All four registers must have been written; a partly programmed exposure is not used.
            if (!held) return exposureMs;
            bytes[i] = *held & 0xFF;
        }
        // The low byte comes first: 0x34 and 0x12 make 0x1234.
        return type30100ExposureMs(outputSize(), static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8),
                                   static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8));
    }
    if (isFamily5(type) && family5Block) return family5ExposureMs(family5Readout(), *family5Block);
    return exposureMs;
}

int UsbFirmware::sensorGain() const
{
    // A gain found in the registers wins over the one last sent by a request or command.
    return gainHeldBy(type, inFamily(type, 4) ? family4Binning() : 1, registers).value_or(gain);
}

StreamGeometry UsbFirmware::geometry() const
{
    const qcam::FrameSize size = outputSize();
    const qcam::RawFraming framing = qcam::rawFraming(type, size, modeCode, deep ? qcam::kDepth16 : qcam::kDepth8, true);
    StreamGeometry geometry{framing.image.width, framing.image.height, framing.bytesPerSample, framing.head, framing.tail};
    // Line-noise removal: the whole 1312-column sensor row.
    if (type == 0x40110 && size.width == 0x51F + 1) geometry.width = size.width;
    return geometry;
}

// takeFrame sends the rendered frame again when two recipes are equal. A new recipe field that
// changes the picture must be compared here, or the camera would go on sending the old frame.
bool UsbFirmware::FrameRecipe::operator==(const FrameRecipe& other) const
{
    const StreamGeometry& a = geometry;
    const StreamGeometry& b = other.geometry;
    return a.width == b.width && a.height == b.height && a.bytesPerSample == b.bytesPerSample && a.head == b.head &&
           a.tail == b.tail && size == other.size && pattern == other.pattern && family2Binning == other.family2Binning &&
           deep == other.deep && modeCode == other.modeCode && exposure.milliseconds == other.exposure.milliseconds &&
           exposure.gain == other.exposure.gain && brightness == other.brightness && hotColumn == other.hotColumn &&
           defectRow == other.defectRow && defectLevel == other.defectLevel;
}

// Copies what a frame depends on while the caller holds the mutex, so rendering can go on without
// it as the host changes settings.
UsbFirmware::FrameRecipe UsbFirmware::recipe() const
{
    FrameRecipe made;
    made.geometry = geometry();
    made.size = outputSize();
    made.pattern = qcam::demosaicMode(type, deep ? qcam::kDepth16 : qcam::kDepth8, made.size);
    // Other families, and a family-2 camera without a setting block, count as unbinned.
    made.family2Binning = inFamily(type, 2) && settingBlock.size() >= 7 ? settingBlock[5] : 1;
    made.deep = deep;
    made.modeCode = modeCode;
    made.exposure = {exposure(), sensorGain()};
    made.brightness = scene.brightness;
    made.hotColumn = hotColumn;
    made.defectRow = defectRow;
    made.defectLevel = defectLevel;
    return made;
}

// The scene as the sensor sees it, in plain row order, without the dark level, defects, hot column
// and field order that renderUpTo applies.
std::vector<std::uint16_t> UsbFirmware::idealImage(const StreamGeometry& geometry) const
{
    FrameRecipe made = recipe();
    made.geometry = geometry;
    return idealImage(made);
}

// Works from the recipe and the camera's type alone, so beginFrame can call it without the mutex.
SensorImageRows UsbFirmware::sensorRows(const FrameRecipe& recipe) const
{
    const StreamGeometry& geometry = recipe.geometry;
    return SensorImageRows(geometry.width, geometry.height, geometry.bytesPerSample, recipe.pattern,
                           channelResponse(type), Scene{recipe.brightness}, recipe.exposure, qcam::blackLevel(type, true),
                           inFamily(type, 2) ? kFamily2MaskedColumns : 0);
}

std::vector<std::uint16_t> UsbFirmware::idealImage(const FrameRecipe& recipe) const
{
    return sensorRows(recipe).image();
}

// Sets up the buffer for a new recipe: head, tail and marker are made here, while the rows wait
// for renderUpTo. Resetting rowsRendered at the end makes it start again from the top.
void UsbFirmware::beginFrame(const FrameRecipe& recipe)
{
    const StreamGeometry& geometry = recipe.geometry;
    renderedRecipe = recipe;
    const std::size_t imageBytes = std::size_t{geometry.width} * geometry.height * geometry.bytesPerSample;
    const std::size_t size = geometry.head + imageBytes + geometry.tail;
    // Not cleared: the rows overwrite the image as they are made, the rest is cleared here.
    if (size != renderedSize) renderedFrame.reset(new std::uint8_t[size]);
    renderedSize = size;
    // qCyUsb streams end each frame with the head (its end marker); qWinUsb frames begin with it.
    std::uint8_t* image = renderedFrame.get() + (winUsb ? geometry.head : 0);
    // For qCyUsb the image starts the buffer, so this clears nothing and the next line clears all
    // that follows the image. For qWinUsb this clears the head and the next line the tail.
    std::fill(renderedFrame.get(), image, std::uint8_t{0});
    std::fill(image + imageBytes, renderedFrame.get() + size, std::uint8_t{0});
    const qcam::RawFraming framing =
        qcam::rawFraming(type, recipe.size, recipe.modeCode, recipe.deep ? qcam::kDepth16 : qcam::kDepth8, true);
    // The marker goes at the start of the head, which here is the last part of the buffer.
    if (!winUsb && framing.marker != nullptr)
        std::copy_n(framing.marker, framing.markerLength, renderedFrame.get() + size - geometry.head);
    renderedRows.emplace(sensorRows(recipe));
    sensorRow.resize(geometry.width);
    rowsRendered = 0;
}

// Renders the rows that begin before byte `end`. rowsRendered carries over between calls, so a row
// is made once per recipe, and a frame sent again finds its rows done. With 1000-byte rows and no
// leading head, an end of 2500 makes rows 0 to 2.
void UsbFirmware::renderUpTo(std::size_t end)
{
    const FrameRecipe& recipe = renderedRecipe;
    const StreamGeometry& geometry = recipe.geometry;
    const std::uint32_t w = geometry.width, h = geometry.height, bytes = geometry.bytesPerSample;
    const std::size_t rowBytes = std::size_t{w} * bytes;
    std::uint8_t* image = renderedFrame.get() + (winUsb ? geometry.head : 0);
    const bool fields = sendsFields(type, recipe.size, recipe.family2Binning);
    const bool bigEndian = bytes == 2 && sendsBigEndian(type, true);
    const std::uint32_t top = bytes == 2 ? 65535 : 255;
    const bool lineNoise = type == 0x40110 && w == 0x51F + 1;
    const bool family2 = inFamily(type, 2);
    const std::uint32_t defectValue = static_cast<std::uint32_t>(std::lround(recipe.defectLevel * top));
    const bool hotColumn = recipe.hotColumn >= 0 && static_cast<std::uint32_t>(recipe.hotColumn) < w;
    for (; rowsRendered < h && image + rowsRendered * rowBytes < renderedFrame.get() + end; ++rowsRendered) {
        const std::uint32_t row = rowsRendered;
        // With fields, six rows leave in the order 0, 2, 4, 1, 3, 5.
        const std::uint32_t sensorRowIndex = fields ? (row < h / 2 ? 2 * row : 2 * (row - h / 2) + 1) : row;
        renderedRows->render(sensorRowIndex, sensorRow.data());
        const bool darkerRow = type == 0x20000 && sensorRowIndex % 2 == 1;
        const bool defectRow = static_cast<int>(sensorRowIndex) == recipe.defectRow;
        // The pass over single samples is skipped when no effect touches this row.
        if (darkerRow || defectRow || family2 || lineNoise || hotColumn) {
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint32_t value = sensorRow[x];
                // The order decides what wins: the hot column overrides the dark levels, and the
                // defect row overrides the hot column.
                if (darkerRow) value = value * 95 / 100;
                if (family2) value = std::min(top, value + kFamily2DarkLevel);
                // The masked ends read 12 whatever the light; the other columns are raised by 12 -
                // 10 = 2.
                if (lineNoise)
                    value = (x <= 13 || (x >= 1305 && x <= 1310)) ? kLineNoiseDark : std::min(top, value + kLineNoiseDark - 10);
                if (static_cast<int>(x) == recipe.hotColumn) value = top;
                if (defectRow) value = defectValue;
                sensorRow[x] = static_cast<std::uint16_t>(value);
            }
        }
        // In the byte order of the wire.
        std::uint8_t* out = image + row * rowBytes;
        if (bytes == 1)
            for (std::uint32_t x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(sensorRow[x]);
        else
            for (std::uint32_t x = 0; x < w; ++x) {
                // A sample of 0x1234 leaves as 12 34 in big-endian order, else as 34 12.
                out[2 * x + (bigEndian ? 0 : 1)] = static_cast<std::uint8_t>(sensorRow[x] >> 8);
                out[2 * x + (bigEndian ? 1 : 0)] = static_cast<std::uint8_t>(sensorRow[x]);
            }
    }
}

bool UsbFirmware::isStreaming() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // An armed frame is counted off when it is taken, so the last flag keeps the camera streaming
    // while that frame is on its way.
    return streamOn || armedFrames > 0 || sendingArmedFrame;
}

// Decides under the mutex whether a frame is due and freezes its settings, then prepares the frame
// and its pace without the lock. An idle answer carries no frame length.
usb::FrameJob UsbFirmware::takeFrame(std::vector<std::uint8_t>& frame)
{
    frame.clear();
    FrameRecipe wanted;
    double frameExposure = 0, speed = 1, slowest = 0;
    std::size_t lost = 0;
    bool waitsForHost = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Being asked for the next frame means the armed one is no longer being sent.
        sendingArmedFrame = false;
        if (!streamOn && armedFrames == 0) return {kIdlePeriod, {}};
        // The camera never sends faster than its host queues reads, and idles while it reads
        // none. A frame that the reads queued can take whole leaves at the camera's pace; one
        // they cannot (a host that keeps reads for the frames it had, and the frames grew)
        // leaves as the host's reads take it, its readout held while they are full, so the
        // host gets it whole and learns its length.
        if (stream.pendingReads() == 0) return {kIdlePeriod, {}};
        wanted = recipe();
        const StreamGeometry& g = wanted.geometry;
        const std::size_t frameBytes = g.head + std::size_t{g.width} * g.height * g.bytesPerSample + g.tail;
        waitsForHost = stream.pendingReadBytes() < frameBytes;
        // Marked under the same lock as the settings snapshot, so a host restart falls clearly
        // before or after this frame.
        streamer->frameTaken();
        if (armedFrames > 0) {
            --armedFrames;
            sendingArmedFrame = true;
        }
        if (readFailures > 0) {
            --readFailures;
            stream.failNextRead();
        }
        frameExposure = exposure();
        speed = speedUp;
        slowest = slowestReadoutMs;
        lost = bytesLostPerFrame;
        ++framesSent;
    }
    // The rows are made as they are read out (beforeSending).
    if (!renderedRows || !(wanted == renderedRecipe)) beginFrame(wanted);
    // A frame of 4,000,000 bytes takes 10 ms at the bus speed, and a small one takes kReadoutMs.
    const double readoutMs = std::max(kReadoutMs, renderedSize / kBusBytesPerMs);
    // Exposure and readout overlap, so the longer one sets the period: 50 ms and 20 ms at speed 2
    // give 25 ms, unless the slowest readout asks for more.
    const double periodMs = std::max(std::max(frameExposure, readoutMs) / speed, slowest);
    std::vector<usb::FrameFault> faults;
    // The loss is placed at the middle of the frame, so both its start and its end still arrive.
    if (lost > 0) faults.push_back({usb::FrameFault::Kind::LostData, renderedSize / 2, lost});
    // The period is at least 1 ms, however high the speed-up.
    return {std::chrono::microseconds(static_cast<long long>(std::max(periodMs, 1.0) * 1000)), faults, renderedSize,
            waitsForHost};
}

}  // namespace outside::cooled

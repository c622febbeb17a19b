/*
 * Plugs simulated cooled cameras into the simulated USB bus and lets tests steer and inspect them.
 * Most methods read or write a field of the shared UsbFirmware under its mutex. Holds are a
 * handshake: a hold method arms a field, the firmware stops the matching host call or frame there
 * and raises a flag, which holdsRequest or holdsFrame reports, and a release method lowers the
 * flag and wakes the waiter. Methods that reach the firmware need a type for which isKnown is
 * true. plugUsbCamerasFromSetting makes and plugs cameras from a text setting.
 */
#include <outside/cooled/SimulatedUsbCamera.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <platform/Log.h>
#include <platform/usb/DeviceRegistry.h>

#include "UsbFirmware.h"

namespace outside::cooled {

namespace usb = platform::usb;

// A type without a USB identity leaves the firmware null. It is a shared pointer because the
// device registry is handed it as well when the camera is plugged.
SimulatedUsbCamera::SimulatedUsbCamera(std::uint32_t type, int index) : cameraType(type), deviceIndex(index)
{
    if (const auto identity = usbIdentityOf(type)) firmware = std::make_shared<UsbFirmware>(type, *identity);
}

// Unplugging also releases held calls, so no host thread is left waiting at a camera that goes
// away.
SimulatedUsbCamera::~SimulatedUsbCamera()
{
    unplug();
}

bool SimulatedUsbCamera::isKnown() const
{
    return firmware != nullptr;
}

std::string SimulatedUsbCamera::deviceName() const
{
    char name[32];
    // The type is in hex, as in the setting string: type 0x40110 with index 2 gives
    // cooled-40110-2.
    std::snprintf(name, sizeof name, "cooled-%x-%d", static_cast<unsigned>(cameraType), deviceIndex);
    return name;
}

bool SimulatedUsbCamera::onWinUsb() const
{
    const auto identity = usbIdentityOf(cameraType);
    return identity && identity->winUsb;
}

void SimulatedUsbCamera::plug()
{
    // An unknown type and a second plug do nothing, so one camera is registered at most once at a
    // time.
    if (!firmware || plugged) return;
    usb::DeviceRegistry::instance().plug(deviceName(), firmware);
    plugged = true;
}

void SimulatedUsbCamera::unplug()
{
    if (!plugged) return;
    // Pulled first: a host call held at the camera then fails, as a transfer on its way does.
    usb::DeviceRegistry::instance().unplug(std::static_pointer_cast<usb::SimulatedDevice>(firmware));
    // The two releases also disarm holds that have not caught anything yet, so a later plug starts
    // without them.
    releaseHeldRequest();
    releaseHeldFrame();
    plugged = false;
}

bool SimulatedUsbCamera::isPlugged() const
{
    return plugged;
}

std::uint8_t SimulatedUsbCamera::eepromByte(std::uint16_t address) const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->eeprom.at(address);
}

// Changes the memory directly, so no vendor request is logged for it. An address past the end
// throws from at(), after the bytes before it are stored.
void SimulatedUsbCamera::writeEeprom(std::uint16_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    for (std::size_t i = 0; i < bytes.size(); ++i) firmware->eeprom.at(address + i) = bytes[i];
}

// Only the host's vendor request is made to stall; eepromByte still reads the memory.
void SimulatedUsbCamera::failEepromReads(bool fail)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->eepromReadsFail = fail;
}

std::vector<ReceivedRequest> SimulatedUsbCamera::requests() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->received;
}

void SimulatedUsbCamera::clearRequests()
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->received.clear();
}

std::uint32_t SimulatedUsbCamera::registerValue(std::uint16_t reg) const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    auto it = firmware->registers.find(reg);
    // An absent register also reads as 0; hasRegister tells the two apart.
    return it == firmware->registers.end() ? 0 : it->second;
}

bool SimulatedUsbCamera::hasRegister(std::uint16_t reg) const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->registers.count(reg) != 0;
}

void SimulatedUsbCamera::setScene(const Scene& scene)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->scene = scene;
}

void SimulatedUsbCamera::setSpeedUp(double factor)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    // takeFrame divides the frame period by this factor, so a factor that is not above 0 becomes
    // 1.
    firmware->speedUp = factor > 0 ? factor : 1.0;
}

void SimulatedUsbCamera::setSlowestReadout(double milliseconds)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    // A floor on the frame period, applied after the speed-up: 50 ms at speed 10 with a floor of
    // 20 ms gives 20 ms, not 5.
    firmware->slowestReadoutMs = std::max(0.0, milliseconds);
}

void SimulatedUsbCamera::setFamily4Depth16(bool deep)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    // The same flag that the host's depth request sets, so a later kD1 request overrides it.
    firmware->deep = deep;
}

void SimulatedUsbCamera::setHotColumn(int column)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    // A negative column, or one past the row's end, brightens nothing.
    firmware->hotColumn = column;
}

void SimulatedUsbCamera::setLineDefect(int row, double level)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    // The level is a fraction of full scale: 0.5 becomes 128 in 8-bit samples and 32768 in 16-bit
    // ones.
    firmware->defectRow = row;
    firmware->defectLevel = level;
}

StreamGeometry SimulatedUsbCamera::geometry() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->geometry();
}

std::uint32_t SimulatedUsbCamera::framesSent() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->framesSent;
}

std::size_t SimulatedUsbCamera::pendingHostReads() const
{
    return firmware->pendingHostReads();
}

void SimulatedUsbCamera::beforeStreamReadQueued(std::function<void()> hook)
{
    firmware->beforeStreamReadQueued(std::move(hook));
}

double SimulatedUsbCamera::exposureMs() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->exposure();
}

int SimulatedUsbCamera::gain() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->sensorGain();
}

std::vector<std::uint16_t> SimulatedUsbCamera::idealImage() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    // One lock covers geometry and image, so both come from the same settings.
    return firmware->idealImage(firmware->geometry());
}

double SimulatedUsbCamera::sensorTemperature() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->thermal.temperature();
}

std::uint8_t SimulatedUsbCamera::coolerDrive() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->thermal.drive();
}

bool SimulatedUsbCamera::coolerOn() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    // The cooler can be started by a vendor request, which sets the switch, or by an interrupt
    // command, which sets the drive; either counts.
    return firmware->coolerSwitchedOn || firmware->thermal.drive() > 0;
}

void SimulatedUsbCamera::answerAliveZero(bool zero)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->aliveZero = zero;
}

void SimulatedUsbCamera::failPortReset(bool fail)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->portResetFails = fail;
}

void SimulatedUsbCamera::failReinitialise(bool fail)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->reinitialiseFails = fail;
}

void SimulatedUsbCamera::failNextReads(int count)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    // takeFrame uses up one of these for each frame it takes.
    firmware->readFailures = count;
}

void SimulatedUsbCamera::loseDataOfEveryFrame(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->bytesLostPerFrame = bytes;
}

// With empty data the request code alone decides; otherwise length and content must match too. The
// hold catches one request and is then disarmed.
void SimulatedUsbCamera::holdNextVendorRequest(std::uint8_t request, std::vector<std::uint8_t> carrying)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->heldRequest = request;
    firmware->heldRequestData = std::move(carrying);
}

void SimulatedUsbCamera::holdNextInterruptCommand(std::uint8_t command)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->heldCommand = command;
}

bool SimulatedUsbCamera::holdsRequest() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->holding;
}

void SimulatedUsbCamera::releaseHeldRequest()
{
    {
        std::lock_guard<std::mutex> lock(firmware->mutex);
        // Codes are bytes, so -1 matches none and disarms the hold.
        firmware->heldRequest = -1;
        firmware->heldCommand = -1;
        firmware->holding = false;
    }
    // Notified after the lock is dropped, so the woken thread can take the mutex at once.
    firmware->holdReleased.notify_all();
}

// Ends the present hold and arms the next in one locked step, so the host cannot get a matching
// request through between the two.
void SimulatedUsbCamera::releaseHeldRequestAndHoldNext(std::uint8_t request, std::vector<std::uint8_t> carrying)
{
    {
        std::lock_guard<std::mutex> lock(firmware->mutex);
        firmware->heldRequest = request;
        firmware->heldRequestData = std::move(carrying);
        firmware->heldCommand = -1;
        firmware->holding = false;
    }
    firmware->holdReleased.notify_all();
}

void SimulatedUsbCamera::holdNextFrame()
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->frameHoldAsked = true;
}

bool SimulatedUsbCamera::holdsFrame() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->holdingFrame;
}

namespace {

// Arming the next hold together with the release leaves no gap for a frame to start unheld. The
// condition variable is shared with the request holds; each waiter tests its own flag, so waking
// them all is harmless.
void releaseFrame(UsbFirmware& firmware, bool holdNext)
{
    {
        std::lock_guard<std::mutex> lock(firmware.mutex);
        firmware.frameHoldAsked = holdNext;
        firmware.holdingFrame = false;
    }
    firmware.holdReleased.notify_all();
}

}  // namespace

void SimulatedUsbCamera::releaseHeldFrame()
{
    releaseFrame(*firmware, false);
}

void SimulatedUsbCamera::releaseHeldFrameAndHoldNext()
{
    releaseFrame(*firmware, true);
}

bool SimulatedUsbCamera::readsOutFrame() const
{
    return firmware->readsOutFrame();
}

std::vector<std::unique_ptr<SimulatedUsbCamera>> plugUsbCamerasFromSetting(const std::string& setting)
{
    std::vector<std::unique_ptr<SimulatedUsbCamera>> cameras;
    std::istringstream entries(setting);
    std::string entry;
    // An entry is a hex type, a colon and indexes: 40110:0,2 asks for two cameras of type 0x40110.
    // Empty entries, as after a doubled semicolon, are passed over without a log line.
    while (std::getline(entries, entry, ';')) {
        if (entry.empty()) continue;
        const std::size_t colon = entry.find(':');
        unsigned type = 0;
        if (colon == std::string::npos || std::sscanf(entry.substr(0, colon).c_str(), "%x", &type) != 1) {
            platform::writeLog("Cooled cameras: skipped the malformed entry \"" + entry + "\"");
            continue;
        }
        std::istringstream indexes(entry.substr(colon + 1));
        std::string index;
        while (std::getline(indexes, index, ',')) {
            // An index is a single digit from 0 to 7. Anything else, such as 8, 12 or a digit
            // after a space, becomes -1 and is skipped with a log line, while the rest of the
            // entry still counts.
            const int number = index.size() == 1 && index[0] >= '0' && index[0] <= '7' ? index[0] - '0' : -1;
            auto camera = std::make_unique<SimulatedUsbCamera>(type, number);
            if (number < 0 || !camera->isKnown()) {
                platform::writeLog("Cooled cameras: skipped \"" + entry + "\": no such camera or index");
                continue;
            }
            camera->plug();
            // A camera unplugs itself when destroyed, so the caller must keep the returned list
            // for as long as the cameras are to stay on the bus.
            cameras.push_back(std::move(camera));
        }
    }
    return cameras;
}

}  // namespace outside::cooled

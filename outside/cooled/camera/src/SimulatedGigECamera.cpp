/*
 * Passes the public calls of a simulated GigE camera on to the GigEFirmware it owns. Settings and
 * faults are written into the firmware's fields, and queries copy its state out, under the
 * firmware's mutex; typeString, start and stop go through without taking it here. Firmware methods
 * called under that lock must not lock the mutex again, as std::mutex is not recursive. The
 * firmware exists only for a type in the table below, so isKnown has to be true before calling a
 * method that reaches it.
 */
#include <outside/cooled/SimulatedGigECamera.h>

#include <utility>

#include "GigEFirmware.h"

namespace outside::cooled {

namespace {

struct TypeName {
    std::uint32_t type;
    const char* name;
};

// The types that can be simulated, each with the string its firmware is built with. A type needs
// an entry here to get a firmware at all.
constexpr TypeName kTypeStrings[] = {
    {0x60100, "Tolv-1"},  {0x60500, "Tolv-2"},      {0x60800, "Mirra-S1"}, {0x70000, "Mirra-A1"},
    {0x80201, "Gira-E1"}, {0x80500, "Gira-Series"}, {0x80600, "Gira-E2"},  {0x81400, "Gira-E3"},
};

}  // namespace

SimulatedGigECamera::SimulatedGigECamera(std::uint32_t type) : cameraType(type)
{
    // Without a match the pointer stays null, which isKnown reports.
    for (const TypeName& entry : kTypeStrings)
        if (entry.type == type) firmware = std::make_unique<GigEFirmware>(type, entry.name);
}

// Defaulted here, where GigEFirmware is a complete type, which a unique_ptr needs to delete it.
SimulatedGigECamera::~SimulatedGigECamera() = default;

bool SimulatedGigECamera::isKnown() const { return firmware != nullptr; }
std::string SimulatedGigECamera::typeString() const { return firmware->typeString; }
void SimulatedGigECamera::start(int packetSocket) { firmware->start(packetSocket); }
void SimulatedGigECamera::stop() { firmware->stop(); }

// The copy is made under the lock, so a caller can walk it while the firmware goes on receiving.
std::vector<std::vector<std::uint8_t>> SimulatedGigECamera::requests() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->requests;
}

std::vector<std::uint16_t> SimulatedGigECamera::etherTypes() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->etherTypes;
}

// Both lists are emptied under one lock, so a request cannot be recorded between the two.
void SimulatedGigECamera::clearReceived()
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->requests.clear();
    firmware->etherTypes.clear();
}

std::uint32_t SimulatedGigECamera::registerValue(std::uint16_t reg) const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    auto it = firmware->registers.find(reg);
    // A register without an entry reads as 0, so the result does not tell it from one that holds
    // 0.
    return it == firmware->registers.end() ? 0 : it->second;
}

void SimulatedGigECamera::setScene(const Scene& scene)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->scene = scene;
}

void SimulatedGigECamera::setMosaic(int pattern)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->mosaic = pattern;
}

void SimulatedGigECamera::setSpeedUp(double factor)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    // Zero, negative and NaN factors fail the test and become 1, so the stored factor is above 0.
    firmware->speedUp = factor > 0 ? factor : 1.0;
}

void SimulatedGigECamera::setFramePause(std::optional<std::chrono::microseconds> pause)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->framePause = pause;
}

void SimulatedGigECamera::setStreamRate(std::uint32_t megabitsPerSecond)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->streamRate = megabitsPerSecond;
}

void SimulatedGigECamera::setFirstPacketNumber(std::uint32_t number)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->firstPacketNumber = number;
}

// The new list replaces the earlier one and is not added to it; an empty list ends the losses
// asked for here.
void SimulatedGigECamera::losePackets(const std::vector<std::uint32_t>& indexes)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->lostPackets = indexes;
}

// Kept in a list of its own, so setting it leaves the list of losePackets as it was.
void SimulatedGigECamera::losePacketsAfterEachReset(const std::vector<std::uint32_t>& indexes)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->lostAfterReset = indexes;
}

std::uint32_t SimulatedGigECamera::packetsWithheld() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->packetsWithheld;
}

// Taking the pauses and emptying the list is one locked step, so no pause is handed out twice or
// dropped between a read and a clear.
std::vector<SimulatedGigECamera::StreamerPause> SimulatedGigECamera::takeSingleFramePauses()
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return std::exchange(firmware->singleFramePauses, {});
}

std::uint32_t SimulatedGigECamera::nextPacketNumber() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->nextPacketNumber();
}

void SimulatedGigECamera::duplicatePackets(const std::vector<std::uint32_t>& indexes)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->duplicatedPackets = indexes;
}

void SimulatedGigECamera::loseNextFrame()
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->frameLost = true;
}

// Sets the count afresh: calling with 3 and then with 2 leaves 2, not 5.
void SimulatedGigECamera::loseArms(int count)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->armsToLose = count;
}

int SimulatedGigECamera::armsLost() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->armsLost;
}

void SimulatedGigECamera::keepSendingPastStop(std::chrono::milliseconds time)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->sendingPastStop = time;
}

void SimulatedGigECamera::renumberAtNextFrame()
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->renumberPending = true;
}

void SimulatedGigECamera::delayReplies(std::uint32_t milliseconds)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->replyDelayMs = milliseconds;
}

void SimulatedGigECamera::restart(std::chrono::milliseconds off)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->restart(off);
}

// Code and off time are stored together as one value, so the firmware cannot see a new code with
// an old time. A second call replaces what the first one stored.
void SimulatedGigECamera::restartOnRequest(std::uint8_t code, std::chrono::milliseconds off)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    firmware->restartOnRequest = GigEFirmware::RestartOnRequest{code, off};
}

bool SimulatedGigECamera::isOn() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->isOn();
}

std::optional<SimulatedGigECamera::FirstAnswer> SimulatedGigECamera::firstAnswerSinceRestart() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->firstAnswer;
}

std::optional<std::chrono::steady_clock::time_point> SimulatedGigECamera::firstFrameSinceRestart() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->firstFrameSent;
}

// Writes straight into the memory. The at() call throws std::out_of_range at the first address
// past the end, when the bytes before it are already stored.
void SimulatedGigECamera::writeEeprom(std::uint16_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    for (std::size_t i = 0; i < bytes.size(); ++i) firmware->eeprom.at(address + i) = bytes[i];
}

StreamGeometry SimulatedGigECamera::geometry() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->geometry(false);
}

// Geometry and image are worked out under the same lock, so a host command cannot change the
// settings between them.
std::vector<std::uint16_t> SimulatedGigECamera::idealImage() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->idealImage(firmware->geometry(false));
}

double SimulatedGigECamera::exposureMs() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->exposure();
}

int SimulatedGigECamera::gain() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->sensorGain();
}

std::uint32_t SimulatedGigECamera::framesSent() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->framesSent;
}

std::uint32_t SimulatedGigECamera::resendsAnswered() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->resendsAnswered;
}

std::vector<std::chrono::steady_clock::time_point> SimulatedGigECamera::resendRequestTimes() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->resendRequestTimes;
}

// Reading the temperature advances the thermal model to the present, so even this query changes
// state and needs the lock.
double SimulatedGigECamera::sensorTemperature() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->thermal.temperature();
}

std::uint8_t SimulatedGigECamera::coolerDrive() const
{
    std::lock_guard<std::mutex> lock(firmware->mutex);
    return firmware->thermal.drive();
}

}  // namespace outside::cooled

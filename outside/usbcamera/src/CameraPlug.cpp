/*
 * Holds one simulated camera for a test and forwards its controls to the shared firmware. Plugging
 * registers the firmware under the device name; unplugging, also done on destruction, takes it out
 * of the registry and disconnects it. Faults tied to a frame go through the firmware's fault list,
 * while read and transfer faults act directly on the stream endpoint.
 */
#include <outside/usbcamera/CameraPlug.h>

#include <platform/usb/BulkInEndpoint.h>
#include <platform/usb/DeviceRegistry.h>

namespace outside::usbcamera {

CameraPlug::CameraPlug(std::shared_ptr<CameraFirmware> firmware, std::string deviceName)
    : firmware(std::move(firmware)), name(std::move(deviceName))
{
}

CameraPlug::~CameraPlug()
{
    unplug();
}

void CameraPlug::plug()
{
    platform::usb::DeviceRegistry::instance().plug(name, firmware);
    plugged = true;
}

void CameraPlug::unplug()
{
    // Makes a second call harmless, such as the destructor's after an explicit unplug.
    if (!plugged) return;
    platform::usb::DeviceRegistry::instance().unplug(std::static_pointer_cast<platform::usb::SimulatedDevice>(firmware));
    firmware->disconnect();
    plugged = false;
}

bool CameraPlug::isPlugged() const
{
    // A scripted cable pull does not clear `plugged`, so the firmware's own connection state has
    // to be asked too.
    return plugged && firmware->isConnected();
}

void CameraPlug::setSpeedUp(double factor) { firmware->setSpeedUp(factor); }
void CameraPlug::setWaitsForHost(bool waits) { firmware->setWaitsForHost(waits); }
bool CameraPlug::isStreaming() const { return firmware->isStreaming(); }
std::uint32_t CameraPlug::framesProduced() const { return firmware->framesProduced(); }
std::uint64_t CameraPlug::droppedBytes() const { return firmware->droppedBytes(); }

std::uint32_t CameraPlug::injectShortTransfer(std::size_t offset)
{
    return firmware->scriptFrameFault({FrameFault::Kind::ShortTransfer, offset});
}

std::uint32_t CameraPlug::injectLostData(std::size_t offset, std::size_t length)
{
    return firmware->scriptFrameFault({FrameFault::Kind::LostData, offset, length});
}

std::uint32_t CameraPlug::injectSilence(std::chrono::milliseconds duration)
{
    // Offset and length stay 0 because silence comes before the frame's data; the fourth value is
    // the duration in milliseconds.
    return firmware->scriptFrameFault({FrameFault::Kind::Silence, 0, 0, static_cast<std::uint32_t>(duration.count())});
}

std::uint32_t CameraPlug::injectUnplug(std::size_t offset)
{
    return firmware->scriptFrameFault({FrameFault::Kind::Unplug, offset});
}

void CameraPlug::injectReadError()
{
    // A camera without a stream endpoint has no reads to fail, so the call does nothing.
    if (firmware->stream()) firmware->stream()->failNextRead();
}

void CameraPlug::rejectNextTransfer()
{
    if (firmware->stream()) firmware->stream()->rejectReads(1);
}

std::size_t CameraPlug::pendingReads() const
{
    return firmware->stream() ? firmware->stream()->pendingReads() : 0;
}

void CameraPlug::failRequests(int count) { firmware->failControlTransfers(count); }

}  // namespace outside::usbcamera

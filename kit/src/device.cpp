/*
 * Presents a camera as one object and passes its operations to an attached handler. With no
 * handler, calls that return a result give false or zero, and the other camera calls do nothing.
 * The type, id and named properties are kept here and work either way. A handler has to be
 * attached before camera settings can reach it, because attaching one does not replay earlier
 * calls.
 */
#include <zel/device.h>

#include "device_handler_p.h"
#include "property_store_p.h"

namespace zel {

// Holds the state behind Device's d pointer, so fields can be added here without changing the
// public class. The id stays -1 until setId is called.
class DevicePrivate {
public:
    int id = -1;
    eDeviveType type = DeviceTypeNone;
    AbstractDeviceHandler* handler = nullptr;  // owned by the System
    PropertyStore properties;
};

Device::Device() : Device(DeviceTypeNone) {}

Device::Device(eDeviveType type) : d(std::make_unique<DevicePrivate>())
{
    d->type = type;
}

// Defaulted here, where DevicePrivate is complete, because deleting it needs the full type. The
// handler is neither stopped nor deleted.
Device::~Device() = default;

DevicePrivate* Device::yr_d()
{
    return d.get();
}

// The const applies to the pointer held inside, not to the handler it points at, so const methods
// such as isOpen can still call the handler.
const DevicePrivate* Device::yr_d() const
{
    return d.get();
}

eDeviveType Device::type() const
{
    return yr_d()->type;
}

int Device::id() const
{
    return yr_d()->id;
}

void Device::setId(int id)
{
    yr_d()->id = id;
}

void Device::setType(eDeviveType type)
{
    yr_d()->type = type;
}

void Device::attachHandler(AbstractDeviceHandler* handler)
{
    // Only the pointer is replaced. A handler attached before is not stopped, so detach it first
    // if it still has to be shut down through this device.
    yr_d()->handler = handler;
}

// Returns the handler that was attached, or null, and leaves the device as if none had ever been.
// Any stopping is up to the caller.
AbstractDeviceHandler* Device::detachHandler()
{
    AbstractDeviceHandler* handler = yr_d()->handler;
    yr_d()->handler = nullptr;
    return handler;
}

namespace {

// Every camera operation goes to the handler; a Device without one reports failure.
template <typename Result, typename Call>
Result forward(AbstractDeviceHandler* handler, Result failure, Call call)
{
    // Result is deduced from the failure value, so the literal's type matters. With 0 instead of
    // 0.0 in frameRate, Result would be int and a rate of 29.97 would come back as 29.
    return handler ? call(*handler) : failure;
}

} // namespace

bool Device::open(const Resolution& resolution)
{
    // Capturing by reference is fine here, as forward runs the call before it returns and does not
    // keep it.
    return forward(yr_d()->handler, false, [&](AbstractDeviceHandler& handler) { return handler.open(resolution); });
}

bool Device::stop()
{
    return forward(yr_d()->handler, false, [&](AbstractDeviceHandler& handler) { return handler.stop(); });
}

bool Device::isOpen() const
{
    return forward(yr_d()->handler, false, [&](AbstractDeviceHandler& handler) { return handler.isOpen(); });
}

bool Device::play()
{
    return forward(yr_d()->handler, false, [&](AbstractDeviceHandler& handler) { return handler.play(); });
}

bool Device::pause()
{
    return forward(yr_d()->handler, false, [&](AbstractDeviceHandler& handler) { return handler.pause(); });
}

bool Device::isPlaying() const
{
    return forward(yr_d()->handler, false, [&](AbstractDeviceHandler& handler) { return handler.isPlaying(); });
}

unsigned int Device::getFrameData(unsigned char* dst, int size)
{
    // Without a handler this returns 0 and leaves dst as it was.
    return forward(yr_d()->handler, 0u, [&](AbstractDeviceHandler& handler) { return handler.getFrameData(dst, size); });
}

int Device::frameWidth() const
{
    return forward(yr_d()->handler, 0, [&](AbstractDeviceHandler& handler) { return handler.frameWidth(); });
}

int Device::frameHeight() const
{
    return forward(yr_d()->handler, 0, [&](AbstractDeviceHandler& handler) { return handler.frameHeight(); });
}

int Device::maxFrameWidth() const
{
    return forward(yr_d()->handler, 0, [&](AbstractDeviceHandler& handler) { return handler.maxFrameWidth(); });
}

int Device::maxframeHeight() const
{
    return forward(yr_d()->handler, 0, [&](AbstractDeviceHandler& handler) { return handler.maxframeHeight(); });
}

int Device::resolutionList(Resolution* list, int count) const
{
    return forward(yr_d()->handler, 0, [&](AbstractDeviceHandler& handler) { return handler.resolutionList(list, count); });
}

int Device::exposureTime() const
{
    return forward(yr_d()->handler, 0, [&](AbstractDeviceHandler& handler) { return handler.exposureTime(); });
}

int Device::gain() const
{
    return forward(yr_d()->handler, 0, [&](AbstractDeviceHandler& handler) { return handler.gain(); });
}

long Device::frames() const
{
    return forward(yr_d()->handler, 0L, [&](AbstractDeviceHandler& handler) { return handler.frames(); });
}

long Device::badFrames() const
{
    return forward(yr_d()->handler, 0L, [&](AbstractDeviceHandler& handler) { return handler.badFrames(); });
}

double Device::transferRate() const
{
    return forward(yr_d()->handler, 0.0, [&](AbstractDeviceHandler& handler) { return handler.transferRate(); });
}

double Device::frameRate() const
{
    return forward(yr_d()->handler, 0.0, [&](AbstractDeviceHandler& handler) { return handler.frameRate(); });
}

int Device::PPX() const
{
    return forward(yr_d()->handler, 0, [&](AbstractDeviceHandler& handler) { return handler.PPX(); });
}

int Device::sensorList(unsigned short* list, int count)
{
    return forward(yr_d()->handler, 0, [&](AbstractDeviceHandler& handler) { return handler.sensorList(list, count); });
}

bool Device::readSensor(unsigned short address, unsigned short& value) const
{
    // Without a handler value is not written, so check the result before using it.
    return forward(yr_d()->handler, false, [&](AbstractDeviceHandler& handler) { return handler.readSensor(address, value); });
}

bool Device::writeSensor(unsigned short address, unsigned short value)
{
    return forward(yr_d()->handler, false, [&](AbstractDeviceHandler& handler) { return handler.writeSensor(address, value); });
}

void Device::exposureTimeRange(int& min, int& max) const
{
    // Without a handler min and max keep what the caller put in them, and nothing signals this, so
    // set them before the call.
    if (AbstractDeviceHandler* handler = yr_d()->handler)
        handler->exposureTimeRange(min, max);
}

void Device::setExposureTime(int time)
{
    // The requested time is recorded even when no handler is attached. The property therefore
    // holds the last request, while exposureTime() asks the handler.
    setProperty("ExposureTime", time);
    if (AbstractDeviceHandler* handler = yr_d()->handler)
        handler->setExposureTime(time);
}

void Device::gainRange(int& min, int& max) const
{
    if (AbstractDeviceHandler* handler = yr_d()->handler)
        handler->gainRange(min, max);
}

void Device::setGain(int gain)
{
    // Unlike the exposure time, the gain is not recorded as a property, so a value set before a
    // handler is attached is lost.
    if (AbstractDeviceHandler* handler = yr_d()->handler)
        handler->setGain(gain);
}

void Device::setFrameSpeed(eFrameSpeed speed)
{
    if (AbstractDeviceHandler* handler = yr_d()->handler)
        handler->setFrameSpeed(speed);
}

void Device::setPPX(int packets)
{
    if (AbstractDeviceHandler* handler = yr_d()->handler)
        handler->setPPX(packets);
}

void Device::setFrameCallback(FrameCallback callback, void* user)
{
    // The callback and user pointer are not kept here, so they must be set again after another
    // handler is attached.
    if (AbstractDeviceHandler* handler = yr_d()->handler)
        handler->setFrameCallback(callback, user);
}

void Device::setProperty(const char* key, int value)
{
    yr_d()->properties.set(key, value);
}

void Device::setProperty(const char* key, double value)
{
    yr_d()->properties.set(key, value);
}

void Device::setProperty(const char* key, const char* value)
{
    // A std::string cannot be built from a null pointer, so null is ignored and an earlier value
    // under the key stays.
    if (value)
        yr_d()->properties.set(key, std::string(value));
}

int Device::propertyInt(const char* key) const
{
    return yr_d()->properties.get(key, 0);
}

double Device::propertyDouble(const char* key) const
{
    return yr_d()->properties.get(key, 0.0);
}

void Device::propertyString(const char* key, char* buffer, int size) const
{
    // The text goes into the caller's buffer, so there is nothing to free afterwards.
    yr_d()->properties.copyText(key, buffer, size);
}

} // namespace zel

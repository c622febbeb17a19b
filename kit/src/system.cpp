/*
 * Finds supported cameras on the USB bus and keeps each one registered under its scan index, which
 * is also its Device's id. scanDevice() probes with one shared connection and gives every newly
 * found camera a connection, handler and Device of its own. Entries live until destoryDevice() or
 * the destructor, and both tear them down through SystemPrivate::destroy(). A handler receives the
 * observer when its camera is registered, so setObserver() has to come before the scan that finds
 * the camera.
 */
#include <zel/system.h>

#include "quessa_handler_p.h"

#include <platform/usb/CyUsb.h>
#include <zel/quessa_protocol.h>

#include <cstring>
#include <map>

namespace zel {

using platform::usb::CCyUSBDevice;

namespace {

constexpr const char* kProductName = "Ovik Development Kit(ZEL)";
constexpr const char* kVersion = "V2013.0";

bool isQuessa(const CCyUSBDevice& connection)
{
    // Vendor and product numbers are not enough: the product string has to match as well.
    return connection.VendorID() == quessa::kVendorId && connection.ProductID() == quessa::kProductId &&
           connection.Product() == quessa::kProductName;
}

bool accepts(eDeviveType filter, eDeviveType type)
{
    return filter == DeviceTypeAll || filter == type;
}

void copyField(char (&field)[256], const char* text)
{
    // At most 255 characters are copied over a cleared field, so the last byte stays zero and a
    // longer text is cut.
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
}

} // namespace

// A registered camera: its Device, its handler and a driver connection of its own, kept
// open on the camera, so that a later scan opening other devices never replaces the
// endpoints the handler uses.
struct RegisteredCamera {
    // Owned through a plain pointer: only SystemPrivate::destroy() deletes it, so dropping an
    // entry without that call would leak it.
    Device* device = nullptr;
    std::unique_ptr<AbstractDeviceHandler> handler;
    std::unique_ptr<CCyUSBDevice> connection;
};

class SystemPrivate {
public:
    // Stops the camera's stream, then destroys handler, Device and connection in this order.
    static void destroy(RegisteredCamera& camera);

    std::map<int, RegisteredCamera> cameras;
    CCyUSBDevice scanner;  // opens each device in turn during a scan
    Observer* observer = nullptr;
};

void SystemPrivate::destroy(RegisteredCamera& camera)
{
    // The Device lets go of the handler first, because the handler is destroyed while the Device
    // still exists.
    camera.device->detachHandler();
    // Stopping still sends requests through the connection's endpoints, which is why the
    // connection is released last.
    camera.handler->stop();
    camera.handler.reset();
    delete camera.device;
    camera.device = nullptr;
    camera.connection.reset();
}

System::System() : d(std::make_unique<SystemPrivate>()) {}

System::~System()
{
    for (auto& [id, camera] : yr_d()->cameras)
        SystemPrivate::destroy(camera);
}

SystemPrivate* System::yr_d()
{
    return d.get();
}

const SystemPrivate* System::yr_d() const
{
    return d.get();
}

int System::scanDevice(eDeviveType type, int* const ids)
{
    SystemPrivate& s = *yr_d();
    const int present = s.scanner.DeviceCount();
    int written = 0;
    for (int index = 0; index < present; ++index) {
        if (!s.scanner.Open(static_cast<std::uint8_t>(index)) || !isQuessa(s.scanner) ||
            !accepts(type, DeviceTypeQuessa))
            continue;
        // A camera that is already registered keeps its handler and connection, so scanning again
        // does not disturb it; its id is still listed below.
        if (!s.cameras.count(index)) {
            RegisteredCamera camera;
            camera.connection = std::make_unique<CCyUSBDevice>();
            // Nothing has been registered and no Device created at this point, so a failed open
            // needs no clean-up.
            if (!camera.connection->Open(static_cast<std::uint8_t>(index)))
                continue;
            camera.handler = std::make_unique<QuessaDeviceHandler>();
            camera.handler->setObserver(s.observer);
            camera.handler->setControlEndpoint(camera.connection->ControlEndPt());
            camera.handler->setStreamEndpoint(camera.connection->EndPointOf(quessa::kStreamEndpoint));
            camera.device = new Device(DeviceTypeQuessa);
            camera.device->attachHandler(camera.handler.get());
            camera.device->setId(index);
            // The move hands over the pointers, not the objects, so the handler address given to
            // the Device stays valid.
            s.cameras.emplace(index, std::move(camera));
        }
        // ids may be null; otherwise it needs room for one entry per device on the bus, as no size
        // is passed.
        if (ids)
            ids[written++] = index;
    }
    return present;
}

Device* System::device(int id)
{
    // An unknown id gives null. The Device still belongs to the System, so callers must not delete
    // it or use it after destoryDevice().
    const auto it = yr_d()->cameras.find(id);
    return it == yr_d()->cameras.end() ? nullptr : it->second.device;
}

void System::destoryDevice(int id)
{
    const auto it = yr_d()->cameras.find(id);
    if (it == yr_d()->cameras.end())
        return;
    // Taken out of the map before the teardown, so device() no longer finds a camera that is being
    // destroyed.
    RegisteredCamera camera = std::move(it->second);
    yr_d()->cameras.erase(it);
    SystemPrivate::destroy(camera);
}

void System::setObserver(Observer* observer)
{
    yr_d()->observer = observer;
}

void System::productInfo(ProductInfo& info) const
{
    copyField(info.name, kProductName);
    copyField(info.version, kVersion);
    copyField(info.date, __DATE__);
}

} // namespace zel

#pragma once

#include <zel/device.h>
#include <zel/export.h>

#include <memory>

namespace zel {

class Observer;
class SystemPrivate;

// Finds the kit's cameras on the CyUSB driver and keeps a Device for each, by id (the
// camera's device index on the driver). Calls on one System and its Devices must come
// from one thread at a time.
class ZEL_EXPORT System {
public:
    System();
    // Stops and destroys every Device.
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Registers the cameras of `type` present on the driver and writes their ids to `ids`
    // (room for as many as the result). Returns the number of devices present on the
    // driver, of any product. A camera registered before keeps its Device.
    int scanDevice(eDeviveType type, int* const ids);
    // The Device registered under the id, or null.
    Device* device(int id);
    // Stops the camera's stream and destroys its Device; an unknown id does nothing.
    void destoryDevice(int id);
    // The observer receives the log lines of cameras found by later scans. The kit does
    // not own it: keep it alive while those Devices exist.
    void setObserver(Observer* observer);
    void productInfo(ProductInfo& info) const;

private:
    SystemPrivate* yr_d();
    const SystemPrivate* yr_d() const;

    std::unique_ptr<SystemPrivate> d;
};

} // namespace zel

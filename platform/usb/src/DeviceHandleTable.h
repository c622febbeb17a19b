#pragma once

#include <map>
#include <memory>
#include <mutex>

#include <platform/usb/SimulatedDevice.h>

namespace platform::usb {

// Open handles of a driver interface. Each open gets its own number, counting from the
// interface's first; the device stays referenced until the handle is closed.
template <typename Handle>
class DeviceHandleTable {
public:
    explicit DeviceHandleTable(Handle first) : nextHandle(first) {}

    Handle add(std::shared_ptr<SimulatedDevice> device)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const Handle handle = nextHandle++;
        devices.emplace(handle, std::move(device));
        return handle;
    }

    std::shared_ptr<SimulatedDevice> find(Handle handle) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = devices.find(handle);
        return it == devices.end() ? nullptr : it->second;
    }

    std::shared_ptr<SimulatedDevice> remove(Handle handle)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = devices.find(handle);
        if (it == devices.end()) return nullptr;
        auto device = std::move(it->second);
        devices.erase(it);
        return device;
    }

private:
    mutable std::mutex mutex;  // guards devices, nextHandle
    std::map<Handle, std::shared_ptr<SimulatedDevice>> devices;
    Handle nextHandle;
};

}  // namespace platform::usb

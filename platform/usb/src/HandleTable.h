#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include <platform/usb/SimulatedDevice.h>

namespace platform::usb {

// Open handles to simulated devices. Each open gets its own number, counted from the first
// number the owner gives, so the handles of different driver shapes never meet; the device
// stays referenced until its handle is removed.
class HandleTable {
public:
    explicit HandleTable(std::intptr_t firstHandle) : nextHandle(firstHandle) {}

    std::intptr_t add(std::shared_ptr<SimulatedDevice> device)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::intptr_t handle = nextHandle++;
        devices.emplace(handle, std::move(device));
        return handle;
    }

    std::shared_ptr<SimulatedDevice> find(std::intptr_t handle) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = devices.find(handle);
        return it == devices.end() ? nullptr : it->second;
    }

    std::shared_ptr<SimulatedDevice> remove(std::intptr_t handle)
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
    std::map<std::intptr_t, std::shared_ptr<SimulatedDevice>> devices;
    std::intptr_t nextHandle;
};

}  // namespace platform::usb

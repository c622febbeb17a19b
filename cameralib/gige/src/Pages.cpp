// The built-in pages. A Qt component beside the library shows them; the library loads it
// from its own folder when a show function is first called, so the library itself stays
// free of Qt and works without the component.

#include "Pages.h"

#include <mutex>
#include <string>
#include <vector>

#include <platform/ExportBarrier.h>
#include <platform/Log.h>
#include <platform/Module.h>

#include <yrgige/PagesInterface.h>
#include <yrgige/YRGigE_WP.h>

#include "Device.h"
#include "Requests.h"
#include "RowTime.h"

namespace yrgige {

namespace {

namespace pg = pages;

// Its address names the library's own file.
void libraryAnchor() {}

// Keeps the loaded module together with its entry points. The three pointers are set together once
// all of them are found, so a non-null showPage means the other two can be called as well.
class PagesComponent {
public:
    ~PagesComponent()
    {
        // The pages go before their code does; pages that outlive this keep it loaded.
        if (destroyAll != nullptr && destroyAll() == 0)
            module.release();
    }

    // Loads the component on first use; null, with the reason, when it cannot be loaded.
    pg::ShowFunction show(std::string& why)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A failed load leaves showPage null, so the next call tries again instead of remembering
        // the failure.
        if (showPage == nullptr && !load())
            why = module.errorText();
        return showPage;
    }

    // Loads nothing: null means the component was never loaded, so there is no page to destroy.
    // The caller uses the pointer after the lock is released, which holds because nothing here
    // unloads the module once load() has succeeded.
    pg::DestroyControlPageFunction destroyer()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return destroyPage;
    }

private:
    // Runs with the mutex already held by show(); taking it again here would deadlock.
    bool load()
    {
        // The anchor's address lies inside this library, so the folder found is the library's own
        // and not that of the program that loaded it. It is the one folder passed to the search.
        const std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&libraryAnchor));
        if (!module.loadFromFolders(pg::kComponentFile, {folder}))
            return false;
        const auto show = module.function<pg::ShowFunction>(pg::kShowSymbol);
        const auto destroy = module.function<pg::DestroyControlPageFunction>(pg::kDestroyControlPageSymbol);
        const auto all = module.function<pg::DestroyAllFunction>(pg::kDestroyAllSymbol);
        // A component that lacks one of the entry points is dropped as a whole, and the members
        // stay null, so no caller meets a half-filled set.
        if (show == nullptr || destroy == nullptr || all == nullptr) {
            module.unload();
            return false;
        }
        showPage = show;
        destroyPage = destroy;
        destroyAll = all;
        return true;
    }

    std::mutex mutex;  // guards module and the entry points
    platform::Module module;
    pg::ShowFunction showPage = nullptr;
    pg::DestroyControlPageFunction destroyPage = nullptr;
    pg::DestroyAllFunction destroyAll = nullptr;
};

// Built at the first call, with the thread-safe start of a local static. Its destructor runs at
// exit or when the library is unloaded, and takes the remaining pages down then.
PagesComponent& component()
{
    static PagesComponent instance;
    return instance;
}

// The sensor access form of the register page by camera type, and the largest address
// and value each form carries. The 16-bit address form marks a write with bit 15, so a
// read of an address with that bit set would write.
struct SensorForm {
    bool (*read)(Device&, uint16_t, uint16_t&);
    bool (*write)(Device&, uint16_t, uint16_t);
    // Callers compare the full 32-bit address with this before narrowing it for read or write.
    uint32_t maximumAddress;
};

// Fits the 8-bit form to the signature in SensorForm. The cast keeps the low byte, so 0x123 would
// reach register 0x23; the limit of 0xFF in sensorFormOf rules that out beforehand.
bool read8(Device& device, uint16_t reg, uint16_t& value)
{
    return readSensor8(device, static_cast<uint8_t>(reg), value);
}

bool write8(Device& device, uint16_t reg, uint16_t value)
{
    return writeSensor8(device, static_cast<uint8_t>(reg), value);
}

// The same address can pass for one type and fail for another: 0x8000 is refused for type 9,
// accepted for type 14 and refused for type 4, whose limit is 0xFF. Unlisted types get the 8-bit
// form.
SensorForm sensorFormOf(int cameraType)
{
    switch (cameraType) {
    case 9: case 10: case 13: return {&readSensorAddress16, &writeSensorAddress16, 0x7FFF};
    case 14: case 15: case 16: return {&readSensor16, &writeSensor16, 0xFFFF};
    default: return {&read8, &write8, 0xFF};
    }
}

constexpr uint32_t kMaximumCameraAddress = 0xFFFF;
// Applies to sensor registers of every form. Camera registers take the full 32-bit value and have
// no such check.
constexpr uint32_t kMaximumSensorValue = 0xFFFF;

// A non-zero `camera` selects the camera's own registers, zero the sensor's. `*value` is written
// only when the result is Done, so on a failure the caller's variable keeps what it held.
pg::RegisterAccess readRegister(int index, int camera, uint32_t address, uint32_t* value) noexcept
{
    return platform::guardedExport("register page read", pg::RegisterAccess::Failed, [&] {
        YRGIGE_DEVICE(index, pg::RegisterAccess::Failed);
        if (camera != 0) {
            // Checked before the cast to 16 bits: 0x10000 would otherwise wrap to register 0 and
            // return the value of the wrong register.
            if (address > kMaximumCameraAddress)
                return pg::RegisterAccess::BadAddress;
            std::vector<uint32_t> values;
            if (readRegisters(device, uint16_t(address), 1, kReplyTimeoutMs, values) != YR_SUCCESS)
                return pg::RegisterAccess::Failed;
            *value = values[0];
            return pg::RegisterAccess::Done;
        }
        const SensorForm form = sensorFormOf(device.cameraType);
        if (address > form.maximumAddress)
            return pg::RegisterAccess::BadAddress;
        uint16_t read = 0;
        if (!form.read(device, uint16_t(address), read))
            return pg::RegisterAccess::Failed;
        *value = read;
        return pg::RegisterAccess::Done;
    });
}

// Mirrors readRegister. The address is checked before the value, so when both are out of range the
// answer is BadAddress.
pg::RegisterAccess writeRegister(int index, int camera, uint32_t address, uint32_t value) noexcept
{
    return platform::guardedExport("register page write", pg::RegisterAccess::Failed, [&] {
        YRGIGE_DEVICE(index, pg::RegisterAccess::Failed);
        if (camera != 0) {
            if (address > kMaximumCameraAddress)
                return pg::RegisterAccess::BadAddress;
            return writeRegisters(device, uint16_t(address), {value}) ? pg::RegisterAccess::Done
                                                                       : pg::RegisterAccess::Failed;
        }
        const SensorForm form = sensorFormOf(device.cameraType);
        if (address > form.maximumAddress)
            return pg::RegisterAccess::BadAddress;
        if (value > kMaximumSensorValue)
            return pg::RegisterAccess::BadValue;
        return form.write(device, uint16_t(address), uint16_t(value)) ? pg::RegisterAccess::Done
                                                                      : pg::RegisterAccess::Failed;
    });
}

// Reads or sets a field of a device under its operations lock.
template <typename Result, typename Read>
Result deviceField(int index, Result failure, Read read) noexcept
{
    return platform::guardedExport("page state", failure, [&] {
        YRGIGE_DEVICE(index, failure);
        return read(device);
    });
}

// The table of functions handed to the component, made once. It is static because the component
// receives its address and pages may call through it long after showPage has returned.
const pg::LibraryAccess& libraryAccess()
{
    static const pg::LibraryAccess access = [] {
        pg::LibraryAccess made = pg::withExportedOperations();
        made.cameraType = [](int index) noexcept {
            return deviceField(index, 0, [](Device& device) { return device.cameraType; });
        };
        made.chipVersion = [](int index) noexcept {
            return deviceField(index, 0, [](Device& device) { return int(device.chipVersion); });
        };
        made.sensorSlot = [](int index, int slot) noexcept {
            // Checked before the cast to size_t, which would turn -1 into a huge index. An unknown
            // slot reads as 0, the same answer as for a missing device.
            if (slot < 0 || slot >= kSensorSlots)
                return 0;
            return deviceField(index, 0, [slot](Device& device) { return int(device.slots[size_t(slot)].value); });
        };
        // The chip version comes from the caller, not from the device, while the slots are the
        // device's own. A failure gives -1.0.
        made.rowMicroseconds = [](int index, int chipVersion) noexcept {
            return deviceField(index, -1.0, [chipVersion](Device& device) {
                return rowTimeMicroseconds(uint16_t(chipVersion), device.slots);
            });
        };
        made.trigger3 = [](int index) noexcept {
            return deviceField(index, 0, [](Device& device) { return device.trigger3 ? 1 : 0; });
        };
        made.language = [](int index) noexcept {
            return deviceField(index, 0, [](Device& device) { return device.language; });
        };
        made.setLanguage = [](int index, int language) noexcept {
            deviceField(index, 0, [language](Device& device) {
                device.language = language;
                // deviceField needs a result to return; this one is discarded.
                return 0;
            });
        };
        made.readRegister = &readRegister;
        made.writeRegister = &writeRegister;
        return made;
    }();
    return access;
}

YR_STATUS showPage(pg::Page page, int index)
{
    // The index is checked first, so a wrong one is answered without loading the component.
    if (deviceAt(index) == nullptr)
        return YR_ERR_PARAM;
    std::string why;
    const pg::ShowFunction show = component().show(why);
    if (show == nullptr) {
        platform::writeLog("GigE: the built-in pages cannot be shown: " + why);
        return YR_ERR_NOT_SUPPORTED;
    }
    // The component's mutex is already released here, so a page that leads back to
    // destroyControlPage while it opens does not block on it.
    return show(page, index, &libraryAccess());
}

}  // namespace

void destroyControlPage(int index)
{
    // When the component has not been loaded there is nothing to destroy, and closing a device
    // does not load it.
    if (const pg::DestroyControlPageFunction destroy = component().destroyer())
        destroy(index);
}

}  // namespace yrgige

using namespace yrgige;

YRGIGE_API YR_STATUS YR_ShowSnapshotPage(int index)
{
    return platform::guardedExport("YR_ShowSnapshotPage", YR_ERR_FAILED,
                                   [&] { return showPage(pages::Page::ControlSnapshot, index); });
}

YRGIGE_API YR_STATUS YR_ShowControlPage(int index)
{
    // Opens the same page as YR_ShowSnapshotPage: control and snapshot share one.
    return platform::guardedExport("YR_ShowControlPage", YR_ERR_FAILED,
                                   [&] { return showPage(pages::Page::ControlSnapshot, index); });
}

YRGIGE_API YR_STATUS YR_ShowRWPage(int index)
{
    return platform::guardedExport("YR_ShowRWPage", YR_ERR_FAILED,
                                   [&] { return showPage(pages::Page::ReadWrite, index); });
}

// qWinUsb: the cameras bound to the generic WinUSB driver, found by their device-interface
// classes and reached through synchronous WinUSB transfers.

#include <qWinUsb/qWinUsb.h>

#include <array>
#include <string>

#include <platform/ExportBarrier.h>
#include <platform/usb/KernelDriver.h>
#include <platform/usb/WinUsb.h>
#include <qCam/CooledProtocol.h>

namespace usb = platform::usb;

// Opens the WinUSB cameras into a fixed table and hands out pointers to its entries as handles.
// Enumeration first releases what was open, then walks the interface classes and keeps a device
// only once its WinUSB interface and an IN endpoint for raw data are found. The transfer functions
// check the handle against the table before they use the entry's interface. An entry is free while
// its file is the invalid handle, as in a default-constructed one. The functions in namespace
// qwinusb do the work, and the exported ones wrap them in guardedExport.
struct qWinUsbDevice {
    usb::DeviceHandle file = usb::kInvalidDeviceHandle;
    std::int16_t classIndex = 0;
    usb::WinUsbHandle interface = 0;
    std::uint8_t rawPipe = 0;
};

namespace {

constexpr std::size_t kMaxDevices = 16;
constexpr std::uint8_t kInterruptOut = qcam::protocol::kInterruptOutPipe;
constexpr std::uint8_t kInterruptIn = qcam::protocol::kInterruptInPipe;
// Setup-packet request types: 0x40 marks a vendor request to the device, and 0xC0 adds the
// direction bit 0x80 for data towards the host.
constexpr std::uint8_t kRequestTypeIn = 0xC0;
constexpr std::uint8_t kRequestTypeOut = 0x40;

// The entries never move, because the table is a static array; handles are plain pointers into it
// and rely on that.
std::array<qWinUsbDevice, kMaxDevices>& devices()
{
    static std::array<qWinUsbDevice, kMaxDevices> table;
    return table;
}

// The entry of a valid handle; null, with the thread's last error set, for any other.
qWinUsbDevice* validDevice(qWinUsbHandle handle)
{
    auto& table = devices();
    // The range is tested first, so that handle->file is not read through a null pointer or one
    // outside the table. The file test then turns away handles of entries that were released.
    const bool valid = handle >= table.data() && handle < table.data() + table.size() &&
                       handle->file != usb::kInvalidDeviceHandle;
    if (valid) return handle;
    usb::setLastError(usb::IoError::InvalidHandle);
    return nullptr;
}

// The first IN endpoint of interface 0 carries the raw data; 0 when there is none.
std::uint8_t findRawPipe(usb::WinUsbHandle interface)
{
    usb::WinUsbInterfaceDescriptor descriptor{};
    if (!usb::winUsbQueryInterfaceSettings(interface, 0, &descriptor)) return 0;
    for (std::uint8_t i = 0; i < descriptor.numEndpoints; ++i) {
        usb::WinUsbPipeInformation pipe{};
        // Bit 7 of an endpoint address marks the IN direction: 0x81 is taken, 0x02 is passed over.
        // An IN address is therefore never 0, which leaves 0 free to mean that none was found.
        if (usb::winUsbQueryPipe(interface, 0, i, &pipe) && (pipe.pipeId & 0x80) != 0) return pipe.pipeId;
    }
    return 0;
}

// Frees the WinUSB handle and closes the file of a device being opened, unless it is kept.
class OpeningDevice {
public:
    explicit OpeningDevice(usb::DeviceHandle file) : file(file) {}
    ~OpeningDevice()
    {
        // The WinUSB handle was made from the file, so it is freed before the file is closed.
        if (interface != 0) usb::winUsbFree(interface);
        if (file != usb::kInvalidDeviceHandle) usb::closeDevice(file);
    }
    // A copy would free the same two handles a second time.
    OpeningDevice(const OpeningDevice&) = delete;
    OpeningDevice& operator=(const OpeningDevice&) = delete;

    void keep(std::int16_t classIndex, std::uint8_t rawPipe, qWinUsbDevice& device)
    {
        // The values are positional and must follow the member order of qWinUsbDevice.
        device = {file, classIndex, interface, rawPipe};
        // Ownership has passed to the table entry; clearing both members leaves the destructor
        // nothing to release.
        file = usb::kInvalidDeviceHandle;
        interface = 0;
    }

    usb::DeviceHandle file;
    usb::WinUsbHandle interface = 0;
};

// Fills `device` only on success. On each failing return the destructor of `opening` releases what
// was acquired so far, and the entry stays free for the next path.
bool openDevice(const std::string& path, std::int16_t classIndex, qWinUsbDevice& device)
{
    OpeningDevice opening(usb::openDevice(path.c_str()));
    if (opening.file == usb::kInvalidDeviceHandle) return false;
    if (!usb::winUsbInitialize(opening.file, &opening.interface)) return false;
    // Without an IN endpoint the device cannot stream: it is not taken.
    const std::uint8_t rawPipe = findRawPipe(opening.interface);
    if (rawPipe == 0) return false;
    const std::uint8_t autoClearStall = 1;
    // With this policy WinUSB clears a stalled pipe itself, so one stall does not block later
    // transfers. The result is not checked: a device that refuses the policy is still taken.
    for (std::uint8_t pipe : {kInterruptOut, kInterruptIn, rawPipe})
        usb::winUsbSetPipePolicy(opening.interface, pipe, usb::kPipePolicyAutoClearStall, 1, &autoClearStall);
    opening.keep(classIndex, rawPipe, device);
    return true;
}

bool controlTransfer(qWinUsbHandle handle, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                     std::uint16_t index, std::uint8_t* buffer, std::uint32_t length)
{
    qWinUsbDevice* device = validDevice(handle);
    if (device == nullptr) return false;
    // The setup packet holds a 16-bit length. Without this test the cast would turn 0x10000 into 0
    // and ask for no data at all.
    if (length > 0xFFFF) {
        usb::setLastError(usb::IoError::InvalidParameter);
        return false;
    }
    const usb::SetupPacket setup{requestType, request, value, index, static_cast<std::uint16_t>(length)};
    std::uint32_t moved = 0;
    // Success is the transfer's own result; the number of bytes moved is not compared with the
    // length, unlike in rawDataRead.
    return usb::winUsbControlTransfer(device->interface, setup, buffer, &moved);
}

}  // namespace

namespace qwinusb {

void releaseCam()
{
    for (qWinUsbDevice& device : devices()) {
        if (device.file == usb::kInvalidDeviceHandle) continue;
        usb::winUsbFree(device.interface);
        usb::closeDevice(device.file);
        // Resetting the entry makes validDevice reject handles still held by the caller. Such a
        // handle becomes valid again if a later enumeration fills the same entry, possibly with
        // another camera, so old handles must be dropped after a release.
        device = qWinUsbDevice{};
    }
}

void enumCam(qWinUsbHandle* handles, int32_t* count)
{
    // The loop below fills entries from 0 up; without the release it would overwrite open ones and
    // lose their handles.
    qWinUsbReleaseCam();
    std::size_t found = 0;
    // Cameras are listed in the order of the class table, and this index is what getCamTypeIndex
    // later reports, so reordering the classes changes the reported numbers.
    for (std::int16_t index = 0; index < qcam::protocol::kWinUsbClassCount && found < kMaxDevices; ++index) {
        for (const std::string& path : usb::presentInterfacePaths(qcam::protocol::kWinUsbInterfaceClasses[index])) {
            // The outer condition is tested only between classes; this one keeps a class with many
            // devices from reaching past the last entry.
            if (found == kMaxDevices) break;
            qWinUsbDevice& device = devices()[found];
            // `found` does not advance on a failure, so the handles stay contiguous: if the second
            // of three paths fails, the third gets entry 1.
            if (!openDevice(path, index, device)) continue;
            if (handles != nullptr) handles[found] = &device;
            ++found;
        }
    }
    // Elements of `handles` from this count on are left as the caller had them.
    if (count != nullptr) *count = static_cast<int32_t>(found);
}

int32_t getCamTypeIndex(qWinUsbHandle handle)
{
    qWinUsbDevice* device = validDevice(handle);
    return device != nullptr ? device->classIndex : -1;
}

uint8_t vendorReqRead(qWinUsbHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                             uint32_t length)
{
    return controlTransfer(handle, kRequestTypeIn, request, value, index, buffer, length) ? 1 : 0;
}

uint8_t vendorReqWrite(qWinUsbHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                              uint32_t length)
{
    return controlTransfer(handle, kRequestTypeOut, request, value, index, buffer, length) ? 1 : 0;
}

uint8_t interruptRead(qWinUsbHandle handle, uint8_t* buffer, uint32_t length)
{
    qWinUsbDevice* device = validDevice(handle);
    std::uint32_t moved = 0;
    // The mask drops the high bits instead of refusing the length: 0x10008 asks for 8 bytes,
    // 0x10000 for none.
    return device != nullptr && usb::winUsbReadPipe(device->interface, kInterruptIn, buffer, length & 0xFFFF, &moved)
               ? 1
               : 0;
}

uint8_t interruptWrite(qWinUsbHandle handle, uint8_t* buffer, uint32_t length)
{
    qWinUsbDevice* device = validDevice(handle);
    std::uint32_t moved = 0;
    return device != nullptr && usb::winUsbWritePipe(device->interface, kInterruptOut, buffer, length & 0xFFFF, &moved)
               ? 1
               : 0;
}

uint8_t rawDataRead(qWinUsbHandle handle, uint8_t* buffer, uint32_t length)
{
    qWinUsbDevice* device = validDevice(handle);
    if (device == nullptr) return 0;
    std::uint32_t moved = 0;
    const bool ok = usb::winUsbReadPipe(device->interface, device->rawPipe, buffer, length, &moved);
    // A read that ended early succeeds for WinUSB but leaves `moved` below `length`; it is
    // reported as false, though part of the buffer may have been written.
    return ok && moved == length ? 1 : 0;
}

uint8_t abortRead(qWinUsbHandle handle)
{
    qWinUsbDevice* device = validDevice(handle);
    // Cancels what is pending on the raw pipe only, so a rawDataRead waiting in another thread
    // returns false; interrupt and control transfers are not touched.
    return device != nullptr && usb::winUsbAbortPipe(device->interface, device->rawPipe) ? 1 : 0;
}

}  // namespace qwinusb

void qWinUsbReleaseCam()
{
    platform::guardedExport("qWinUsbReleaseCam", 0, [&] {
        qwinusb::releaseCam();
        return 0;
    });
}

void qWinUsbEnumCam(qWinUsbHandle* handles, int32_t* count)
{
    const bool enumerated = platform::guardedExport("qWinUsbEnumCam", false, [&] {
        qwinusb::enumCam(handles, count);
        return true;
    });
    // An enumeration that failed part of the way keeps nothing open and finds no camera.
    if (enumerated) return;
    // Entries opened before the failure are closed here, so handles already written to the
    // caller's array are rejected from now on.
    qWinUsbReleaseCam();
    if (count != nullptr) *count = 0;
}

int32_t qWinUsbGetCamTypeIndex(qWinUsbHandle handle)
{
    // The fallback is -1 because 0 is the index of the first class.
    return platform::guardedExport("qWinUsbGetCamTypeIndex", int32_t(-1), [&] {
        return qwinusb::getCamTypeIndex(handle);
    });
}

uint8_t qWinUsbVendorReqRead(qWinUsbHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer, uint32_t length)
{
    return platform::guardedExport("qWinUsbVendorReqRead", uint8_t(0), [&] {
        return qwinusb::vendorReqRead(handle, request, value, index, buffer, length);
    });
}

uint8_t qWinUsbVendorReqWrite(qWinUsbHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer, uint32_t length)
{
    return platform::guardedExport("qWinUsbVendorReqWrite", uint8_t(0), [&] {
        return qwinusb::vendorReqWrite(handle, request, value, index, buffer, length);
    });
}

uint8_t qWinUsbInterruptRead(qWinUsbHandle handle, uint8_t* buffer, uint32_t length)
{
    return platform::guardedExport("qWinUsbInterruptRead", uint8_t(0), [&] {
        return qwinusb::interruptRead(handle, buffer, length);
    });
}

uint8_t qWinUsbInterruptWrite(qWinUsbHandle handle, uint8_t* buffer, uint32_t length)
{
    return platform::guardedExport("qWinUsbInterruptWrite", uint8_t(0), [&] {
        return qwinusb::interruptWrite(handle, buffer, length);
    });
}

uint8_t qWinUsbRawDataRead(qWinUsbHandle handle, uint8_t* buffer, uint32_t length)
{
    return platform::guardedExport("qWinUsbRawDataRead", uint8_t(0), [&] {
        return qwinusb::rawDataRead(handle, buffer, length);
    });
}

uint8_t qWinUsbAbortRead(qWinUsbHandle handle)
{
    return platform::guardedExport("qWinUsbAbortRead", uint8_t(0), [&] { return qwinusb::abortRead(handle); });
}

#pragma once

// The Win32 shapes through which a library reaches USB devices bound to the generic
// WinUSB driver: the present devices of a device-interface class (SetupDi), and the
// WinUsb_* calls on a device file opened with openDevice (KernelDriver.h). Every call is
// synchronous, as WinUSB without an OVERLAPPED: a pipe read waits until its data came or
// the pipe is aborted. Every transfer (control, pipe read or write) leaves its outcome for
// lastError() (KernelDriver.h), as WinUSB leaves it for GetLastError: None when it was made,
// DeviceNotConnected when the device is gone (also when it was gone before the call),
// OperationAborted when the pipe was aborted, GenFailure when the device failed it,
// InvalidHandle or InvalidParameter when the call was not valid. Behind them sits the
// simulated USB bus (DeviceRegistry.h).

#include <cstdint>
#include <string>
#include <vector>

#include <platform/Export.h>
#include <platform/usb/KernelDriver.h>
#include <platform/usb/SimulatedDevice.h>

namespace platform::usb {

// WINUSB_INTERFACE_HANDLE; 0 is none.
using WinUsbHandle = std::intptr_t;

enum class PipeType : std::uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct WinUsbPipeInformation {
    PipeType pipeType;
    std::uint8_t pipeId;  // endpoint address
    std::uint16_t maximumPacketSize;
};

struct WinUsbInterfaceDescriptor {
    std::uint8_t interfaceNumber;
    std::uint8_t alternateSetting;
    std::uint8_t numEndpoints;
};

// WinUsb_SetPipePolicy's AUTO_CLEAR_STALL; the only policy the simulated pipes know.
inline constexpr std::uint32_t kPipePolicyAutoClearStall = 2;

// SetupDiGetClassDevs(class, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE) with the path of each
// device's interface: the connected devices whose driver interface (DeviceIdentity) is
// that GUID text, compared without regard to case, in the order they were plugged in.
// The paths open with openDevice.
PLATFORM_EXPORT std::vector<std::string> presentInterfacePaths(const std::string& interfaceClass);

// WinUsb_Initialize on an open device file. False when the file is not open or its
// device is gone.
PLATFORM_EXPORT bool winUsbInitialize(DeviceHandle file, WinUsbHandle* handle);
// WinUsb_Free: aborts the handle's pending reads and releases it.
PLATFORM_EXPORT bool winUsbFree(WinUsbHandle handle);

PLATFORM_EXPORT bool winUsbQueryInterfaceSettings(WinUsbHandle handle, std::uint8_t alternate,
                                                  WinUsbInterfaceDescriptor* descriptor);
// The pipe at `pipeIndex` of interface 0 in the device's descriptor order.
PLATFORM_EXPORT bool winUsbQueryPipe(WinUsbHandle handle, std::uint8_t alternate, std::uint8_t pipeIndex,
                                     WinUsbPipeInformation* pipe);
PLATFORM_EXPORT bool winUsbSetPipePolicy(WinUsbHandle handle, std::uint8_t pipeId, std::uint32_t policyType,
                                         std::uint32_t valueLength, const void* value);

// A control transfer; setup.length bytes of data go out of or into `buffer`. False when
// the device stalls it or is gone.
PLATFORM_EXPORT bool winUsbControlTransfer(WinUsbHandle handle, const SetupPacket& setup, std::uint8_t* buffer,
                                           std::uint32_t* transferred);
// Reads from a bulk-in or interrupt-in pipe. A bulk read ends when `length` bytes came,
// the device ended its transfer early (true with fewer bytes), the pipe was aborted or
// the device is gone (false).
PLATFORM_EXPORT bool winUsbReadPipe(WinUsbHandle handle, std::uint8_t pipeId, std::uint8_t* buffer,
                                    std::uint32_t length, std::uint32_t* transferred);
// Writes one command to an interrupt-out pipe.
PLATFORM_EXPORT bool winUsbWritePipe(WinUsbHandle handle, std::uint8_t pipeId, const std::uint8_t* buffer,
                                     std::uint32_t length, std::uint32_t* transferred);
// Ends the handle's reads pending on that pipe (they give false).
PLATFORM_EXPORT bool winUsbAbortPipe(WinUsbHandle handle, std::uint8_t pipeId);

}  // namespace platform::usb

#pragma once

// The Win32 shapes through which a camera library talks to its USB kernel driver: open a
// device by name, synchronous device-control calls, overlapped reads, cancel, close.
// Behind them sits the simulated USB bus (DeviceRegistry.h).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <platform/Event.h>
#include <platform/Export.h>

namespace platform::usb {

class BulkRead;
class SimulatedDevice;

// Like a Win32 HANDLE from CreateFile; kInvalidDeviceHandle is INVALID_HANDLE_VALUE.
using DeviceHandle = std::intptr_t;
inline constexpr DeviceHandle kInvalidDeviceHandle = -1;

// Device names start with this prefix ("\\.\"), as in "\\.\quarvel-0".
inline constexpr const char* kDeviceNamePrefix = "\\\\.\\";

// The vendor-or-class request of the EZ-USB general-purpose driver interface.
inline constexpr std::uint32_t kIoctlVendorRequest = 0x222059;

// The 10-byte record sent with kIoctlVendorRequest. Multi-byte fields are little-endian.
struct VendorRequestRecord {
    std::uint8_t direction;         // 0 host to device, 1 device to host
    std::uint8_t requestType;       // 2 vendor
    std::uint8_t recipient;         // 0 device
    std::uint8_t reservedTypeBits;  // 0
    std::uint8_t request;
    std::uint8_t padding;
    std::uint16_t value;
    std::uint16_t index;
};
static_assert(sizeof(VendorRequestRecord) == 10, "the driver expects a 10-byte record");

// Win32 error codes that the calls below leave for lastError().
enum class IoError : std::uint32_t {
    None = 0,
    InvalidFunction = 1,         // unknown control code
    FileNotFound = 2,            // no such device
    InvalidHandle = 6,
    GenFailure = 31,             // the device failed the transfer
    InvalidParameter = 87,       // bad record, bad length, Overlapped already in use
    OperationAborted = 995,      // the read was cancelled
    IoIncomplete = 996,          // the read has not completed yet
    DeviceNotConnected = 1167,   // the device was unplugged
};

// The error of the last failed call on this thread (GetLastError).
PLATFORM_EXPORT IoError lastError();
// SetLastError: what lastError() gives on this thread until a call sets it again.
PLATFORM_EXPORT void setLastError(IoError error);

// One overlapped read: the OVERLAPPED record together with its manual-reset event. It
// holds at most one read at a time and may be reused once that read has completed.
// Destroying it with a read still pending cancels that read and waits for it, so the
// caller's buffer is never written after the Overlapped is gone.
class PLATFORM_EXPORT Overlapped {
public:
    Overlapped();
    ~Overlapped();
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;

    // Waits for the read to complete (WaitForSingleObject on the event); TimedOut while
    // it is pending after timeoutMs. Signalled at once when no read was ever issued.
    WaitResult wait(std::uint32_t timeoutMs = kInfinite);
    // Set when the read completes, whatever its outcome; reset when a read is issued.
    Event& event() { return *completed; }

private:
    friend bool readFile(DeviceHandle, void*, std::uint32_t, Overlapped&);
    friend bool getOverlappedResult(DeviceHandle, Overlapped&, std::uint32_t*, bool);
    std::shared_ptr<Event> completed;
    std::shared_ptr<BulkRead> read;                // the last read issued
    std::weak_ptr<SimulatedDevice> readDevice;     // where it was queued
    std::uint8_t readEndpoint = 0;
};

// CreateFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
// OPEN_EXISTING, FILE_FLAG_OVERLAPPED): opens the device named "\\.\<word>-<n>" (the
// word compared without regard to case). An open device may be opened again; each open
// gives its own handle. kInvalidDeviceHandle when no such device is plugged in.
PLATFORM_EXPORT DeviceHandle openDevice(const char* name);

// CloseHandle: cancels the handle's pending reads (each completes as cancelled) and
// releases the handle. False for a handle that is not open.
PLATFORM_EXPORT bool closeDevice(DeviceHandle handle);

// DeviceIoControl without OVERLAPPED. With kIoctlVendorRequest the input is a
// VendorRequestRecord (further input bytes are the data of a host-to-device request);
// the device's reply goes to `output` (at most outputSize bytes) and its length to
// *bytesReturned. False when the code or record is not valid, the handle is not open,
// the device is gone or the device refuses the request. Safe to call from several
// threads while reads are pending on the same handle.
PLATFORM_EXPORT bool deviceIoControl(DeviceHandle handle, std::uint32_t code, const void* input,
                                     std::uint32_t inputSize, void* output, std::uint32_t outputSize,
                                     std::uint32_t* bytesReturned);

// ReadFile with an OVERLAPPED: queues a read of up to `length` bytes into `buffer`, which
// must stay valid until the read completes. True when the read was queued (it may have
// completed already); false when it was refused (lastError() tells why). Reads of a
// device complete strictly in the order they were issued; a read ends when `length`
// bytes arrived or the device ended its transfer early (a short or zero-length packet).
PLATFORM_EXPORT bool readFile(DeviceHandle handle, void* buffer, std::uint32_t length, Overlapped& overlapped);

// GetOverlappedResult: true with *bytesTransferred when the read succeeded. False with
// lastError() IoIncomplete (still pending and wait is false), OperationAborted
// (cancelled), GenFailure (the transfer failed) or DeviceNotConnected (unplugged);
// *bytesTransferred then holds the bytes that did arrive.
PLATFORM_EXPORT bool getOverlappedResult(DeviceHandle handle, Overlapped& overlapped,
                                         std::uint32_t* bytesTransferred, bool wait);

// While it lives, keeps every vendor request handed to deviceIoControl as the caller's
// bytes: the 10-byte record and the data after it. For tests that state the bytes on the
// wire. One at a time.
class PLATFORM_EXPORT VendorRequestTrace {
public:
    VendorRequestTrace();
    ~VendorRequestTrace();
    VendorRequestTrace(const VendorRequestTrace&) = delete;
    VendorRequestTrace& operator=(const VendorRequestTrace&) = delete;

    std::vector<std::vector<std::uint8_t>> requests() const;
    void clear();
    void add(const std::uint8_t* bytes, std::size_t length);

private:
    mutable std::mutex mutex;  // guards recorded
    std::vector<std::vector<std::uint8_t>> recorded;
};

// The simulated device behind an open handle, for the other driver shapes that start
// from a device file (WinUsb.h); null when the handle is not open.
PLATFORM_EXPORT std::shared_ptr<SimulatedDevice> deviceOfHandle(DeviceHandle handle);

// CancelIo: every read of the handle that is still pending completes at once as
// cancelled (its event is set). False for a handle that is not open.
PLATFORM_EXPORT bool cancelIo(DeviceHandle handle);

}  // namespace platform::usb

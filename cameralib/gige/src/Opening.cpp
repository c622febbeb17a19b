// Listing adapters, opening a device, identifying its camera, preparing and releasing capture.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <platform/Clock.h>
#include <platform/Log.h>

#include <yrgige/Protocol.h>
#include <yrgige/YRGigE_WP.h>

#include "CameraTypes.h"
#include "Capture.h"
#include "CaptureThread.h"
#include "Device.h"
#include "ExportCall.h"
#include "Pages.h"
#include "Requests.h"

namespace yrgige {

namespace p = protocol;

namespace {

constexpr size_t kModelChars = 49;
constexpr uint32_t kModelSettleMs = 50;

// The adapter lists handed out; the library keeps them for the life of the process (a client
// may hold one), and hands the last one out again while the adapters stay the same.
struct AdapterLists {
    std::mutex mutex;  // guards everything below
    std::vector<std::unique_ptr<YR_DeviceInfo[]>> lists;
    std::vector<std::unique_ptr<char[]>> texts;
    std::vector<std::unique_ptr<uint8_t[]>> addresses;
    std::vector<AdapterInfo> lastAdapters;  // what the last list describes
    YR_DeviceInfo* lastList = nullptr;
    bool listed = false;
    int count = 0;
};

// Order counts too: the same two adapters swapped give a new list, as an adapter's position is the
// index clients open it by.
bool sameAdapters(const std::vector<AdapterInfo>& a, const std::vector<AdapterInfo>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AdapterInfo& x, const AdapterInfo& y) {
        return x.name == y.name && x.description == y.description && x.mac == y.mac;
    });
}

AdapterLists& adapterLists()
{
    static AdapterLists lists;
    return lists;
}

// The copy includes the closing zero. Growth of the vector moves only the owning pointers, so
// addresses handed out earlier stay valid.
char* keepText(AdapterLists& lists, const std::string& text)
{
    lists.texts.push_back(std::make_unique<char[]>(text.size() + 1));
    std::memcpy(lists.texts.back().get(), text.c_str(), text.size() + 1);
    return lists.texts.back().get();
}

std::string withoutSourcePrefix(const std::string& captureName)
{
    static const std::string prefix = "rpcap://";
    return captureName.compare(0, prefix.size(), prefix) == 0 ? captureName.substr(prefix.size()) : captureName;
}

// A new list of the adapters, kept with the others.
YR_DeviceInfo* keepList(AdapterLists& lists, const std::vector<AdapterInfo>& adapters)
{
    if (adapters.empty())
        return nullptr;
    lists.lists.push_back(std::make_unique<YR_DeviceInfo[]>(adapters.size()));
    YR_DeviceInfo* nodes = lists.lists.back().get();
    for (size_t i = 0; i < adapters.size(); ++i) {
        nodes[i].name = keepText(lists, withoutSourcePrefix(adapters[i].name));
        nodes[i].description = keepText(lists, adapters[i].description);
        lists.addresses.push_back(std::make_unique<uint8_t[]>(6));
        std::memcpy(lists.addresses.back().get(), adapters[i].mac.data(), 6);
        nodes[i].mac = lists.addresses.back().get();
        // The nodes lie in one array but are chained as a linked list: of three, node 0 points to
        // 1, 1 to 2, and 2 to null.
        nodes[i].next = i + 1 < adapters.size() ? &nodes[i + 1] : nullptr;
    }
    return nodes;
}

// Takes the mutex of the adapter lists itself, so a caller must not hold it already. When listing
// fails, the stored count keeps its earlier value.
bool listAdapters(std::vector<AdapterInfo>& adapters)
{
    const bool listed = currentNetwork()->listAdapters(adapters);
    if (listed) {
        std::lock_guard<std::mutex> lock(adapterLists().mutex);
        adapterLists().count = static_cast<int>(adapters.size());
    }
    return listed;
}

// The firmware version test: payloads of 7168 bytes from version 0x02010C00 on.
bool takesLargePayload(uint32_t firmware)
{
    // The shift drops the top byte of the register and lines the rest up with the constant:
    // 0x0002010C becomes 0x02010C00.
    return static_cast<int32_t>(firmware << 8) >= p::kLargePayloadFirmware;
}

// Reads the register first so that bits already set survive. Success means that the read was
// answered; the result of the write does not enter into it.
YR_STATUS setControlBits(Device& device, uint16_t setBits)
{
    std::vector<uint32_t> control;
    if (readRegisters(device, p::kRegControl, 1, kReplyTimeoutMs, control) != YR_SUCCESS)
        return YR_ERR_NO_ANSWER;
    writeRegisters(device, p::kRegControl, {control[0] | setBits});
    return YR_SUCCESS;
}

// No answer also marks the device as not open, so YR_DevCapInit refuses it until YR_OpenDevice
// succeeds again. A version of 0 reports the same status but leaves the device open.
YR_STATUS readChipVersion(Device& device)
{
    uint16_t version = 0;
    const bool answered = device.model == "KQ237DK" ? readSensor16(device, 0, version) : readSensor8(device, 0, version);
    if (!answered) {
        device.opened = false;
        return YR_ERR_NO_ANSWER;
    }
    if (version == 0)
        return YR_ERR_NO_ANSWER;
    device.chipVersion = version;
    return YR_SUCCESS;
}

// The channel count, the parameter file and the pause that follow it, by camera type.
YR_STATUS prepareType(Device& device, const char* iniDir)
{
    const CameraTypeInfo* info = cameraTypeInfo(device.cameraType);
    // A type without a known size is no error: the width, height and channels the device already
    // has stay in force.
    if (info == nullptr || info->maxWidth == 0)
        return YR_SUCCESS;
    device.width = info->maxWidth;
    device.height = info->maxHeight;
    device.channels = info->channels;
    switch (device.cameraType) {
    case 13:
        // This type takes the large payload whatever the firmware test in YR_DevCapInit chose.
        device.payload = p::kLargePayload;
        YR_IniCamFromIniFile(device.index, iniDir);
        break;
    case 1:
    case 9: {
        YR_IniCamFromIniFile(device.index, iniDir);
        std::vector<uint32_t> control;
        if (readRegisters(device, p::kRegControl, 1, kReplyTimeoutMs, control) != YR_SUCCESS)
            return YR_ERR_NO_ANSWER;
        const uint32_t topBits = device.cameraType == 1 ? 0x8000 : 0xC000;
        // Clears bit 16 and replaces bits 14 and 15, leaving the rest. From 0x0001E011, type 1
        // gets 0xA011 and type 9 gets 0xE011.
        uint32_t value = control[0] & ~0x00010000u;
        value = (value & ~0xC000u) | topBits;
        writeRegisters(device, p::kRegControl, {value});
        break;
    }
    default:
        YR_IniCamFromIniFile(device.index, iniDir);
        platform::sleepMs(device.cameraType == 5 ? 500 : 20);
        break;
    }
    return YR_SUCCESS;
}

YR_STATUS switchStreamOn(Device& device)
{
    if (setControlBits(device, p::kControlStreamOn) != YR_SUCCESS)
        return YR_ERR_NO_ANSWER;
    platform::sleepMs(200);
    return YR_SUCCESS;
}

}  // namespace

// Works out the packet layout of a frame and allocates the buffers for it. Width, height, channels
// and a payload above 0 must be set before, and the capture thread must not be using the buffers,
// since they are replaced here.
YR_STATUS setUpCapture(Device& device)
{
    Frame any;
    // Any frame at all will do; this only checks that traffic reaches the link before memory is
    // spent.
    if (!device.reader.await(device.link.get(), [](const uint8_t*, size_t) { return true; }, kReplyTimeoutMs, any))
        return YR_ERR_NO_PACKET;
    const size_t pixels = size_t(device.width) * size_t(device.height);
    const size_t payload = size_t(device.payload);
    // Rounds up, so a part-filled last packet counts. 1280 x 1024 pixels at 7168 bytes make 183
    // packets, the last with 6144 bytes.
    device.packets = static_cast<int>((pixels + payload - 1) / payload);
    // 0 stands for a full last packet: the same frame at 1024 bytes divides evenly into 1280
    // packets.
    device.lastPacketBytes = pixels % payload == 0 ? 0 : static_cast<int>(pixels - (device.packets - 1) * payload);
    // Five frames wait at most, as the adapter's buffer held five frames.
    if (device.link)
        device.link->reserve(size_t(device.packets) * 5, p::kBodyOffset + payload);
    const size_t frameBytes = size_t(device.channels) * pixels;
    device.gammaWork.release();
    // Only type 9 gets scratch space, one byte per pixel. The tests stop at the first failure, and
    // releaseCapture then gives back whatever was obtained before it.
    if (!device.reassembly.allocate(frameBytes) || !device.processed.allocate(frameBytes) ||
        !device.scratch.allocate(device.cameraType == 9 ? pixels : 0)) {
        platform::writeLog("GigE: no memory for the frame buffers of " + std::to_string(device.width) + " x " +
                           std::to_string(device.height) + " pixels");
        releaseCapture(device);
        return YR_ERR_FAILED;
    }
    device.buffersReady = true;
    return YR_SUCCESS;
}

// The work buffers are freed without a lock, so the capture thread has to be paused or ended
// first. The handed-over copy has its own mutex and is freed under it.
void releaseCapture(Device& device)
{
    for (ByteBuffer* buffer : {&device.reassembly, &device.processed, &device.scratch, &device.gammaWork})
        buffer->release();
    device.buffersReady = false;
    std::lock_guard<std::mutex> lock(device.handOver.mutex);
    device.handOver.copy.release();
    device.handOver.held = false;
}

CapturePause::CapturePause(Device& owner) : device(owner)
{
    // Pauses only a running thread that is not suspended already, and remembers whether it did.
    // The destructor then resumes only its own pause, and a suspension made elsewhere stays. The
    // thread object must exist until then.
    if (device.captureThread && device.captureThread->isRunning() && device.suspendFlags == 0)
        holding = device.captureThread->pause();
}

CapturePause::~CapturePause()
{
    if (holding)
        device.captureThread->resume();
}

namespace {

void clearCapturingState(Device& device)
{
    device.capturing = false;
    device.lastHeartbeatMs = 0;
    device.suspendFlags = 0;
}

}  // namespace

// Callers free the link or the frame buffers right after this, so the thread must have ended when
// stop returns.
void endCaptureThread(Device& device)
{
    if (device.captureThread)
        device.captureThread->stop();
    clearCapturingState(device);
}

// Only requests the end, so unlike after endCaptureThread, a caller must not take the thread as
// finished and free what it works in. The capturing state is cleared at once all the same.
void askCaptureThreadToEnd(Device& device)
{
    if (device.captureThread)
        device.captureThread->requestStop();
    clearCapturingState(device);
}

bool readSensorRegisterTable(Device& device)
{
    // The two tables run in parallel: the value read from kRegisters[j] goes to slot kSlots[j], so
    // register 0x03 at position 1 lands in slot 4. Each slot from 0 to 22 occurs once; a changed
    // entry needs its partner changed too.
    static const uint8_t kRegisters[23] = {0x20, 0x03, 0x04, 0x35, 0x2B, 0x2E, 0x2D, 0x2C, 0x09, 0x62, 0x60, 0x61,
                                           0x63, 0x64, 0x05, 0x06, 0x08, 0x0C, 0x22, 0x23, 0x01, 0x02, 0x1E};
    static const int kSlots[23] = {0, 4, 3, 10, 11, 12, 13, 14, 15, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 2, 1, 22};
    std::vector<uint16_t> values;
    if (!readSensorBatch(device, std::vector<uint8_t>(std::begin(kRegisters), std::end(kRegisters)), values))
        return false;
    // Relies on the batch giving at most one value per requested register, as kSlots has 23
    // entries. A failed batch returned earlier, with no slot touched.
    for (size_t j = 0; j < values.size(); ++j)
        device.slots[size_t(kSlots[j])].value = values[j];
    return true;
}

}  // namespace yrgige

using namespace yrgige;

// The list belongs to the library and must not be freed by the client. Either pointer may be null.
// No adapters is a success with a null list and a count of 0, while a failed listing leaves both
// outputs untouched.
YRGIGE_API YR_STATUS YR_EnumerateDevice(YR_DeviceInfo** list, int* count)
{
    return exportCall("YR_EnumerateDevice", YR_ERR_FAILED, [&]() -> YR_STATUS {
        std::vector<AdapterInfo> adapters;
        if (!listAdapters(adapters))
            return YR_ERR_NO_DEVICE;
        AdapterLists& lists = adapterLists();
        // Taken only after listAdapters has returned, because that function locks the same mutex.
        std::lock_guard<std::mutex> lock(lists.mutex);
        if (!lists.listed || !sameAdapters(adapters, lists.lastAdapters)) {
            lists.lastList = keepList(lists, adapters);
            lists.lastAdapters = adapters;
            lists.listed = true;
        }
        YR_DeviceInfo* nodes = lists.lastList;
        if (list != nullptr)
            *list = nodes;
        if (count != nullptr)
            *count = static_cast<int>(adapters.size());
        return YR_SUCCESS;
    });
}

// The index counts in a fresh listing, so it matches the client's list only while the adapters
// stay the same. An open device is refused and must be closed first; opened is set last, once the
// camera has named itself.
YRGIGE_API YR_STATUS YR_OpenDevice(int index)
{
    return exportCall("YR_OpenDevice", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_OpenDevice", index, YR_ERR_PARAM, YR_ERR_FAILED);
        if (device.opened)
            return YR_ERR_FAILED;
        std::vector<AdapterInfo> adapters;
        if (!listAdapters(adapters))
            return YR_ERR_NO_DEVICE;
        // As an unsigned number a negative index is huge, so this one test covers both ends of the
        // range.
        if (size_t(index) >= adapters.size())
            return YR_ERR_FAILED;
        const AdapterInfo& adapter = adapters[size_t(index)];
        // A device that was opened before gives its handle up first, so none is left reading.
        endCaptureThread(device);
        device.captureThread.reset();
        // Dropped before the new link is opened; a plain assignment would have both open for a
        // moment.
        device.link.reset();
        device.link = currentNetwork()->open(adapter.name);
        if (!device.link)
            return YR_ERR_DEVICE_INIT;
        // The record has to be filled in before YR_GetCameraType, which sends its request to
        // device.mac.
        device.hasRecord = true;
        device.adapterName = adapter.name;
        device.description = adapter.description;
        device.mac = adapter.mac;
        if (YR_GetCameraType(index) == 0)
            return YR_ERR_NO_ANSWER;
        device.opened = true;
        return YR_SUCCESS;
    });
}

YRGIGE_API int YR_GetCameraType(int index)
{
    return exportCall("YR_GetCameraType", 0, [&]() -> int {
        YRGIGE_DEVICE(index, 0);
        if (!haveRecord(device))
            return 0;
        // Old replies go before the request is sent, since the filter below checks only the kind
        // of a frame and would accept the answer to an earlier read.
        device.reader.clearReplies();
        if (!sendFrame(device, registerReadFrame(device.mac, p::kRegModel, p::kTextRegisters)))
            return 0;
        platform::sleepMs(kModelSettleMs);
        Frame reply;
        const auto isReply = [](const uint8_t* data, size_t length) {
            return frameKind(data, length) == FrameKind::RegisterReply;
        };
        if (!device.reader.await(device.link.get(), isReply, kReplyTimeoutMs, reply))
            return 0;
        device.model = replyText(reply.data(), reply.size(), kModelChars);
        // A model without a known type leaves the device's previous type in place, and that is
        // what is returned.
        if (const int type = cameraTypeOfModel(device.model); type != 0)
            device.cameraType = type;
        return device.cameraType;
    });
}

// Brings an opened camera to streaming. The payload and the frame size must be settled before
// setUpCapture, which divides one by the other. A failure before captureInitialised is set means
// that the next call runs all steps again.
YRGIGE_API YR_STATUS YR_DevCapInit(int index, const char* iniDir)
{
    return exportCall("YR_DevCapInit", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_DevCapInit", index, YR_ERR_PARAM, YR_ERR_FAILED);
        // Without an open adapter there is nothing to talk to.
        if (!device.opened)
            return YR_ERR_NOT_OPEN;
        // A prepared device only switches its stream on again.
        if (device.captureInitialised)
            return switchStreamOn(device);
        sendCommand(device, p::kStartCommand);
        platform::sleepMs(500);

        std::vector<uint32_t> firmware;
        if (readRegisters(device, p::kRegFirmware, 1, kReplyTimeoutMs, firmware) != YR_SUCCESS)
            return YR_ERR_NO_ANSWER;
        if (takesLargePayload(firmware[0])) {
            writeRegisters(device, p::kRegPayload, {uint32_t(p::kLargePayload)});
            device.payload = p::kLargePayload;
        } else {
            device.payload = p::kSmallPayload;
        }

        const int type = device.cameraType;
        const bool typeWithWideControl = type == 1 || type == 2 || type == 9 || type == 10;
        // The wide types get bit 13 (0x2000) in addition to the bits 0 and 4 that the others get.
        if (setControlBits(device, typeWithWideControl ? 0x2011 : 0x0011) != YR_SUCCESS)
            return YR_ERR_NO_ANSWER;

        if (type != 9 && type != 10 && type != 13)
            if (const YR_STATUS status = readChipVersion(device); status != YR_SUCCESS)
                return status;
        if (!device.opened)
            return YR_ERR_NOT_OPEN;

        if (const YR_STATUS status = prepareType(device, iniDir); status != YR_SUCCESS)
            return status;
        {
            // The block ends the pause before the stream is switched on.
            CapturePause pause(device);
            if (const YR_STATUS status = setUpCapture(device); status != YR_SUCCESS)
                return status;
        }
        // Set before the stream is switched on, so if only that last step fails, the next call
        // repeats just that step.
        device.captureInitialised = true;
        return switchStreamOn(device);
    });
}

YRGIGE_API void YR_DevCapRelease(int index)
{
    exportCall("YR_DevCapRelease", [&] {
        YRGIGE_LIFECYCLE("YR_DevCapRelease", index, , );
        // The capture thread must not outlive the buffers it works in.
        endCaptureThread(device);
        releaseCapture(device);
    });
}

// Frees the local side first and then tries to switch the stream off. A camera that no longer
// answers does not make closing fail. The link is kept; the next YR_OpenDevice replaces it.
YRGIGE_API YR_STATUS YR_CloseDevice(int index)
{
    return exportCall("YR_CloseDevice", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_CloseDevice", index, YR_SUCCESS, YR_ERR_FAILED);
        endCaptureThread(device);
        releaseCapture(device);
        device.opened = false;
        device.captureInitialised = false;
        destroyControlPage(index);
        std::vector<uint32_t> control;
        if (device.hasRecord && readRegisters(device, p::kRegControl, 1, kReplyTimeoutMs, control) == YR_SUCCESS)
            writeRegisters(device, p::kRegControl, {control[0] & ~uint32_t(p::kControlStreamOn)});
        return YR_SUCCESS;
    });
}

// Sets the payload to k KiB, with k from 1 to 63: 63 gives 64512, while 64 would give 65536, one
// more than 16 bits hold. Firmware without large payloads ignores k and uses the small payload,
// still with success.
YRGIGE_API YR_STATUS YR_SetPacketSize(int k, int index)
{
    return exportCall("YR_SetPacketSize", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_SetPacketSize", index, YR_ERR_PARAM, YR_ERR_FAILED);
        // The payload register holds 16 bits, and a payload of 0 would have no packets.
        if (k < 1 || k * 1024 > 0xFFFF)
            return YR_ERR_PARAM;
        std::vector<uint32_t> firmware;
        if (readRegisters(device, p::kRegFirmware, 1, kReplyTimeoutMs, firmware) != YR_SUCCESS)
            return YR_ERR_NO_ANSWER;
        if (takesLargePayload(firmware[0])) {
            writeRegisters(device, p::kRegPayload, {uint32_t(k * 1024)});
            device.payload = k * 1024;
        } else {
            device.payload = p::kSmallPayload;
        }
        // Lasts until the function returns, so the thread sees neither the freed buffers nor a
        // half-changed packet layout.
        CapturePause pause(device);
        releaseCapture(device);
        const YR_STATUS status = setUpCapture(device);
        // Without buffers the device no longer counts as prepared, so the next YR_DevCapInit goes
        // through the whole setup instead of only switching the stream on.
        if (status != YR_SUCCESS)
            device.captureInitialised = false;
        return status;
    });
}

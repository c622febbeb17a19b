// New-model parameter operations: each a read-modify-write of one parameter record under
// the camera entry's lock, or a choice of a configuration text.

#include <cstdio>
#include <cstring>

#include "ConfigText.h"
#include "Halix2Internal.h"
#include "LibraryPaths.h"

namespace vantri {

// Carries out requests on an open camera by translating between the caller's units and codes and
// the byte records of the tqcam driver. HALIX2_ENTRY puts guard in scope, and its device and
// context serve the calls that go to device->ops directly; simpler ones hand a lambda to readParam
// or changeParam, or use getByte and setByte. A result of 1 means success, -4 a refused argument,
// -2 something unsupported, and other driver answers are passed back. Picture DPI and the
// light-frequency flag are kept in the camera context. A successful parameter load continues into
// refreshAfterLoad under the same guard.
int refreshAfterLoad(CameraEntry& entry, bool ignoreSizeFailure, bool copyToCapture);
std::string parameterFileOf(const CameraEntry& entry, int team);

namespace {

namespace tq = tqcam;
// Upper limit in bytes for one serial number write. serialNumber applies it to writes and leaves
// the size of a read as the caller gave it.
constexpr int kMaximumSerialWrite = 32;

// The value of a setting record (saturation to 3-D noise reduction); supportedOnly refuses a
// setting the camera does not have.
template <int Code>
int getSettingValue(int cameraId, unsigned char* out, bool supportedOnly)
{
    // Checked here because the lambda below writes through out without a test of its own.
    if (!out)
        return -4;
    return readParam<Code>(cameraId, [&](const RecordOf<Code>& record) {
        // Saturation passes supportedOnly as true and can answer -2; contrast and gamma pass
        // false, so their stored value is returned without consulting the supported byte.
        if (supportedOnly && record.template get<uint8_t>(tq::setting::kSupported) == 0)
            return -2;
        *out = static_cast<unsigned char>(record.template get<int32_t>(tq::setting::kCurrent));
        // The record holds a 32-bit value but the caller gets its low byte, so a stored 300 would
        // come back as 44.
        return 1;
    });
}

// Stores a new current value for a setting record and leaves its other fields as they were read.
// The value is cut to its low byte before being widened to the record's 32-bit field: 100 is
// stored as 100, 256 as 0 and -1 as 255. No range check is made here, so callers must pass 0 to
// 255 to get what they asked for.
template <int Code>
int setSettingValue(int cameraId, int value)
{
    return changeParam<Code>(cameraId, [&](RecordOf<Code>& record) {
        record.template set<int32_t>(tq::setting::kCurrent, static_cast<uint8_t>(value));
        return 1;
    });
}

// Selects one of the choices of a named configuration text by index. The setters for trigger
// readout, trigger mode, colour matrix and exposure scheme share it and differ just in the name
// they pass, which must match the name their getter gives to currentConfig.
int chooseConfig(int cameraId, const char* name, int index)
{
    HALIX2_ENTRY(cameraId);
    return SetConfigTextSel(guard.device(), name, index);
}

// Counterpart of chooseConfig: looks up which choice of the named configuration text is in force
// and stores its index. A null index gives -4 before the lookup starts.
int currentConfig(int cameraId, const char* name, int* index)
{
    HALIX2_ENTRY(cameraId);
    if (!index)
        return -4;
    return currentConfigIndex(guard.device(), name, index);
}

// Tells which of two GPIO record layouts the camera's driver interface uses. The comparison is
// strict, so a minor version equal to kSecondFormMinor still means the first layout. Reading and
// writing must both ask this, since the same bytes mean different things in the two layouts.
bool secondGpioForm(const CameraContext& context)
{
    return context.interfaceVersion[1] > tq::gpio::kSecondFormMinor;
}

// Reads the output or input pins, depending on code, into a bit mask with pin 0 in bit 0. The
// first layout holds a ready-made 16-bit mask; the second has one entry per pin, from which the
// mask is put together here. On a driver failure levels is left untouched.
int readGpio(int cameraId, int code, int* levels)
{
    HALIX2_ENTRY(cameraId);
    if (!levels)
        return -4;
    TqcamDevice* device = guard.device();
    RecordOf<tq::kGpioOut> record;
    // The first layout is passed without a size, while the second needs one, so the two calls
    // can't be merged.
    if (!secondGpioForm(guard.context())) {
        const int result = device->ops->getParam(device, code, record.bytes, nullptr);
        if (result == 1)
            *levels = record.get<uint16_t>(tq::gpio::kLevels);
        return result;
    }
    // Inputs and outputs are numbered from different bases in the second layout, though the
    // entries have the same shape.
    const int firstPin = code == tq::kGpioOut ? tq::gpio::kOutputPin : tq::gpio::kInputPin;
    // The record is a request as well as an answer: each entry must name its pin before getParam
    // is called.
    for (int pin = 0; pin < 4; ++pin)
        record.set<int32_t>(static_cast<size_t>(pin) * tq::gpio::kEntryBytes + tq::gpio::kPin, firstPin + pin);
    int size = static_cast<int>(sizeof record.bytes);
    const int result = device->ops->getParam(device, code, record.bytes, &size);
    if (result != 1)
        return result;
    int value = 0;
    // A bit is set when the entry is marked present and its level is nonzero, so an absent pin
    // reads the same as a low one. With pins 0 and 2 high the mask becomes 1 | 4 = 5.
    for (int pin = 0; pin < 4; ++pin) {
        const size_t entry = static_cast<size_t>(pin) * tq::gpio::kEntryBytes;
        if (record.get<uint8_t>(entry + tq::gpio::kPresent) && record.get<uint8_t>(entry + tq::gpio::kLevel))
            value |= 1 << pin;
    }
    *levels = value;
    return 1;
}

// A window of the white-balance or auto-exposure record, in sensor coordinates or (Ex) in
// coordinates of the delivered image.
template <int Code>
int setWindow(int cameraId, size_t xOffset, int x, int y, int width, int height, bool imageRelative)
{
    // The whole record is read first and just the four window fields are replaced, so that the
    // remaining white-balance or exposure fields go back to the driver unchanged.
    HALIX2_ENTRY(cameraId);
    TqcamDevice* device = guard.device();
    RecordOf<Code> window;
    int result = device->ops->getParam(device, Code, window.bytes, nullptr);
    if (result != 1)
        return result;
    RecordOf<tq::kMirror> mirror;
    // The mirror state matters for image coordinates alone, so sensor-coordinate calls skip this
    // query and can't fail on it.
    if (imageRelative && (result = device->ops->getParam(device, tq::kMirror, mirror.bytes, nullptr)) != 1)
        return result;
    SizeRecord size;
    if ((result = device->ops->getParam(device, tq::kImageSize, size.bytes, nullptr)) != 1)
        return result;
    // The record counts from the corner of the current image area, so sensor coordinates lose that
    // area's offset. With the area starting at 640, a sensor x of 740 becomes 100. Nothing is
    // clamped: a window left of the area yields a negative position.
    int windowX = x - size.get<int32_t>(tq::imagesize::kOffsetX);
    int windowY = y - size.get<int32_t>(tq::imagesize::kOffsetY);
    if (imageRelative) {
        // In a mirrored picture the window's right edge is its left edge in the unmirrored one.
        // For a 1920 wide image, x 100 and width 200 become 1920 - 100 - 200 = 1620; without
        // mirroring x is used as given.
        windowX = mirror.get<uint8_t>(tq::mirror::kHorizontal) ? size.get<int32_t>(tq::imagesize::kWidth) - x - width : x;
        // The same reflection for the vertical axis, using the height; the two directions are
        // independent of each other.
        windowY = mirror.get<uint8_t>(tq::mirror::kVertical) ? size.get<int32_t>(tq::imagesize::kHeight) - y - height : y;
    }
    // The window is four consecutive 32-bit integers starting at xOffset: x, y, width, height.
    // That is why one offset is enough to serve both record types.
    window.template set<int32_t>(xOffset, windowX);
    window.template set<int32_t>(xOffset + 4, windowY);
    window.template set<int32_t>(xOffset + 8, width);
    window.template set<int32_t>(xOffset + 12, height);
    return device->ops->setParam(device, Code, window.bytes, nullptr);
}

// Reads the window of a white-balance or auto-exposure record and reports it in sensor
// coordinates. It undoes the offset step of setWindow but not the mirroring, so a window set
// through an Ex call reads back as its place on the sensor and not as the numbers passed in.
template <int Code>
int getWindow(int cameraId, size_t xOffset, int* x, int* y, int* width, int* height)
{
    HALIX2_ENTRY(cameraId);
    TqcamDevice* device = guard.device();
    RecordOf<Code> window;
    int result = device->ops->getParam(device, Code, window.bytes, nullptr);
    if (result != 1)
        return result;
    SizeRecord size;
    if ((result = device->ops->getParam(device, tq::kImageSize, size.bytes, nullptr)) != 1)
        return result;
    // Position fields get the image area's offset added back, e.g. a stored 100 with an area
    // offset of 640 gives 740. Width and height need no conversion.
    const int values[4] = {window.template get<int32_t>(xOffset) + size.get<int32_t>(tq::imagesize::kOffsetX),
                           window.template get<int32_t>(xOffset + 4) + size.get<int32_t>(tq::imagesize::kOffsetY),
                           window.template get<int32_t>(xOffset + 8), window.template get<int32_t>(xOffset + 12)};
    // Callers may pass null for values they don't want. The outputs are written after both driver
    // reads have succeeded, so a failure leaves them untouched.
    int* out[4] = {x, y, width, height};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = values[i];
    return 1;
}

// Shared body of CameraReadSN and CameraWriteSN. The driver receives the byte count by pointer and
// may change it, and that final count is what the caller gets in transferred.
int serialNumber(int cameraId, int level, void* data, int size, int* transferred, bool write)
{
    HALIX2_ENTRY(cameraId);
    // The cast to unsigned turns a negative level into a huge number, so one comparison limits
    // level to 0, 1 or 2.
    if (static_cast<unsigned>(level) > 2 || !data || size == 0)
        return -4;
    // A longer write is shortened rather than refused: asking to write 40 bytes sends 32, and
    // transferred lets the caller notice.
    int bytes = write ? std::min(size, kMaximumSerialWrite) : size;
    TqcamDevice* device = guard.device();
    // The levels use consecutive parameter codes, level 0 being kSerialNumber itself.
    const int code = tq::kSerialNumber + level;
    const int result = write ? device->ops->setParam(device, code, data, &bytes) : device->ops->getParam(device, code, data, &bytes);
    // Set even when the driver call failed, so the caller must look at the result before relying
    // on the count.
    if (transferred)
        *transferred = bytes;
    return result;
}

// Loads a parameter file into the driver and then refreshes the library's side of the camera. The
// refresh runs after a result of 1 alone, with size failures reported and the copy to capture
// requested; otherwise the driver's answer is returned as it is.
int loadParameterFile(int cameraId, const std::string& path)
{
    HALIX2_ENTRY(cameraId);
    const int result = guard.device()->ops->loadParameters(guard.device(), 1, path.c_str());
    return result == 1 ? refreshAfterLoad(guard.entry(), false, true) : result;
}

// Reads a version text "a.b.c.d" (after a tag) into four ints.
void parseVersion(const char* text, const char* tag, int* out)
{
    // Zeroed first, so a missing tag or a short text leaves defined numbers: "1.2" gives 1, 2, 0,
    // 0.
    for (int i = 0; i < 4; ++i)
        out[i] = 0;
    const char* start = tag ? std::strstr(text, tag) : text;
    if (!start)
        return;
    // Parsing starts just behind the tag. sscanf stops at the first part that doesn't fit, and the
    // parts it didn't reach keep their zeros.
    std::sscanf(start + (tag ? std::strlen(tag) : 0), "%d.%d.%d.%d", &out[0], &out[1], &out[2], &out[3]);
}

}  // namespace

}  // namespace vantri

using namespace vantri;
namespace tq = tqcam;

// Reports 1 when the first byte of the connection record is exactly 1 and 0 for other values, so
// callers never see a raw driver code.
int vantri::halix2::CameraGetConnectionStatus(int cameraId, int* connected)
{
    if (!connected)
        return -4;
    return readParam<tq::kConnection>(cameraId, [&](const RecordOf<tq::kConnection>& record) {
        *connected = record.get<uint8_t>(0) == 1 ? 1 : 0;
        return 1;
    });
}

// Remembers the resolution in the camera context; nothing is sent to the driver. Values below 1
// are refused and leave the previous one in place.
int vantri::halix2::CameraSetPictureDPI(int cameraId, int dpi)
{
    API2_ENTRY("Halix2_CameraSetPictureDPI: CamID:%d, dpi:%d\r\n", cameraId, dpi);
    HALIX2_ENTRY(cameraId);
    if (dpi < 1)
        return -4;
    guard.context().dpi = dpi;
    return 1;
}

// Hands the driver a record holding the address, the size and the caller's own pointer. The bytes
// aren't copied here, so data must stay valid for size bytes until the call returns.
int vantri::halix2::CameraWriteUserData(int cameraId, int address, void* data, int size)
{
    API2_ENTRY("Halix2_CameraWriteUserData: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    if (!data || size <= 0)
        return -4;
    RecordOf<tq::kUserData> record;
    record.set<int32_t>(tq::userdata::kAddress, address);
    record.set<int32_t>(tq::userdata::kSize, size);
    record.set<void*>(tq::userdata::kBuffer, data);
    return guard.device()->ops->setParam(guard.device(), tq::kUserData, record.bytes, nullptr);
}

// Uses the same record as CameraWriteUserData, but through getParam, with the pointer naming the
// buffer to be filled. It must have room for size bytes. The log shows the low 16 bits of the
// address, while the record carries the full value.
int vantri::halix2::CameraReadUserData(int cameraId, int address, void* data, int size)
{
    API2_ENTRY("Halix2_CameraReadUserData: CamID:%d, addr:0x%04X, size:%d\r\n", cameraId, address & 0xFFFF, size);
    HALIX2_ENTRY(cameraId);
    if (!data || size <= 0)
        return -4;
    RecordOf<tq::kUserData> record;
    record.set<int32_t>(tq::userdata::kAddress, address);
    record.set<int32_t>(tq::userdata::kSize, size);
    record.set<void*>(tq::userdata::kBuffer, data);
    return guard.device()->ops->getParam(guard.device(), tq::kUserData, record.bytes, nullptr);
}

// Sets the output pins from a bit mask laid out like the one readGpio returns. In the second
// layout bits 0 to 3 are used and higher bits have no effect.
int vantri::halix2::CameraSetUserGPIOOut(int cameraId, int levels)
{
    API2_ENTRY("Halix2_CameraSetUserGPIOOut: CamID:%d, gpio:%d\r\n", cameraId, levels & 0xFFFF);
    HALIX2_ENTRY(cameraId);
    TqcamDevice* device = guard.device();
    RecordOf<tq::kGpioOut> record;
    if (!secondGpioForm(guard.context())) {
        // The first layout takes the mask in one 16-bit field, so it is written without a read
        // beforehand.
        record.set<uint16_t>(tq::gpio::kLevels, static_cast<uint16_t>(levels));
        return device->ops->setParam(device, tq::kGpioOut, record.bytes, nullptr);
    }
    // The entries must name the output pins before the read, which then fills in their other
    // fields. Without that read the write below would send back entries with just the pin and
    // drive fields set.
    for (int pin = 0; pin < 4; ++pin)
        record.set<int32_t>(static_cast<size_t>(pin) * tq::gpio::kEntryBytes + tq::gpio::kPin, tq::gpio::kOutputPin + pin);
    int size = static_cast<int>(sizeof record.bytes);
    const int result = device->ops->getParam(device, tq::kGpioOut, record.bytes, &size);
    if (result != 1)
        return result;
    // Each pin takes its own bit of levels: a mask of 5 drives pins 0 and 2 high and pins 1 and 3
    // low.
    for (int pin = 0; pin < 4; ++pin)
        record.set<uint8_t>(static_cast<size_t>(pin) * tq::gpio::kEntryBytes + tq::gpio::kDrive, (levels >> pin) & 1);
    // Set again because the preceding getParam received size by pointer and may have changed it.
    size = static_cast<int>(sizeof record.bytes);
    return device->ops->setParam(device, tq::kGpioOut, record.bytes, &size);
}

int vantri::halix2::CameraGetUserGPIOOut(int cameraId, int* levels)
{
    API2_ENTRY("Halix2_CameraGetUserGPIOOut: CamID:%d\r\n", cameraId);
    return readGpio(cameraId, tq::kGpioOut, levels);
}

int vantri::halix2::CameraGetUserGPIOIn(int cameraId, int* levels)
{
    API2_ENTRY("Halix2_CameraGetUserGPIOIn: CamID:%d\r\n", cameraId);
    return readGpio(cameraId, tq::kGpioIn, levels);
}

// The trigger readout choice is stored as the "ReadOut" configuration text, so selection is an
// index into that text's choices.
int vantri::halix2::CameraSetResolutionModeSelForTrig(int cameraId, int selection)
{
    API2_ENTRY("Halix2_CameraSetResolutionModeSelForTrig: CamID:%d, sel:%d\r\n", cameraId, selection);
    return chooseConfig(cameraId, "ReadOut", selection);
}

int vantri::halix2::CameraGetResolutionModeSelForTrig(int cameraId, int* selection)
{
    API2_ENTRY("Halix2_CameraGetResolutionModeSelForTrig: CamID:%d\r\n", cameraId);
    return currentConfig(cameraId, "ReadOut", selection);
}

int vantri::halix2::CameraSetTriggerMode(int cameraId, int mode)
{
    API2_ENTRY("Halix2_CameraSetTriggerMode: CamID:%d\r\n", cameraId);
    return chooseConfig(cameraId, "Trigger", mode);
}

int vantri::halix2::CameraGetTriggerMode(int cameraId, int* mode)
{
    API2_ENTRY("Halix2_CameraGetTriggerMode: CamID:%d\r\n", cameraId);
    return currentConfig(cameraId, "Trigger", mode);
}

// Writes the strobe fields of the pulse record, which also holds the trigger settings; changeParam
// starts from the current record so those survive. Delay and width are stored as doubles in the
// caller's own unit.
int vantri::halix2::CameraSetStrobePulse(int cameraId, int style, unsigned pulseWidth, unsigned delay)
{
    API2_ENTRY("Halix2_CameraSetStrobePulse: CamID:%d, style:%d, pluseWidth:%u, delay:%u,\r\n", cameraId, style,
               pulseWidth, delay);
    return changeParam<tq::kPulses>(cameraId, [&](RecordOf<tq::kPulses>& record) {
        if (style != 0 && style != 1)
            return -4;
        // The driver numbers the styles differently: the caller's 0 is stored as 2 and 1 stays 1.
        // CameraGetStrobePulse has to reverse this mapping.
        record.set<int32_t>(tq::pulses::kStrobeStyle, style == 0 ? 2 : 1);
        record.set<double>(tq::pulses::kStrobeDelay, delay);
        record.set<double>(tq::pulses::kStrobeWidth, pulseWidth);
        return 1;
    });
}

// Reads back what CameraSetStrobePulse stored. Each output may be null, and fractions in the
// stored doubles are cut off, so 12.9 is reported as 12.
int vantri::halix2::CameraGetStrobePulse(int cameraId, int* style, int* pulseWidth, int* delay)
{
    API2_ENTRY("Halix2_CameraGetStrobePulse: CamID:%d\r\n", cameraId);
    return readParam<tq::kPulses>(cameraId, [&](const RecordOf<tq::kPulses>& record) {
        const int field = record.get<int32_t>(tq::pulses::kStrobeStyle);
        // Undoes the setter's mapping: 2 becomes 0 and 1 stays 1. A field value the setter doesn't
        // write is reported as style 0.
        if (style)
            *style = field == 2 ? 0 : field == 1 ? 1 : 0;
        if (pulseWidth)
            *pulseWidth = static_cast<int>(record.get<double>(tq::pulses::kStrobeWidth));
        if (delay)
            *delay = static_cast<int>(record.get<double>(tq::pulses::kStrobeDelay));
        return 1;
    });
}

int vantri::halix2::CameraSetTriggerPulse(int cameraId, int style, unsigned pulseWidth, unsigned delay, unsigned filter)
{
    API2_ENTRY("Halix2_CameraSetTriggerPulse: CamID:%d, style:%d, pluseWidth:%u, delay:%u, filter:%u\r\n", cameraId, style,
               pulseWidth, delay, filter);
    // Driver trigger type for each caller style, indexed by style: 0 is stored as 4, 1 as 2, 2 as
    // 3 and 3 as 1. A change here needs the matching change in CameraGetTriggerPulse.
    static constexpr int kTypes[4] = {4, 2, 3, 1};
    return changeParam<tq::kPulses>(cameraId, [&](RecordOf<tq::kPulses>& record) {
        // The range check guards the table index. A style outside 0 to 3 isn't an error: the
        // trigger type stays as it was, while delay and filter are still updated.
        if (style >= 0 && style <= 3)
            record.set<int32_t>(tq::pulses::kTriggerType, kTypes[style]);
        record.set<double>(tq::pulses::kTriggerDelay, delay);
        record.set<double>(tq::pulses::kTriggerFilter, filter);
        return 1;
    });
}

int vantri::halix2::CameraGetTriggerPulse(int cameraId, int* style, int* pulseWidth, int* delay, int* filter)
{
    API2_ENTRY("Halix2_CameraGetTriggerPulse: CamID:%d\r\n", cameraId);
    return readParam<tq::kPulses>(cameraId, [&](const RecordOf<tq::kPulses>& record) {
        const int field = record.get<int32_t>(tq::pulses::kTriggerType);
        // Inverse of kTypes: 4, 2 and 3 become styles 0, 1 and 2. The last branch covers type 1
        // and also values outside the table, so style 3 can mean either.
        if (style)
            *style = field == 4 ? 0 : field == 2 ? 1 : field == 3 ? 2 : 3;
        if (pulseWidth)
            *pulseWidth = static_cast<int>(record.get<double>(tq::pulses::kTriggerWidth));
        if (delay)
            *delay = static_cast<int>(record.get<double>(tq::pulses::kTriggerDelay));
        if (filter)
            *filter = static_cast<int>(record.get<double>(tq::pulses::kTriggerFilter));
        return 1;
    });
}

// Fires a software trigger. The parameter code itself is the command, so no record goes with it.
int vantri::halix2::CameraTrigger(int cameraId)
{
    API2_ENTRY("Halix2_CameraTrigger: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return guard.device()->ops->setParam(guard.device(), tq::kSoftwareTrigger, nullptr, nullptr);
}

// Stores the count in the pulse record after cutting it to 8 bits, so 255 is the largest that
// survives; 256 would be stored as 0.
int vantri::halix2::CameraSetTriggerCount(int cameraId, int count)
{
    API2_ENTRY("Halix2_CameraSetTriggerCount: CamID:%d, count:\r\n", cameraId);
    return changeParam<tq::kPulses>(cameraId, [&](RecordOf<tq::kPulses>& record) {
        record.set<int32_t>(tq::pulses::kTriggerCount, static_cast<uint8_t>(count));
        return 1;
    });
}

int vantri::halix2::CameraReadSN(int cameraId, int level, void* data, int size, int* transferred)
{
    API2_ENTRY("Halix2_CameraReadSN: CamID:%d, level:%d, size:%d\r\n", cameraId, level, size);
    return serialNumber(cameraId, level, data, size, transferred, false);
}

int vantri::halix2::CameraWriteSN(int cameraId, int level, void* data, int size, int* transferred)
{
    API2_ENTRY("Halix2_CameraWriteSN: CamID:%d, level:%d, size:%d\r\n", cameraId, level, size);
    return serialNumber(cameraId, level, data, size, transferred, true);
}

// The driver keeps one level for the whole picture, and green supplies it; red and blue appear in
// the log but aren't stored, and the last argument is ignored.
int vantri::halix2::CameraSetBlackLevel(int cameraId, int red, int green, int blue, int)
{
    API2_ENTRY("Halix2_CameraSetBlackLevel: CamID:%d, R:%d, G:%d, B:%d\r\n", cameraId, red, green, blue);
    return changeParam<tq::kBlackLevel>(cameraId, [&](RecordOf<tq::kBlackLevel>& record) {
        record.set<uint8_t>(tq::blacklevel::kByte3, 0);
        // The caller's level is in 256ths: 64 is stored as 0.25, and CameraGetBlackLevel
        // multiplies by 256 to return 64.
        record.set<float>(tq::blacklevel::kLevel, static_cast<float>(green) / 256.0f);
        return 1;
    });
}

int vantri::halix2::CameraGetBlackLevel(int cameraId, int* red, int* green, int* blue)
{
    API2_ENTRY("Halix2_CameraGetBlackLevel: CamID:%d\r\n", cameraId);
    return readParam<tq::kBlackLevel>(cameraId, [&](const RecordOf<tq::kBlackLevel>& record) {
        const int level = static_cast<int>(record.get<float>(tq::blacklevel::kLevel) * 256.0f);
        // The single stored level is given to each colour the caller asked for, so after setting
        // three different levels the green one comes back three times.
        for (int* out : {red, green, blue})
            if (out)
                *out = level;
        return 1;
    });
}

int vantri::halix2::CameraGetBlackLevelState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetBlackLevelState: CamID:%d\r\n", cameraId);
    return getByte<tq::kBlackLevel>(cameraId, tq::blacklevel::kOn, state);
}

int vantri::halix2::CameraSetBlackLevelState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetBlackLevelState: CamID:%d, state:%d\r\n", cameraId, state);
    return setByte<tq::kBlackLevel>(cameraId, tq::blacklevel::kOn, state);
}

int vantri::halix2::CameraGetWBWindow(int cameraId, int* x, int* y, int* width, int* height)
{
    API2_ENTRY("Halix2_CameraGetWBWindow: CamID:%d\r\n", cameraId);
    return getWindow<tq::kWhiteBalance>(cameraId, tq::whitebalance::kWindowX, x, y, width, height);
}

// Takes sensor coordinates, as CameraGetWBWindow returns them; the Ex form below takes positions
// in the delivered picture and allows for mirroring.
int vantri::halix2::CameraSetWBWindow(int cameraId, int x, int y, int width, int height)
{
    API2_ENTRY("Halix2_CameraSetWBWindow: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId, x, y, width, height);
    return setWindow<tq::kWhiteBalance>(cameraId, tq::whitebalance::kWindowX, x, y, width, height, false);
}

int vantri::halix2::CameraSetWBWindowEx(int cameraId, int x, int y, int width, int height)
{
    API2_ENTRY("Halix2_CameraSetWBWindowEx: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId, x, y, width,
               height);
    return setWindow<tq::kWhiteBalance>(cameraId, tq::whitebalance::kWindowX, x, y, width, height, true);
}

int vantri::halix2::CameraGetAEWindow(int cameraId, int* x, int* y, int* width, int* height)
{
    API2_ENTRY("Halix2_CameraGetAEWindow: CamID:%d\r\n", cameraId);
    return getWindow<tq::kAutoExposure>(cameraId, tq::autoexposure::kWindowX, x, y, width, height);
}

// Same coordinate rules as the white-balance pair, applied to the window inside the auto-exposure
// record.
int vantri::halix2::CameraSetAEWindow(int cameraId, int x, int y, int width, int height)
{
    API2_ENTRY("Halix2_CameraSetAEWindow: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId, x, y, width, height);
    return setWindow<tq::kAutoExposure>(cameraId, tq::autoexposure::kWindowX, x, y, width, height, false);
}

int vantri::halix2::CameraSetAEWindowEx(int cameraId, int x, int y, int width, int height)
{
    API2_ENTRY("Halix2_CameraSetAEWindowEx: CamID:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId, x, y, width,
               height);
    return setWindow<tq::kAutoExposure>(cameraId, tq::autoexposure::kWindowX, x, y, width, height, true);
}

// Direction 0 means horizontal and other values mean vertical; CameraSetMirror picks the byte in
// the same way. setWindow reads these two bytes when converting image coordinates.
int vantri::halix2::CameraGetMirror(int cameraId, int direction, int* state)
{
    API2_ENTRY("Halix2_CameraGetMirror: CamID:%d\r\n", cameraId);
    return getByte<tq::kMirror>(cameraId, direction ? tq::mirror::kVertical : tq::mirror::kHorizontal, state);
}

int vantri::halix2::CameraSetMirror(int cameraId, int direction, int state)
{
    API2_ENTRY("Halix2_CameraSetMirror: CamID:%d, dir:%d, ena:%d\r\n", cameraId, direction, state);
    return setByte<tq::kMirror>(cameraId, direction ? tq::mirror::kVertical : tq::mirror::kHorizontal, state);
}

// Sent as a single zero byte rather than a record, with no read beforehand.
int vantri::halix2::CameraCreateDefectCorrectionInfo(int cameraId)
{
    API2_ENTRY("Halix2_CameraCreateDefectCorrectionInfo: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    uint8_t zero = 0;
    return guard.device()->ops->setParam(guard.device(), tq::kDefectInfo, &zero, nullptr);
}

int vantri::halix2::CameraGetDeadPixelCorrectionState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetDeadPixelCorrectionState: CamID:%d\r\n", cameraId);
    return getByte<tq::kDeadPixel>(cameraId, tq::deadpixel::kOn, state);
}

int vantri::halix2::CameraSetDeadPixelCorrectionState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetDeadPixelCorrectionState: CamID:%d, ena:%d\r\n", cameraId, state);
    return setByte<tq::kDeadPixel>(cameraId, tq::deadpixel::kOn, state);
}

// The answer is 0 for an open camera, whichever team CameraSaveParameter last wrote. This matches
// CameraLoadParameterFromIni and CameraSaveParameterToIni, which work on team 0.
int vantri::halix2::CameraGetCurrentParameterTeam(int cameraId, int* team)
{
    API2_ENTRY("Halix2_CameraGetCurrentParameterTeam: CamID:%d\r\n", cameraId);
    if (!team)
        return -4;
    HALIX2_ENTRY(cameraId);
    *team = 0;
    return 1;
}

int vantri::halix2::CameraLoadParameterFromIni(int cameraId)
{
    API2_ENTRY("Halix2_CameraLoadParameterFromIni: CamID:%d\r\n", cameraId);
    // parameterFileOf takes a reference to an entry, so it is called only when the entry and its
    // context exist. Otherwise the outcome is left to the HALIX2_ENTRY inside loadParameterFile.
    CameraEntry* entry = findEntry(cameraId);
    if (!entry || !entry->context)
        return loadParameterFile(cameraId, "");
    return loadParameterFile(cameraId, parameterFileOf(*entry, 0));
}

int vantri::halix2::CameraLoadParameterFromIniEx(int cameraId, const char* path)
{
    API2_ENTRY("Halix2_CameraLoadParameterFromIniEx: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    // Refused before the call because loadParameterFile takes a std::string, which must not be
    // built from a null pointer.
    if (!path)
        return -4;
    return loadParameterFile(cameraId, path);
}

// Writes to the same team 0 file that CameraLoadParameterFromIni reads, so the two form a pair.
int vantri::halix2::CameraSaveParameterToIni(int cameraId)
{
    API2_ENTRY("Halix2_CameraSaveParameterToIni: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return guard.device()->ops->saveParameters(guard.device(), 1, parameterFileOf(guard.entry(), 0).c_str());
}

int vantri::halix2::CameraSaveParameterToIniEx(int cameraId, const char* path)
{
    API2_ENTRY("Halix2_CameraSaveParameterToIniEx: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    HALIX2_ENTRY(cameraId);
    if (!path)
        return -4;
    return guard.device()->ops->saveParameters(guard.device(), 1, path);
}

// Resets in two steps whose order matters: the driver's own defaults first, then the file for this
// camera model on top. Reversed, the general defaults would overwrite the model's values. If the
// first step fails, the file isn't loaded.
int vantri::halix2::CameraLoadDefaultParameter(int cameraId)
{
    API2_ENTRY("Halix2_CameraLoadDefaultParameter: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    TqcamDevice* device = guard.device();
    const int result = device->ops->setParam(device, tq::kDefaults, nullptr, nullptr);
    if (result != 1)
        return result;
    const CameraEntry& entry = guard.entry();
    // The model field may fill its array without a terminating zero, so its length is bounded by
    // the array size.
    std::string model(entry.info.model, strnlen(entry.info.model, sizeof entry.info.model));
    // A slash in the model name would be taken as a folder separator in the path: "A/B" has to
    // become the file name "A_B.ini".
    for (char& c : model)
        if (c == '/')
            c = '_';
    // The model file is looked for in the driver's folder. The result isn't examined, so a camera
    // without such a file still goes on to the refresh, whose answer the caller receives.
    device->ops->loadParameters(device, 2, joinPath(folderOfPath(entry.driver->path), model + ".ini").c_str());
    return refreshAfterLoad(guard.entry(), true, true);
}

// Saves to the file of the given team, where the Ini calls fix the team at 0.
int vantri::halix2::CameraSaveParameter(int cameraId, int team)
{
    API2_ENTRY("Halix2_CameraSaveParameter: CamID:%d, team:%d\r\n", cameraId, team);
    HALIX2_ENTRY(cameraId);
    return guard.device()->ops->saveParameters(guard.device(), 1, parameterFileOf(guard.entry(), team).c_str());
}

// Written out instead of using getByte because the supported byte has to be checked first: a
// camera without saturation gives -2, and state isn't written.
int vantri::halix2::CameraGetSaturationState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetSaturationState: CamID:%d\r\n", cameraId);
    if (!state)
        return -4;
    return readParam<tq::kSaturation>(cameraId, [&](const RecordOf<tq::kSaturation>& record) {
        if (record.get<uint8_t>(tq::setting::kSupported) == 0)
            return -2;
        *state = record.get<uint8_t>(tq::setting::kOn);
        return 1;
    });
}

int vantri::halix2::CameraSetSaturationState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetSaturationState: CamID:%d, ena:%d\r\n", cameraId, state);
    return setByte<tq::kSaturation>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraGetSaturation(int cameraId, unsigned char* saturation)
{
    API2_ENTRY("Halix2_CameraGetSaturation: CamID:%d\r\n", cameraId);
    return getSettingValue<tq::kSaturation>(cameraId, saturation, true);
}

int vantri::halix2::CameraSetSaturation(int cameraId, int saturation)
{
    API2_ENTRY("Halix2_CameraSetSaturation: CamID:%d, sat:%d\r\n", cameraId, saturation);
    return setSettingValue<tq::kSaturation>(cameraId, saturation);
}

// Doesn't consult the supported byte, unlike CameraGetSaturation, so it returns the stored value
// even if the record says the setting is absent.
int vantri::halix2::CameraGetContrast(int cameraId, unsigned char* contrast)
{
    API2_ENTRY("Halix2_CameraGetContrast: CamID:%d\r\n", cameraId);
    return getSettingValue<tq::kContrast>(cameraId, contrast, false);
}

int vantri::halix2::CameraSetContrast(int cameraId, int contrast)
{
    API2_ENTRY("Halix2_CameraSetContrast: CamID:%d, constrast:%d\r\n", cameraId, contrast);
    return setSettingValue<tq::kContrast>(cameraId, contrast);
}

int vantri::halix2::CameraGetContrastState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetContrastState: CamID:%d\r\n", cameraId);
    return getByte<tq::kContrast>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraSetContrastState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetContrastState: CamID:%d, state:%d\r\n", cameraId, state);
    return setByte<tq::kContrast>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraGetGamma(int cameraId, unsigned char* gamma)
{
    API2_ENTRY("Halix2_CameraGetGamma: CamID:%d\r\n", cameraId);
    return getSettingValue<tq::kGamma>(cameraId, gamma, false);
}

int vantri::halix2::CameraSetGamma(int cameraId, int gamma)
{
    API2_ENTRY("Halix2_CameraSetGamma: CamID:%d, gamma:%d\r\n", cameraId, gamma);
    return setSettingValue<tq::kGamma>(cameraId, gamma);
}

int vantri::halix2::CameraGetGammaState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetGammaState: CamID:%d\r\n", cameraId);
    return getByte<tq::kGamma>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraSetGammaState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetGammaState: CamID:%d, state:%d\r\n", cameraId, state);
    return setByte<tq::kGamma>(cameraId, tq::setting::kOn, state);
}

// Reads the digital gain of each colour. The record has one block per colour, so a field's place
// is the colour's base plus the offset of the current value within a block. Null outputs are
// skipped, and an unsupported gain gives -2.
int vantri::halix2::CameraGetGain(int cameraId, float* red, float* green, float* blue)
{
    API2_ENTRY("Halix2_CameraGetGain: CamID:%d\r\n", cameraId);
    return readParam<tq::kDigitalGain>(cameraId, [&](const RecordOf<tq::kDigitalGain>& record) {
        if (record.get<uint8_t>(tq::digitalgain::kSupported) == 0)
            return -2;
        if (red)
            *red = record.get<float>(tq::digitalgain::kRed + tq::digitalgain::kCurrent);
        if (green)
            *green = record.get<float>(tq::digitalgain::kGreen + tq::digitalgain::kCurrent);
        if (blue)
            *blue = record.get<float>(tq::digitalgain::kBlue + tq::digitalgain::kCurrent);
        return 1;
    });
}

// Writes the current value in the three colour blocks as given, without a range check here. The
// other fields of the blocks keep the values read from the driver.
int vantri::halix2::CameraSetGain(int cameraId, float red, float green, float blue)
{
    API2_ENTRY("Halix2_CameraSetGain: CamID:%d, R:%f, G:%f, B:%f\r\n", cameraId, red, green, blue);
    return changeParam<tq::kDigitalGain>(cameraId, [&](RecordOf<tq::kDigitalGain>& record) {
        record.set<float>(tq::digitalgain::kRed + tq::digitalgain::kCurrent, red);
        record.set<float>(tq::digitalgain::kGreen + tq::digitalgain::kCurrent, green);
        record.set<float>(tq::digitalgain::kBlue + tq::digitalgain::kCurrent, blue);
        return 1;
    });
}

int vantri::halix2::CameraGetAnalogGain(int cameraId, float* gain)
{
    API2_ENTRY("Halix2_CameraGetAnalogGain: CamID:%d\r\n", cameraId);
    if (!gain)
        return -4;
    return readParam<tq::kAnalogGain>(cameraId, [&](const RecordOf<tq::kAnalogGain>& record) {
        *gain = record.get<float>(tq::analoggain::kCurrent);
        return 1;
    });
}

int vantri::halix2::CameraSetAnalogGain(int cameraId, float gain)
{
    API2_ENTRY("Halix2_CameraSetAnalogGain: CamID:%d, gain:%f\r\n", cameraId, gain);
    return changeParam<tq::kAnalogGain>(cameraId, [&](RecordOf<tq::kAnalogGain>& record) {
        record.set<float>(tq::analoggain::kCurrent, gain);
        return 1;
    });
}

// Converts from the driver's microseconds to the caller's tenths of a microsecond, for the limits
// as well as the current time: 1000.5 is returned as 10005. What remains after multiplying by 10
// is cut off, not rounded. Null outputs are skipped.
int vantri::halix2::CameraGetExposureTime(int cameraId, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum)
{
    API2_ENTRY("Halix2_CameraGetExposureTime: CamID:%d\r\n", cameraId);
    return readParam<tq::kExposure>(cameraId, [&](const RecordOf<tq::kExposure>& record) {
        if (exposure)
            *exposure = static_cast<uint64_t>(record.get<double>(tq::exposure::kCurrent) * 10);
        if (maximum)
            *maximum = static_cast<uint64_t>(record.get<double>(tq::exposure::kMaximum) * 10);
        if (minimum)
            *minimum = static_cast<uint64_t>(record.get<double>(tq::exposure::kMinimum) * 10);
        return 1;
    });
}

int Halix2_CameraSetExposureTime(int cameraId, uint64_t exposure)
{
    API2_ENTRY("Halix2_CameraSetExposureTime: CamID:%d, exp:%llu(us)\r\n", cameraId,
               static_cast<unsigned long long>(exposure / 10));
    return changeParam<tq::kExposure>(cameraId, [&](RecordOf<tq::kExposure>& record) {
        // Tenths of a microsecond become microseconds as a double, so 10005 is stored as 1000.5.
        // The new time goes into kApply, a different field from the kCurrent that
        // CameraGetExposureTime reads.
        record.set<double>(tq::exposure::kApply, static_cast<double>(exposure) / 10.0);
        return 1;
    });
}

int vantri::halix2::CameraGetFrameSpeed(int cameraId, int* speed)
{
    API2_ENTRY("Halix2_CameraGetFrameSpeed: CamID:%d\r\n", cameraId);
    return currentConfig(cameraId, "PixelRate", speed);
}

// Goes through holdingCallbacks, unlike the other configuration choices, which call
// SetConfigTextSel straight after HALIX2_ENTRY.
int vantri::halix2::CameraSetFrameSpeed(int cameraId, int speed)
{
    API2_ENTRY("Halix2_CameraSetFrameSpeed: CamID:%d, speed:%d\r\n", cameraId, speed);
    // The first refusal is reported (an index beyond the choices, the driver's answer).
    return holdingCallbacks(cameraId, [&](EntryGuard& guard) { return SetConfigTextSel(guard.device(), "PixelRate", speed); });
}

int vantri::halix2::CameraSetRgbMatrixSel(int cameraId, int selection)
{
    API2_ENTRY("Halix2_CameraSetRgbMatrixSel: CamID:%d, sel:%d\r\n", cameraId, selection);
    return chooseConfig(cameraId, "Color", selection);
}

int vantri::halix2::CameraGetRgbMatrixSel(int cameraId, int* selection)
{
    API2_ENTRY("Halix2_CameraGetRgbMatrixSel: CamID:%d\r\n", cameraId);
    return currentConfig(cameraId, "Color", selection);
}

int vantri::halix2::CameraSetAeScheme(int cameraId, int scheme)
{
    API2_ENTRY("Halix2_CameraSetAeScheme: CamID:%d, scheme:%d\r\n", cameraId, scheme);
    return chooseConfig(cameraId, "AE", scheme);
}

int vantri::halix2::CameraGetAeScheme(int cameraId, int* scheme)
{
    API2_ENTRY("Halix2_CameraGetAeScheme: CamID:%d\r\n", cameraId);
    return currentConfig(cameraId, "AE", scheme);
}

// Records the chosen light frequency in the context flag and in the anti-flicker field of the
// exposure record. That field combines two settings: 0 is off, while 1 and 2 are on, with
// frequency 0 or a nonzero one.
int vantri::halix2::CameraSetLightFrequency(int cameraId, int frequency)
{
    API2_ENTRY("Halix2_CameraSetLightFrequency: CamID:%d, freq:%d\r\n", cameraId, frequency);
    HALIX2_ENTRY(cameraId);
    TqcamDevice* device = guard.device();
    RecordOf<tq::kExposure> record;
    const int result = device->ops->getParam(device, tq::kExposure, record.bytes, nullptr);
    if (result != 1)
        return result;
    const int field = record.get<int32_t>(tq::exposure::kAntiFlicker);
    if (frequency == 0) {
        // Frequency 0 changes a switched-on field to 1 but leaves an off field at 0, so choosing
        // it doesn't turn anti-flicker on.
        if (field != 0)
            record.set<int32_t>(tq::exposure::kAntiFlicker, 1);
    } else {
        record.set<int32_t>(tq::exposure::kAntiFlicker, 2);
    }
    // The flag follows the frequency asked for, so that it reads back as set.
    guard.context().lightFrequencyFlag = frequency != 0 ? 1 : 0;
    return device->ops->setParam(device, tq::kExposure, record.bytes, nullptr);
}

// Answers from the context flag, because an anti-flicker field of 0 can't tell which frequency was
// chosen. The result is 0 or 1, not the number passed to the setter.
int vantri::halix2::CameraGetLightFrequency(int cameraId, int* frequency)
{
    API2_ENTRY("Halix2_CameraGetLightFrequency: CamID:%d\r\n", cameraId);
    if (!frequency)
        return -4;
    HALIX2_ENTRY(cameraId);
    *frequency = guard.context().lightFrequencyFlag;
    return 1;
}

int vantri::halix2::CameraSetAntiFlick(int cameraId, int on)
{
    API2_ENTRY("Halix2_CameraSetAntiFlick: CamID:%d, ena:%d\r\n", cameraId, on);
    HALIX2_ENTRY(cameraId);
    TqcamDevice* device = guard.device();
    RecordOf<tq::kExposure> record;
    const int result = device->ops->getParam(device, tq::kExposure, record.bytes, nullptr);
    if (result != 1)
        return result;
    // Turning on acts just when the field is 0, so a field already at 1 or 2 keeps its frequency.
    // From 0, the flag remembered by CameraSetLightFrequency decides: 1 gives 2, otherwise 1.
    if (on == 0)
        record.set<int32_t>(tq::exposure::kAntiFlicker, 0);
    else if (record.get<int32_t>(tq::exposure::kAntiFlicker) == 0)
        record.set<int32_t>(tq::exposure::kAntiFlicker, guard.context().lightFrequencyFlag == 1 ? 2 : 1);
    return device->ops->setParam(device, tq::kExposure, record.bytes, nullptr);
}

int vantri::halix2::CameraGetAntiFlick(int cameraId, int* on)
{
    API2_ENTRY("Halix2_CameraGetAntiFlick: CamID:%d\r\n", cameraId);
    if (!on)
        return -4;
    return readParam<tq::kExposure>(cameraId, [&](const RecordOf<tq::kExposure>& record) {
        *on = record.get<int32_t>(tq::exposure::kAntiFlicker) != 0 ? 1 : 0;
        return 1;
    });
}

int vantri::halix2::CameraGetInverse(int cameraId, int* on)
{
    API2_ENTRY("Halix2_CameraGetInverse: CamID:%d\r\n", cameraId);
    return getByte<tq::kInverse>(cameraId, tq::flag::kOn, on);
}

int vantri::halix2::CameraSetInverse(int cameraId, int on)
{
    API2_ENTRY("Halix2_CameraSetInverse: CamID:%d, ena:%d\r\n", cameraId, on);
    return setByte<tq::kInverse>(cameraId, tq::flag::kOn, on);
}

int vantri::halix2::CameraGetMonochrome(int cameraId, int* on)
{
    API2_ENTRY("Halix2_CameraGetMonochrome: CamID:%d\r\n", cameraId);
    return getByte<tq::kMonochrome>(cameraId, tq::flag::kOn, on);
}

int vantri::halix2::CameraSetMonochrome(int cameraId, int on)
{
    API2_ENTRY("Halix2_CameraSetMonochrome: CamID:%d, ena:%d\r\n", cameraId, on);
    return setByte<tq::kMonochrome>(cameraId, tq::flag::kOn, on);
}

// Collects less common operations under one number. What data must point to depends on control:
// four ints for versions, a single byte for flags, a text buffer or a driver record. The caller
// must supply enough room, as no size is passed.
int vantri::halix2::CameraControl(int cameraId, int control, int value, void* data)
{
    API2_ENTRY("Halix2_CameraControl: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    TqcamDevice* device = guard.device();
    // The controls that read or write through data. A new case that uses data must be added here,
    // or a null pointer would reach it; 66, 71 and 72 work without data.
    const bool usesData = control == 1 || control == 2 || control == 3 || control == 16 || control == 28 ||
                          control == 70 || control == 74 || control == 75 || control == 226 || control == 227;
    if (usesData && !data)
        return -4;
    auto* words = static_cast<int*>(data);
    // Asks the driver anew for the device information; control 1 instead uses the copy held in the
    // camera entry.
    auto freshInfo = [&](TqcamDeviceInfo& info) { return device->ops->getParam(device, tq::kDeviceInfo, &info, nullptr); };
    // Driver texts are read only up to their field's end.
    auto bounded = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
    switch (control) {
    case 1:
        // parseVersion needs a terminated text, which bounded provides even when the field is
        // filled to its last byte.
        parseVersion(bounded(guard.entry().info.storedVersion, sizeof guard.entry().info.storedVersion).c_str(), nullptr,
                     words);
        return 1;
    case 2:
    case 3: {
        TqcamDeviceInfo info{};
        const int result = freshInfo(info);
        if (result != 1)
            return result;
        if (control == 3)
            parseVersion(bounded(info.version, sizeof info.version).c_str(), nullptr, words);
        else
            parseVersion(bounded(info.firmware, sizeof info.firmware).c_str(), value == 1 ? "[bin1]" : value == 2 ? "[bin2]" : "\x01",
                         words);
        return 1;
    }
    case 16: {
        TqcamDeviceInfo info{};
        const int result = freshInfo(info);
        // Copies the whole fixed-size field, not just up to its end, so the caller's buffer must
        // be at least as large as parameterFile.
        if (result == 1)
            std::memcpy(data, info.parameterFile, sizeof info.parameterFile);
        return result;
    }
    case 28: {
        TqcamDeviceInfo info{};
        const int result = freshInfo(info);
        if (result != 1)
            return result;
        const std::string product = bounded(info.product, sizeof info.product);
        const size_t tag = product.find("[PROD]");
        // The product text runs from behind the tag to the next semicolon. The search starts at
        // the tag, so semicolons before it don't matter.
        const size_t end = tag == std::string::npos ? std::string::npos : product.find(';', tag);
        // The 6 is the length of "[PROD]". In "[PROD]AB12;" the tag is at 0 and the semicolon at
        // 10, which leaves 4 characters. Up to 31 are accepted, so with the closing zero the
        // caller needs at most 32 bytes. A missing tag or semicolon, or a longer text, gives 0.
        if (end == std::string::npos || end - tag - 6 >= 32)
            return 0;
        const std::string text = product.substr(tag + 6, end - tag - 6);
        std::memcpy(data, text.c_str(), text.size() + 1);
        return 1;
    }
    case 66:
    case 72: {
        // Controls 66 and 72 are the on and off halves of one switch, sent as a single byte.
        uint8_t byte = control == 66 ? 1 : 0;
        return device->ops->setParam(device, tq::kControlSwitch, &byte, nullptr);
    }
    case 70:
    case 75: {
        const int code = control == 70 ? tq::kControlFlag : tq::kDeadPixel;
        RecordOf<tq::kControlFlag> record;
        const int result = device->ops->getParam(device, code, record.bytes, nullptr);
        if (result == 1)
            *static_cast<uint8_t*>(data) = record.get<uint8_t>(control == 70 ? tq::controlflag::kFlag : tq::deadpixel::kCorrection);
        return result;
    }
    case 71: {
        RecordOf<tq::kControlFlag> record;
        const int result = device->ops->getParam(device, tq::kControlFlag, record.bytes, nullptr);
        if (result != 1)
            return result;
        // Takes the new flag from value, not data, and reduces it to 0 or 1; control 70 reads the
        // same byte back.
        record.set<uint8_t>(tq::controlflag::kFlag, value != 0 ? 1 : 0);
        return device->ops->setParam(device, tq::kControlFlag, record.bytes, nullptr);
    }
    case 74: {
        RecordOf<tq::kDeadPixel> record;
        const int result = device->ops->getParam(device, tq::kDeadPixel, record.bytes, nullptr);
        if (result != 1)
            return result;
        // The correction byte is stored exactly as the caller gives it, and control 75 returns it.
        // The read before it keeps the record's other fields, such as the on byte used by
        // CameraSetDeadPixelCorrectionState.
        record.set<uint8_t>(tq::deadpixel::kCorrection, *static_cast<uint8_t*>(data));
        return device->ops->setParam(device, tq::kDeadPixel, record.bytes, nullptr);
    }
    case 226:
        // For 226 and 227 the caller's memory goes straight to the driver with no size, so it must
        // already have the layout and length of the driver's control record.
        return device->ops->setParam(device, tq::kControlRecord, data, nullptr);
    case 227:
        return device->ops->getParam(device, tq::kControlRecord, data, nullptr);
    default:
        return -2;
    }
}

// Largest frame, window, region of interest and resolution modes.

#include <algorithm>

#include <platform/Clock.h>
#include <platform/MessageBox.h>

#include <yrgige/Protocol.h>
#include <yrgige/YRGigE_WP.h>

#include "CameraTypes.h"
#include "Capture.h"
#include "Device.h"
#include "ExportCall.h"
#include "Requests.h"

using namespace yrgige;

namespace {

namespace p = protocol;

// Changes only the table entry, cut to 16 bits. The sensor sees it when a write function follows.
void setSlot(Device& device, int k, int value)
{
    device.slots[size_t(k)].value = static_cast<uint16_t>(value);
}

int slotValue(const Device& device, int k)
{
    return device.slots[size_t(k)].value;
}

// Writes the register whose number slot k holds.
void writeRegOf(Device& device, int k, int value)
{
    // The value need not be the slot's own: window sizes go out with 4 added and starts with the
    // region's offset, while the slot keeps the plain figure.
    writeSensor8(device, device.slots[size_t(k)].reg, static_cast<uint16_t>(value));
}

void writeSlotRegister(Device& device, int k)
{
    writeRegOf(device, k, slotValue(device, k));
}

// Register 0x5A06 before a change of the sensor window, and 50 ms for the camera.
void prepareWindowChange(Device& device)
{
    // Types 13 and 14 return without a write or a wait; type 14 stops its stream around the window
    // change instead.
    const int type = device.cameraType;
    uint32_t value = 0;
    if (type == 1 || type == 2 || type == 4 || type == 5 || type == 7 || type == 8)
        value = 0x0089;
    else if (type == 9 || type == 10 || type == 15 || type == 16)
        value = 0x0011;
    else
        return;
    writeRegisters(device, p::kRegWindowChange, {value});
    platform::sleepMs(50);
}

// Frees the buffers and sets the frame and region size (the caller holds the thread).
void resize(Device& device, int width, int height)
{
    // The buffers go first because they were made for the old size. Each caller must go on to
    // finishSetUp to get new ones. A resolution mode ends here too, while the region's start is
    // left alone.
    releaseCapture(device);
    device.resolutionMode = 0;
    device.width = width;
    device.height = height;
    device.roiWidth = width;
    device.roiHeight = height;
}

YR_STATUS finishSetUp(Device& device)
{
    const YR_STATUS status = setUpCapture(device);
    // Without buffers capture cannot run; YR_StartCapture then says so.
    if (status != YR_SUCCESS)
        device.captureInitialised = false;
    return status;
}

int lineLength(int width)
{
    // The branches meet at 514, where 514 + 1134 = 1648. Above a width of 1040 the second line's 2
    // * width + 94 is the larger: 600 gives 1734 and 1280 gives 2654.
    const int length = width >= 514 ? width + 1134 : 1648;
    return std::max(length, 2 * width + 94);
}

bool largestFrame(const Device& device, int& maxWidth, int& maxHeight)
{
    // A type without an entry, or with a width of 0 in it, has no known size; the outputs then
    // stay as they were.
    const CameraTypeInfo* info = cameraTypeInfo(device.cameraType);
    if (info == nullptr || info->maxWidth == 0)
        return false;
    maxWidth = info->maxWidth;
    maxHeight = info->maxHeight;
    return true;
}

// The type-14 sensor window: stream off, frame and line length, window, output size, on.
void writeType14Window(Device& device, int width, int height, int xStart, int yStart, int xEnd, int yEnd)
{
    // Slot 19 must hold the line length for this width already, so both callers set it first.
    const int length = slotValue(device, 19);
    writeSensorSingle16(device, 0x0100, 0);
    const uint16_t writes[][2] = {
        {0x0340, uint16_t(height + 143)}, {0x0342, uint16_t(length + 256)}, {0x0344, uint16_t(xStart)},
        {0x0346, uint16_t(yStart)},       {0x0348, uint16_t(xEnd)},         {0x034A, uint16_t(yEnd)},
        {0x034C, uint16_t(width)},        {0x034E, uint16_t(height)},
    };
    // The end column and row are inclusive. The full 1280 x 1024 window runs from 112 to 1391 and
    // from 8 to 1031, with a frame length of 1167 and a line length of 2654 + 256 = 2910.
    for (const auto& write : writes)
        writeSensor16(device, write[0], write[1]);
    writeSensorSingle16(device, 0x0100, 1);
}

YR_STATUS setFullWindow(Device& device, int width, int height)
{
    // Sets a window from the sensor's origin. Apart from type 13, each case frees the buffers,
    // stores the size in slots 3 and 4, writes the registers and sets capture up again. The caller
    // must have paused capture and checked the size.
    const int type = device.cameraType;
    switch (type) {
    case 4:
    case 5:
    case 7:
    case 8:
        prepareWindowChange(device);
        resize(device, width, height);
        // These types keep the last column and row, not the size, and YR_GetResolution adds the 1
        // back. The register gets 4 more: a width of 2592 is 2591 in the slot and 2595 in the
        // register.
        setSlot(device, 3, width - 1);
        setSlot(device, 4, height - 1);
        writeRegOf(device, 3, slotValue(device, 3) + 4);
        writeRegOf(device, 4, slotValue(device, 4) + 4);
        if (type == 7 || type == 8) {
            // With mirrored columns the start is 18, the same as mode 0 has in applyModeSlots.
            // Otherwise slot 1 keeps its value.
            if (device.mirrorMode == 2 || device.mirrorMode == 3)
                setSlot(device, 1, 18);
            writeRegOf(device, 20, 0);
            writeRegOf(device, 21, 0);
            writeRegOf(device, 1, slotValue(device, 1));
            writeRegOf(device, 2, 54);
        } else if (type == 5) {
            writeRegOf(device, 20, 0);
            writeRegOf(device, 21, 0);
            writeRegOf(device, 1, 32);
            writeRegOf(device, 2, 20);
            // 142 and 25 are also the blanking pair of mode 0 in applyModeSlots.
            writeRegOf(device, 16, 142);
            writeRegOf(device, 17, 25);
        } else {
            writeRegOf(device, 1, 20);
            writeRegOf(device, 2, 12);
        }
        platform::sleepMs(20);
        return finishSetUp(device);
    case 1:
    case 2:
        prepareWindowChange(device);
        resize(device, width, height);
        setSlot(device, 3, width);
        setSlot(device, 4, height);
        // Keeps slot 3 plus slot 16 at 660 for narrow windows: a width of 320 gives 340.
        // YR_SetSnapExpTime divides by that sum.
        if (width < 566)
            setSlot(device, 16, 660 - width);
        writeSlotRegister(device, 1);
        writeSlotRegister(device, 2);
        writeSensor8(device, 0x04, uint16_t(slotValue(device, 3)));
        writeSensor8(device, 0x03, uint16_t(slotValue(device, 4)));
        writeSlotRegister(device, 16);
        platform::sleepMs(20);
        return finishSetUp(device);
    case 9:
    case 10: {
        // Checked before the buffers are freed, so a refused width leaves the present size in use.
        // 1280 passes and 1288 does not.
        if (width % 16 != 0)
            return YR_ERR_PARAM;
        prepareWindowChange(device);
        resize(device, width, height);
        setSlot(device, 3, width - 1);
        setSlot(device, 4, height - 1);
        // The status is held back so that the sensor gets its window even when the buffers could
        // not be set up.
        const YR_STATUS status = finishSetUp(device);
        writeSensorAddress16(device, 0xC3, 1);
        // The high byte is the last block of 8 columns. Adding 255 before the cut to 16 bits
        // subtracts 1 from it: 1280 / 8 + 255 = 415 = 0x19F, which leaves 0x9F00, block 159.
        writeSensorAddress16(device, 0x100, uint16_t((width / 8 + 255) << 8));
        writeSensorAddress16(device, 0x101, 0);
        writeSensorAddress16(device, 0x102, uint16_t(height - 1));
        platform::sleepMs(20);
        return status;
    }
    case 13:
        // Type 13 has one fixed frame, so the requested size is ignored and neither buffers nor
        // registers change.
        setSlot(device, 3, 1280);
        setSlot(device, 4, 1024);
        device.mirrorMode = 0;
        return YR_SUCCESS;
    case 14:
        resize(device, width, height);
        setSlot(device, 19, lineLength(width));
        setSlot(device, 3, width);
        setSlot(device, 4, height);
        // Below a width of 80 the end column stays at 192, which is 80 past the start, so the
        // sensor window gets no narrower although the output does.
        writeType14Window(device, width, height, 112, 8, width < 80 ? 192 : width + 111, height + 7);
        return finishSetUp(device);
    case 15:
    case 16:
        prepareWindowChange(device);
        resize(device, width, height);
        setSlot(device, 3, width);
        setSlot(device, 4, height);
        // The same registers that writeRegion sets, here for a start of 0, 0.
        writeSensor16(device, 0x300A, uint16_t(height + 30));
        writeSensor16(device, 0x3004, 2);
        writeSensor16(device, 0x3002, 4);
        writeSensor16(device, 0x3008, uint16_t(width + 5));
        writeSensor16(device, 0x3006, uint16_t(height + 7));
        return finishSetUp(device);
    default:
        return YR_ERR_NO_DEVICE;
    }
}

// Which axes of the delivered image run the other way on the sensor.
void sensorFlips(int type, int mirror, bool& flipX, bool& flipY)
{
    // The two groups run their rows in opposite directions, so the same mirror mode flips Y on one
    // and not on the other: mode 0 flips it for type 1 but not for type 5. Columns flip for modes
    // 2 and 3 on each type.
    const bool firstGroup = type == 1 || type == 2 || type == 4 || type == 8 || type == 10 || type == 15;
    // Modes out of range count as the nearest one: -1 as 0 and 5 as 3.
    const int m = std::clamp(mirror, 0, 3);
    flipX = m >= 2;
    flipY = firstGroup ? (m == 0 || m == 2) : (m == 1 || m == 3);
}

bool refuse(const Device& device, const char* text)
{
    // Types 9 and 10 are refused without a message box. The result is false in each case, so a
    // check can return this call directly.
    if (device.cameraType != 9 && device.cameraType != 10)
        platform::messageBox(text, "Error");
    return false;
}

// The checks of a region: start aligned and on the sensor, size aligned, positive and
// within the sensor from the start on.
bool acceptableRegion(const Device& device, int x, int y, int width, int height, int sensorX, int sensorY,
                      int maxWidth, int maxHeight)
{
    const bool sixteenPixelColumns = device.cameraType == 9 || device.cameraType == 10;
    const int columnStep = sixteenPixelColumns ? 16 : 4;
    // Types 9 and 10 are tested in image coordinates and the others in sensor coordinates, where a
    // flipped axis can move the start off the column step.
    const int testedX = sixteenPixelColumns ? x : sensorX;
    const int testedY = sixteenPixelColumns ? y : sensorY;
    // The sign is tested before the remainder. On a flipped axis, a region past the image's edge
    // gives a negative start and is refused here.
    if (testedX < 0 || testedY < 0 || testedX % columnStep != 0 || testedY % 2 != 0 || testedX > maxWidth ||
        testedY > maxHeight)
        return refuse(device, "Invalible Parameter 1or2!");
    // The sums use image coordinates for each type, so the far edge is tested in the same terms
    // the caller used.
    if (height <= 0 || height % 2 != 0 || width <= 0 || width % columnStep != 0 || height > maxHeight ||
        width > maxWidth || x + width > maxWidth || y + height > maxHeight)
        return refuse(device, "Invalible Parameter 3or4!");
    return true;
}

bool takesRegion(int type)
{
    switch (type) {
    case 1: case 2: case 4: case 5: case 7: case 8: case 9: case 10: case 14: case 15: case 16:
        return true;
    default:
        return false;
    }
}

// Takes a start in sensor coordinates, already flipped by YR_SetROI and accepted by
// acceptableRegion, and writes slots and registers together.
void writeRegion(Device& device, int width, int height, int sx, int sy)
{
    switch (device.cameraType) {
    case 1:
    case 2:
        setSlot(device, 3, width);
        setSlot(device, 4, height);
        if (width < 566)
            setSlot(device, 16, 660 - width);
        // The offset goes only into the register. Slots 1 and 2 keep the full frame's start, so
        // one region's offset does not add to the next.
        writeRegOf(device, 1, slotValue(device, 1) + sx);
        writeRegOf(device, 2, slotValue(device, 2) + sy);
        writeRegOf(device, 3, width);
        writeRegOf(device, 4, height);
        writeSlotRegister(device, 16);
        break;
    case 4:
    case 5:
    case 7:
    case 8:
        setSlot(device, 3, width - 1);
        setSlot(device, 4, height - 1);
        writeRegOf(device, 1, slotValue(device, 1) + sx);
        writeRegOf(device, 2, slotValue(device, 2) + sy);
        writeRegOf(device, 3, slotValue(device, 3) + 4);
        writeRegOf(device, 4, slotValue(device, 4) + 4);
        break;
    case 9:
    case 10:
        setSlot(device, 3, width - 1);
        setSlot(device, 4, height - 1);
        writeSensorAddress16(device, 0xC3, 1);
        // The last block goes in the high byte and the first in the low. A width of 640 from
        // column 320 gives 960 / 8 + 255 = 375 = 0x177 and 320 / 8 = 0x28, which leaves 0x7728:
        // blocks 40 to 119.
        writeSensorAddress16(device, 0x100, uint16_t(((width + sx) / 8 + 255) << 8 | sx / 8));
        writeSensorAddress16(device, 0x101, uint16_t(sy));
        writeSensorAddress16(device, 0x102, uint16_t(height + sy - 1));
        break;
    case 14: {
        setSlot(device, 3, width);
        setSlot(device, 4, height);
        // Must precede writeType14Window, which reads the line length from slot 19.
        setSlot(device, 19, lineLength(width));
        const int xs = slotValue(device, 1) + sx + 112;
        const int ys = slotValue(device, 2) + sy + 8;
        // A narrow region keeps a sensor window 80 columns on from its start, as in setFullWindow.
        writeType14Window(device, width, height, xs, ys, width < 80 ? xs + 80 : xs + width - 1, ys + height - 1);
        break;
    }
    case 15:
    case 16: {
        setSlot(device, 3, width);
        setSlot(device, 4, height);
        const int x0 = slotValue(device, 1) + sx;
        const int y0 = slotValue(device, 2) + sy;
        writeSensor16(device, 0x300A, uint16_t(height + 30));
        writeSensor16(device, 0x3004, uint16_t(x0 + 2));
        writeSensor16(device, 0x3002, uint16_t(y0 + 4));
        writeSensor16(device, 0x3008, uint16_t(x0 + width + 5));
        writeSensor16(device, 0x3006, uint16_t(y0 + height + 7));
        break;
    }
    default:
        break;
    }
}

// slot3 and slot4 are the last column and row read from the sensor; width and height are the frame
// delivered. {2047, 1535, 1024, 768} reads 2048 x 1536 and halves it both ways.
struct ModeWindow {
    int slot3, slot4, width, height;
};

// Binning and skipping modes: the sensor window (slots 3 and 4) and the delivered size.
bool modeWindow(int type, int mode, ModeWindow& window)
{
    static const ModeWindow type78[4] = {{2591, 1943, 2592, 1944}, {2047, 1535, 1024, 768},
                                         {1599, 1199, 800, 600},   {2559, 1919, 640, 480}};
    static const ModeWindow type5[4] = {{2047, 1535, 2048, 1536}, {2047, 1535, 1024, 768},
                                        {1599, 1199, 800, 600},   {2559, 1919, 640, 480}};
    static const ModeWindow type4[3] = {{1279, 1023, 1280, 1024}, {1279, 959, 640, 480}, {1279, 959, 320, 240}};
    // Type 4 has no mode 3. This limit also protects the tables in applyModeSlots, which are
    // indexed without a test of their own.
    const int modes = type == 4 ? 3 : 4;
    if (mode < 0 || mode >= modes)
        return false;
    window = type == 4 ? type4[mode] : type == 5 ? type5[mode] : type78[mode];
    return true;
}

// Fills the slots only; writeModeRegisters sends them afterwards. The mode must have passed
// modeWindow.
void applyModeSlots(Device& device, int mode)
{
    const int type = device.cameraType;
    const bool mirroredColumns = device.mirrorMode == 2 || device.mirrorMode == 3;
    if (type == 7 || type == 8) {
        static const int addressMode[4] = {0, 17, 17, 51};
        static const int columnStart[4] = {18, 20, 20, 24};
        setSlot(device, 20, addressMode[mode]);
        setSlot(device, 21, addressMode[mode]);
        // Without mirrored columns slot 1 keeps its value, which writeModeRegisters then sends as
        // it is.
        if (mirroredColumns)
            setSlot(device, 1, columnStart[mode]);
    } else if (type == 5) {
        // The mask 0x23 covers the bits of each mode: going from mode 3 to mode 1 clears 0x22 and
        // sets 0x01.
        static const int addressBits[4] = {0, 0x01, 0x01, 0x22};
        static const int blanking[4][2] = {{142, 25}, {22, 40}, {22, 30}, {21, 31}};
        // A mode's bits replace those of the mode before it.
        setSlot(device, 20, mode == 0 ? 0 : (slotValue(device, 20) & ~0x23) | addressBits[mode]);
        setSlot(device, 21, mode == 0 ? 0 : (slotValue(device, 21) & ~0x23) | addressBits[mode]);
        setSlot(device, 16, blanking[mode][0]);
        setSlot(device, 17, blanking[mode][1]);
    } else {
        // Each of type 4's reduced modes has its bits in a slot of its own, so both slots are
        // rewritten to clear the other mode's. In slot 22 the mask spares bits 8 to 11, where
        // snapshotSlot22 keeps the trigger source.
        setSlot(device, 0, (slotValue(device, 0) & ~0x18) | (mode == 1 ? 0x18 : 0));
        setSlot(device, 22, (slotValue(device, 22) & ~0x0C) | (mode == 2 ? 0x0C : 0));
    }
}

// Runs after applyModeSlots and sends what it stored. Starts written as fixed numbers do not go
// into slots 1 and 2.
void writeModeRegisters(Device& device)
{
    const int type = device.cameraType;
    writeSlotRegister(device, 3);
    writeSlotRegister(device, 4);
    if (type == 7 || type == 8) {
        writeSlotRegister(device, 20);
        writeSlotRegister(device, 21);
        writeSlotRegister(device, 1);
        writeRegOf(device, 2, 54);
    } else if (type == 5) {
        writeSlotRegister(device, 20);
        writeSlotRegister(device, 21);
        writeRegOf(device, 1, 32);
        writeRegOf(device, 2, 20);
        writeSlotRegister(device, 16);
        writeSlotRegister(device, 17);
    } else {
        writeSlotRegister(device, 0);
        writeSlotRegister(device, 22);
        writeRegOf(device, 1, 20);
        writeRegOf(device, 2, 12);
    }
}

}  // namespace

YRGIGE_API YR_STATUS YR_GetMaxResolution(int* width, int* height, int index)
{
    return exportCall("YR_GetMaxResolution", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (width == nullptr || height == nullptr)
            return YR_ERR_PARAM;
        // A type without a known frame answers a width of 0 along with the error.
        if (!largestFrame(device, *width, *height)) {
            *width = 0;
            return YR_ERR_NO_DEVICE;
        }
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetResolution(YR_Resolution* resolution, int index)
{
    return exportCall("YR_GetResolution", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (resolution == nullptr)
            return YR_ERR_PARAM;
        // Slots 3 and 4 hold the size for the first group and the last column and row for the
        // second. In a reduced mode this is the window on the sensor: 2048 x 1536 for type 5 in
        // mode 1, although the frame is 1024 x 768.
        switch (device.cameraType) {
        case 1: case 2: case 14: case 15: case 16:
            resolution->width = slotValue(device, 3);
            resolution->height = slotValue(device, 4);
            break;
        case 4: case 5: case 7: case 8: case 9: case 10:
            resolution->width = slotValue(device, 3) + 1;
            resolution->height = slotValue(device, 4) + 1;
            break;
        case 13:
            resolution->width = 1280;
            resolution->height = 1024;
            break;
        default:
            return YR_ERR_NO_DEVICE;
        }
        // Asking for the size also sets the region's size, so this getter changes the device.
        device.roiWidth = resolution->width;
        device.roiHeight = resolution->height;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetResolution(int, int, int width, int height, int index)
{
    // The first two arguments are unnamed and not used: the window starts at the sensor's origin,
    // and YR_SetROI is the way to place one elsewhere.
    return exportCall("YR_SetResolution", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_SetResolution", index, YR_ERR_PARAM, YR_ERR_FAILED);
        int maxWidth = 0;
        int maxHeight = 0;
        if (!largestFrame(device, maxWidth, maxHeight))
            return YR_ERR_NO_DEVICE;
        // An empty or negative window has no frame to capture.
        if (width <= 0 || height <= 0)
            return YR_ERR_PARAM;
        // One side too large replaces both: on a 1280 x 1024 sensor a request for 1400 x 600 gives
        // 1280 x 1024.
        if (width > maxWidth || height > maxHeight) {
            width = maxWidth;
            height = maxHeight;
        }
        // Holds the capture thread until the function returns, because the buffers are freed and
        // made again meanwhile. The argument checks come first, so a refused size does not
        // interrupt capture.
        CapturePause pause(device);
        return setFullWindow(device, width, height);
    });
}

YRGIGE_API YR_STATUS YR_SetROI(int x, int y, int width, int height, int index)
{
    return exportCall("YR_SetROI", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_SetROI", index, YR_ERR_PARAM, YR_ERR_FAILED);
        const int type = device.cameraType;
        if (!takesRegion(type))
            return YR_ERR_NO_DEVICE;
        CapturePause pause(device);
        if (type != 14)
            prepareWindowChange(device);
        int maxWidth = 0;
        int maxHeight = 0;
        largestFrame(device, maxWidth, maxHeight);
        bool flipX = false;
        bool flipY = false;
        sensorFlips(type, device.mirrorMode, flipX, flipY);
        // A flipped axis is measured from the other edge: with a maximum of 1280, x = 100 and
        // width = 640 start at sensor column 540.
        const int sensorX = flipX ? maxWidth - x - width : x;
        const int sensorY = flipY ? maxHeight - y - height : y;
        if (!acceptableRegion(device, x, y, width, height, sensorX, sensorY, maxWidth, maxHeight))
            return YR_ERR_PARAM;
        resize(device, width, height);
        // resize sets only the region's size. The start is kept in the caller's coordinates, so
        // YR_GetROI answers what was asked for and not the flipped position.
        device.roiX = x;
        device.roiY = y;
        // The status is returned only after the region is written, so the sensor and the slots
        // match the new size even without buffers.
        const YR_STATUS status = finishSetUp(device);
        writeRegion(device, width, height, sensorX, sensorY);
        platform::sleepMs(20);
        return status;
    });
}

YRGIGE_API YR_STATUS YR_GetROI(int* x, int* y, int* width, int* height, int index)
{
    return exportCall("YR_GetROI", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (x == nullptr || y == nullptr || width == nullptr || height == nullptr)
            return YR_ERR_PARAM;
        // Type 13 cannot set a region but may read the stored one.
        if (!takesRegion(device.cameraType) && device.cameraType != 13)
            return YR_ERR_NO_DEVICE;
        *x = device.roiX;
        *y = device.roiY;
        *width = device.roiWidth;
        *height = device.roiHeight;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetParamInfo(int kind, int** record, int index)
{
    return exportCall("YR_GetParamInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        // Kind 0 is the only one answered. The caller supplies the memory, which must hold four
        // ints: x, y, width and height.
        if (kind != 0 || record == nullptr || *record == nullptr)
            return YR_ERR_PARAM;
        int* values = *record;
        values[0] = device.roiX;
        values[1] = device.roiY;
        values[2] = device.roiWidth;
        values[3] = device.roiHeight;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetImageChannel(int* channels, int index)
{
    return exportCall("YR_GetImageChannel", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (channels == nullptr)
            return YR_ERR_PARAM;
        *channels = device.channels;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetResolutionMode(int mode, int index)
{
    return exportCall("YR_SetResolutionMode", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_SetResolutionMode", index, YR_ERR_PARAM, YR_ERR_FAILED);
        const int type = device.cameraType;
        // Types with a known sensor but no modes answer YR_ERR_NOT_SUPPORTED, which sets them
        // apart from types that are not known here.
        switch (type) {
        case 4: case 5: case 7: case 8:
            break;
        case 1: case 2: case 9: case 10: case 14: case 15: case 16:
            return YR_ERR_NOT_SUPPORTED;
        default:
            return YR_ERR_NO_DEVICE;
        }
        ModeWindow window{};
        if (!modeWindow(type, mode, window)) {
            platform::messageBox("Invalible Mode!", "Error");
            return YR_ERR_FAILED;
        }
        CapturePause pause(device);
        // Writes 0 to the window-change register, where prepareWindowChange would write 0x0089 for
        // these types.
        writeRegisters(device, p::kRegWindowChange, {0});
        platform::sleepMs(50);
        releaseCapture(device);
        setSlot(device, 3, window.slot3);
        setSlot(device, 4, window.slot4);
        applyModeSlots(device, mode);
        // The frame has the delivered size and the region the sensor window's: mode 3 of type 7
        // gives a 640 x 480 frame with a region of 2560 x 1920. The sizes must be set before
        // finishSetUp makes the buffers.
        device.width = window.width;
        device.height = window.height;
        device.roiWidth = window.slot3 + 1;
        device.roiHeight = window.slot4 + 1;
        writeModeRegisters(device);
        const YR_STATUS status = finishSetUp(device);
        device.resolutionMode = mode;
        return status;
    });
}

// CTQVORERE image geometry: preview and capture resolutions and regions of interest, the
// windows given in image coordinates, media type and snap mode.

#include <algorithm>

#include "TQVORERE.h"

namespace vantri {

namespace {

// Sets and reads the preview and capture geometry, the trigger and measuring windows, the media
// type and the snap mode. Capture geometry is only stored, in the object and in the current
// parameter team, until a capture applies it; preview geometry is sent to the device with the
// stream stopped around the change. Windows in image coordinates are first mapped through the
// rotation and the offset of the region they lie in, and image regions are then aligned and
// clamped. The capability copy supplies the tables of resolutions, media types and trigger modes
// that arguments are checked against.
constexpr int kMinimumSide = 4;

bool anyUnaligned(int a, int b, int c, int d)
{
    // The OR gathers the low bits of the four values, so one test covers them. 8, 16, 640 and 480
    // give 0; changing the 8 to a 6 leaves bit 1 set.
    return ((a | b | c | d) & 3) != 0;
}

}  // namespace

// The region is aligned, then clamped to the full resolution it lies in: the capture
// resolution's entry, or the entry of the resolution the camera streams now.
void CTQVORERE::NormalizeRoi(int& x, int& y, int& width, int& height, bool capture)
{
    // The preview index is asked of the device, while the capture index is the stored one, because
    // capture geometry is not on the device between captures.
    int index = captureResolution.index;
    if (!capture)
        wrapper->call(&TqcamLogicDeviceOps::getImageSizeSel, &index);
    const HalixResolution reference = resolutionEntry(index, capture ? captureResolution : previewResolution);
    width = std::max(width, kMinimumSide);
    height = std::max(height, kMinimumSide);
    x = std::max(x, 0);
    y = std::max(y, 0);
    // One unaligned value sends all four through rounding down: x, width and height to multiples
    // of 4, y to a multiple of 2. For example x 5, y 7, 643 x 481 becomes x 4, y 6, 640 x 480. The
    // mask keeps the low 16 bits.
    if (anyUnaligned(x, y, width, height)) {
        x = (x & ~3) & 0xFFFF;
        width = (width & ~3) & 0xFFFF;
        height = (height & ~3) & 0xFFFF;
        y = (y & ~1) & 0xFFFF;
    }
    // The camera's minimum is applied after the alignment, so it wins over the rounded size.
    width = std::max(width, capabilityCopy.minWidth);
    height = std::max(height, capabilityCopy.minHeight);
    width = std::min(width, reference.width);
    x = std::max(x, reference.horizontalOffset);
    // A region running past the right edge is not shifted but widened to the full width. In a 1280
    // wide resolution at offset 0, x 800 with width 640 ends at 1440, so it becomes x 0 with width
    // 1280.
    if (x + width > reference.horizontalOffset + reference.width) {
        width = reference.width;
        x = reference.horizontalOffset;
    }
    y = std::max(y, reference.verticalOffset);
    height = std::min(height, reference.height);
    // The vertical side is handled on its own: a region too low takes the full height and keeps
    // its horizontal extent.
    if (y + height > reference.verticalOffset + reference.height) {
        height = reference.height;
        y = reference.verticalOffset;
    }
}

// Returns the fallback when the table is absent or the index lies outside it, so callers need no
// check of their own.
HalixResolution CTQVORERE::resolutionEntry(int index, const HalixResolution& fallback) const
{
    const HalixTable<HalixResolution>& table = capabilityCopy.resolutions;
    if (table.entries && index >= 0 && index < table.count)
        return table.entries[index];
    return fallback;
}

// Converts a window given on the image as shown, rotated or not, into sensor coordinates. The
// result is not clamped here.
CTQVORERE::Window CTQVORERE::MapWindowToSensor(Window window, bool capture)
{
    int trigger = 0;
    wrapper->call(&TqcamLogicDeviceOps::getTriggerMode, &trigger);
    Window reference{};
    // With a trigger mode set, the trigger region is the reference and the capture flag plays no
    // part.
    if (trigger != 0) {
        int roi = 0;
        wrapper->call(&TqcamLogicDeviceOps::getImageSizeForTrig, &roi, &reference.x, &reference.y, &reference.width,
                      &reference.height);
    } else {
        HalixResolution record = captureResolution;
        if (!capture) {
            int roi = 0;
            record = previewResolution;
            readPreviewGeometry(record, roi);
        }
        reference = Window{record.horizontalOffset, record.verticalOffset, record.width, record.height};
    }
    int currentRotation = 0;
    CameraGetRotation(&currentRotation);
    Window rotated = window;
    // A quarter turn swaps width and height and measures one axis from the opposite edge. In a
    // 1280 x 960 region, the window x 100, y 50, 200 x 150 becomes x 50, y 960 - 100 - 200 = 660,
    // 150 x 200 for rotation 1, and x 1280 - 50 - 150 = 1080, y 100, 150 x 200 for rotation 2.
    // Other rotation values leave it as given.
    if (currentRotation == 1)
        rotated = Window{window.y, reference.height - window.x - window.width, window.height, window.width};
    else if (currentRotation == 2)
        rotated = Window{reference.width - window.y - window.height, window.x, window.height, window.width};
    // The offset is added last, because the rotation works relative to the region's own corner.
    return Window{rotated.x + reference.x, rotated.y + reference.y, rotated.width, rotated.height};
}

void CTQVORERE::SaveCaptureGeometry()
{
    // Stores into whichever team is current. The preview setters call this too, after the device
    // has accepted their change.
    teams.writeTeam(teams.currentTeam(), captureTeamValues());
}

int CTQVORERE::CameraSetImageSize(bool capture, int roi, int x, int y, int width, int height)
{
    if (!wrapper)
        return -3;
    NormalizeRoi(x, y, width, height, capture);
    // The capture branch makes no setter call and leaves the stream running. It marks the geometry
    // as a region whatever roi was passed, and keeps the stored index, whose full resolution the
    // region was clamped to.
    if (capture) {
        captureResolution.width = width;
        captureResolution.height = height;
        captureResolution.horizontalOffset = x;
        captureResolution.verticalOffset = y;
        captureRoi = 1;
        SaveCaptureGeometry();
        return 1;
    }
    // The state is noted before the stop so that only a stream that was playing is started again.
    const int before = state;
    if (before != kStopped)
        CameraStop();
    const int result = wrapper->call(&TqcamLogicDeviceOps::setImageSize, roi, x, y, width, height);
    if (result != 1)
        return result;
    // The stored preview geometry changes only after the device has accepted the new one.
    previewRoi = roi;
    previewResolution.width = width;
    previewResolution.height = height;
    previewResolution.horizontalOffset = x;
    previewResolution.verticalOffset = y;
    if (before == kPlaying)
        CameraPlay();
    SaveCaptureGeometry();
    return 1;
}

int CTQVORERE::CameraSetImageSizeEx(bool capture, int roi, int x, int y, int width, int height)
{
    if (!wrapper)
        return -3;
    // Mapping comes before the alignment and clamping in CameraSetImageSize, so those work on
    // sensor coordinates.
    const Window mapped = MapWindowToSensor(Window{x, y, width, height}, capture);
    return CameraSetImageSize(capture, roi, mapped.x, mapped.y, mapped.width, mapped.height);
}

int CTQVORERE::CameraSetImageSizeSel(bool capture, const HalixResolution& given)
{
    if (!wrapper)
        return -3;
    HalixResolution record = given;
    const HalixTable<HalixResolution>& table = capabilityCopy.resolutions;
    // An index outside the table is refused for capture, but for the preview it falls back to the
    // table's current entry.
    if (record.index < 0 || record.index >= table.count) {
        if (capture)
            return -4;
        record.index = table.current;
    }
    if (capture) {
        captureResolution = record;
        captureRoi = 0;
        // Size and offset are taken from the table, so for capture the caller's record effectively
        // counts by its index. Without a table, the record's own values stay.
        if (table.entries && record.index >= 0 && record.index < table.count) {
            const HalixResolution& entry = table.entries[record.index];
            captureResolution.width = entry.width;
            captureResolution.height = entry.height;
            captureResolution.horizontalOffset = entry.horizontalOffset;
            captureResolution.verticalOffset = entry.verticalOffset;
        }
        SaveCaptureGeometry();
        return 1;
    }
    const int before = state;
    if (before != kStopped)
        CameraStop();
    const int result = wrapper->call(&TqcamLogicDeviceOps::setImageSizeSel, record.index);
    if (result != 1)
        return result;
    previewRoi = 0;
    previewResolution = record;
    if (before == kPlaying)
        CameraPlay();
    SaveCaptureGeometry();
    return 1;
}

int CTQVORERE::CameraGetImageSize(bool capture, int* roi, int* x, int* y, int* width, int* height)
{
    if (!wrapper)
        return -3;
    // Starts from the stored capture values; for the preview they are overwritten by what the
    // device reports. Each output pointer may be null and is then skipped.
    HalixResolution record = captureResolution;
    int flag = captureRoi;
    if (!capture)
        readPreviewGeometry(record, flag);
    if (roi)
        *roi = flag;
    if (x)
        *x = record.horizontalOffset;
    if (y)
        *y = record.verticalOffset;
    if (width)
        *width = record.width;
    if (height)
        *height = record.height;
    return 1;
}

int CTQVORERE::CameraGetImageSizeSel(bool capture, int* selection)
{
    if (!wrapper)
        return -3;
    // The capture selection is answered from the stored record without asking the device.
    if (capture) {
        *selection = captureResolution.index;
        return 1;
    }
    return wrapper->call(&TqcamLogicDeviceOps::getImageSizeSel, selection);
}

int CTQVORERE::CameraGetCurResolution(bool capture, HalixResolution* resolution, int* roi)
{
    if (!resolution)
        return -4;
    if (!wrapper)
        return -3;
    if (capture) {
        *resolution = captureResolution;
        if (roi)
            *roi = captureRoi;
        return 1;
    }
    int flag = 0;
    readPreviewGeometry(*resolution, flag);
    if (roi)
        *roi = flag;
    return 1;
}

int CTQVORERE::CameraSetImageSizeForTrig(int roi, int x, int y, int width, int height, bool mapWindow)
{
    if (!wrapper)
        return -3;
    if (mapWindow) {
        // Mapped as a preview window, and before the clamping, which expects sensor coordinates.
        const Window mapped = MapWindowToSensor(Window{x, y, width, height}, false);
        x = mapped.x;
        y = mapped.y;
        width = mapped.width;
        height = mapped.height;
    }
    NormalizeRoi(x, y, width, height, false);
    const int before = state;
    if (before != kStopped)
        CameraStop();
    const int result = wrapper->call(&TqcamLogicDeviceOps::setImageSizeForTrig, roi, x, y, width, height);
    // A stream that was playing is restarted whatever the device answered. The trigger geometry is
    // not stored in the object or the parameter team.
    if (before == kPlaying)
        CameraPlay();
    return result;
}

int CTQVORERE::CameraSetImageSizeSelForTrig(int selection)
{
    if (!wrapper)
        return -3;
    // An index outside the table is replaced by the table's current entry instead of being
    // refused.
    if (selection < 0 || selection >= capabilityCopy.resolutions.count)
        selection = capabilityCopy.resolutions.current;
    const int before = state;
    if (before != kStopped)
        CameraStop();
    const int result = wrapper->call(&TqcamLogicDeviceOps::setImageSizeSelForTrig, selection);
    if (before == kPlaying)
        CameraPlay();
    return result;
}

int CTQVORERE::CameraSetAEWindow(int x, int y, int width, int height, bool mapWindow)
{
    if (!wrapper)
        return -3;
    // Keeps the low 16 bits of each value before mapping, so 65,546 becomes 10. The casts in the
    // call below cut the mapped values to 16 bits again.
    Window window{x & 0xFFFF, y & 0xFFFF, width & 0xFFFF, height & 0xFFFF};
    if (mapWindow)
        window = MapWindowToSensor(window, false);
    return wrapper->call(&TqcamLogicDeviceOps::setAeWindow, static_cast<uint16_t>(window.x),
                         static_cast<uint16_t>(window.y), static_cast<uint16_t>(window.width),
                         static_cast<uint16_t>(window.height));
}

int CTQVORERE::CameraSetWBWindowEx(int x, int y, int width, int height)
{
    if (!wrapper)
        return -3;
    const Window window = MapWindowToSensor(Window{x, y, width, height}, false);
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setWbWindow, static_cast<uint16_t>(window.x),
                                    static_cast<uint16_t>(window.y), static_cast<uint16_t>(window.width),
                                    static_cast<uint16_t>(window.height));
}

// The video is closed around the change. It is opened again unless the stream is stopped, whatever
// the device answered, and that answer is what the caller gets.
int CTQVORERE::setMediaTypeIndex(int index)
{
    wrapper->CloseVideo();
    const int result = wrapper->callInitialised(&TqcamLogicDeviceOps::setMediaTypeSel, index);
    if (state != kStopped)
        wrapper->OpenVideo();
    return result;
}

int CTQVORERE::CameraSetMediaType(int format)
{
    if (!wrapper)
        return -3;
    const HalixTable<HalixMediaType>& media = capabilityCopy.mediaTypes;
    const HalixMediaType* found = media.entries ? std::find_if(media.entries, media.entries + std::max(media.count, 0),
                                                               [format](const HalixMediaType& entry) {
                                                                   return entry.format == format;
                                                               })
                                                : nullptr;
    // Three cases count as not offered: no table, no entry with this format, and an entry whose
    // index is -1.
    if (!found || found == media.entries + std::max(media.count, 0) || found->index == -1)
        return -2;
    // The entry's own index field is sent, which need not equal its position in the table.
    return setMediaTypeIndex(found->index);
}

int CTQVORERE::CameraSetMediaTypeSel(int index)
{
    if (!wrapper)
        return -3;
    return setMediaTypeIndex(index);
}

int CTQVORERE::CameraGetMediaTypeSel(int* index)
{
    if (!wrapper)
        return -3;
    return wrapper->call(&TqcamLogicDeviceOps::getMediaTypeSel, index);
}

int CTQVORERE::CameraGetMediaType(int* format)
{
    if (!wrapper)
        return -3;
    // Starting at -1 keeps the table from being read if the call leaves the index unset.
    int index = -1;
    const int result = wrapper->call(&TqcamLogicDeviceOps::getMediaTypeSel, &index);
    const HalixTable<HalixMediaType>& media = capabilityCopy.mediaTypes;
    // The format is written only for an index inside the table, so a result of 1 alone does not
    // prove it was set; callers should give it a starting value.
    if (result == 1 && media.entries && index >= 0 && index < media.count)
        *format = media.entries[index].format;
    return result;
}

int CTQVORERE::CameraSetSnapMode(int mode)
{
    const HalixTable<HalixChoice>& modes = capabilityCopy.triggerModes;
    // The lowest accepted mode is the index of the first table entry, or 0 without a table. The
    // highest is the count itself: entries starting at index 1 with a count of 3 accept 1 to 3.
    const int first = modes.entries && modes.count > 0 ? modes.entries[0].index : 0;
    if (mode < first || mode > modes.count)
        return -4;
    if (!wrapper)
        return -3;
    const int result = wrapper->callInitialised(&TqcamLogicDeviceOps::setTriggerMode, static_cast<uint8_t>(mode));
    // The frame rate bookkeeping restarts only when the device accepted a mode different from the
    // cached one; setting the same mode again leaves the measured rates alone.
    if (result == 1 && mode != triggerModeCache) {
        resetRateBookkeeping();
        triggerModeCache = mode;
    }
    return result;
}

}  // namespace vantri

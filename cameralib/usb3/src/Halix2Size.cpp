// New-model image size, resolution and media type.

#include <cstring>

#include "ConfigText.h"
#include "Halix2Internal.h"
#include "Library.h"

namespace vantri {

namespace {

namespace size = tqcam::imagesize;

// Writes just the ROI flag, offsets and size. The record's other fields, such as the full width
// and height, keep their values. Any non-zero roi is stored as 1.
void putSize(SizeRecord& record, int roi, int x, int y, int width, int height)
{
    record.set<uint8_t>(size::kRoi, roi != 0 ? 1 : 0);
    record.set<int32_t>(size::kOffsetX, x);
    record.set<int32_t>(size::kOffsetY, y);
    record.set<int32_t>(size::kWidth, width);
    record.set<int32_t>(size::kHeight, height);
}

// Maps a media type to the text of the "Source" setting. Only the bit depth survives: types 11 to
// 14 differ in colour pattern but all give "RAW8". CameraGetMediaType goes the other way and takes
// the pattern from the media record. Types not listed fall back to "RAW8".
const char* sourceTextOf(int type)
{
    if (type == 3 || (type >= 11 && type <= 14))
        return "RAW8";
    if (type == 5 || (type >= 15 && type <= 18))
        return "RAW10";
    if (type == 7 || (type >= 19 && type <= 22))
        return "RAW12";
    if (type == 9)
        return "RAW14";
    if (type == 10 || (type >= 32 && type <= 35))
        return "RAW16";
    if (type == HALIX_RGB24 || type == HALIX_RGB24_PROCESSED)
        return "BGR24";
    return "RAW8";
}

// Sends a "Source" request, stopping and starting a playing camera around it.
int sendSource(CameraEntry& entry, HalixConfigText& request)
{
    TqcamDevice* device = entry.device;
    const bool playing = entry.context->playing;
    // The source is changed only while the camera is stopped. If the stop fails, its code is
    // returned and the request is not sent.
    if (playing) {
        const int stopped = device->ops->stop(device);
        if (stopped != 1)
            return stopped;
    }
    const int result = device->ops->setParam(device, tqcam::kConfigText, &request, nullptr);
    if (result != 1 || !playing)
        return result;
    // For a playing camera the caller gets the result of the restart, so 1 means that the change
    // was accepted and the camera started again.
    return device->ops->start(device);
}

// The camera's entry with device and context, without its lock.
CameraEntry* openedEntry(int cameraId)
{
    // An unknown ID and an entry lacking its device or context both end as a null pointer, which
    // callers turn into -1100; only the second case is logged.
    CameraEntry* entry = findEntry(cameraId);
    if (entry && (!entry->device || !entry->context)) {
        TQ_LOG(kLogApi, kLogError, "Device info fault(may be not created or deleted) for camera ID:%d\r\n", cameraId);
        return nullptr;
    }
    return entry;
}

}  // namespace

// Switches the device to a preset and then reads the size back, so the record holds the values the
// device reports. The capture flag only picks which record receives them; the device is switched
// either way. The result is 1 only if both the selection and the read succeed.
int selectQuickRoi(CameraEntry& entry, int index, bool capture)
{
    const int result = SetConfigTextSel(entry.device, "QuickROI", index);
    if (result != 1)
        return result;
    SizeRecord& record = capture ? entry.context->captureSize : entry.context->previewSize;
    const int read = entry.device->ops->getParam(entry.device, tqcam::kImageSize, record.bytes, nullptr);
    // The context is told after the read because one of its size records may just have changed.
    entry.context->noteFrameSizes();
    return read;
}

}  // namespace vantri

using namespace vantri;

// Answers from the size records in the context without asking the device. A non-zero capture picks
// the capture record. Each output pointer may be null, so a caller can ask for the width alone.
int vantri::halix2::CameraGetImageSize(int cameraId, int* roi, int* x, int* y, int* width, int* height, int capture)
{
    HALIX2_ENTRY(cameraId);
    const SizeRecord& record = capture ? guard.context().captureSize : guard.context().previewSize;
    const int values[5] = {record.get<uint8_t>(tqcam::imagesize::kRoi), record.get<int32_t>(tqcam::imagesize::kOffsetX),
                           record.get<int32_t>(tqcam::imagesize::kOffsetY), record.get<int32_t>(tqcam::imagesize::kWidth),
                           record.get<int32_t>(tqcam::imagesize::kHeight)};
    // The pointers must stand in the same order as the values above, as the loop pairs them by
    // index.
    int* out[5] = {roi, x, y, width, height};
    for (int i = 0; i < 5; ++i)
        if (out[i])
            *out[i] = values[i];
    API2_ENTRY("Halix2_CameraGetImageSize: CamID:%d, roi:%d, width:%d, height:%d, hoffs:%d, voffs:%d, cap:%d\r\n",
               cameraId, values[0], values[3], values[4], values[1], values[2], capture);
    return 1;
}

// A capture size is only stored in the context, and the device is left alone. A preview size is
// stored and then sent to the device, whose result is returned.
int vantri::halix2::CameraSetImageSize(int cameraId, int roi, int x, int y, int width, int height, int capture)
{
    API2_ENTRY("Halix2_CameraSetImageSize: CamID:%d, roi:%d, hoff:%d, voff:%d, width:%d, height:%d, cap:%d\r\n", cameraId,
               roi, x, y, width, height, capture);
    return holdingCallbacks(cameraId, [&](EntryGuard& guard) {
        CameraContext& context = guard.context();
        if (capture) {
            putSize(context.captureSize, roi, x, y, width, height);
            return 1;
        }
        // The record is filled first because its bytes are what setParam sends, including the
        // fields putSize leaves alone.
        putSize(context.previewSize, roi, x, y, width, height);
        return guard.device()->ops->setParam(guard.device(), tqcam::kImageSize, context.previewSize.bytes, nullptr);
    });
}

// Sets a region given in the coordinates of the displayed image, turning the offsets round when
// the image is mirrored. It starts from the device's current record, so fields not set here go
// back unchanged. The last argument is ignored: the preview size is the one updated.
int vantri::halix2::CameraSetImageSizeEx(int cameraId, int roi, int x, int y, int width, int height, int)
{
    API2_ENTRY("Halix2_CameraSetImageSizeEx: CamID:%d, roi:%d, hoff:%d, voff:%d, width:%d, height:%d\r\n", cameraId, roi,
               x, y, width, height);
    return holdingCallbacks(cameraId, [&](EntryGuard& guard) {
        TqcamDevice* device = guard.device();
        SizeRecord record;
        int result = device->ops->getParam(device, tqcam::kImageSize, record.bytes, nullptr);
        if (result != 1)
            return result;
        RecordOf<tqcam::kMirror> mirror;
        result = device->ops->getParam(device, tqcam::kMirror, mirror.bytes, nullptr);
        if (result != 1)
            return result;
        const int fullWidth = record.get<int32_t>(tqcam::imagesize::kFullWidth);
        const int fullHeight = record.get<int32_t>(tqcam::imagesize::kFullHeight);
        // This form marks the region through kRoiEx, whereas putSize uses kRoi.
        record.set<uint8_t>(tqcam::imagesize::kRoiEx, roi != 0 ? 1 : 0);
        record.set<int32_t>(tqcam::imagesize::kWidth, width);
        record.set<int32_t>(tqcam::imagesize::kHeight, height);
        // In a mirrored image x counts from the opposite edge. With a full width of 1920, x 100
        // and width 640, the offset sent is 1920 - 100 - 640 = 1180.
        record.set<int32_t>(tqcam::imagesize::kOffsetX,
                            mirror.get<uint8_t>(tqcam::mirror::kHorizontal) ? fullWidth - x - width : x);
        // The vertical offset follows the same rule with the full height, independently of the
        // horizontal mirror.
        record.set<int32_t>(tqcam::imagesize::kOffsetY,
                            mirror.get<uint8_t>(tqcam::mirror::kVertical) ? fullHeight - y - height : y);
        result = device->ops->setParam(device, tqcam::kImageSize, record.bytes, nullptr);
        if (result != 1)
            return result;
        // The preview record is read back from the device, so it holds the offsets the device
        // reports, which under mirroring can differ from the x and y passed in.
        return device->ops->getParam(device, tqcam::kImageSize, guard.context().previewSize.bytes, nullptr);
    });
}

// Chooses one of the camera's preset resolutions. A capture choice is only remembered in the
// context, while a preview choice is applied to the device through selectQuickRoi.
int vantri::halix2::CameraSetImageSizeSel(int cameraId, int selection, int capture)
{
    API2_ENTRY("Halix2_CameraSetImageSizeSel: CamID:%d, sel:%d, cap:%d\r\n", cameraId, selection, capture);
    {
        // The check has its own block so that this guard is gone before holdingCallbacks supplies
        // another one for the same camera.
        HALIX2_ENTRY(cameraId);
        const HalixTable<HalixResolution>& table = guard.context().capability.resolutions;
        // Valid selections run from 0 to count - 1, so a table of three accepts 0, 1 and 2. The
        // index is used unchecked further down.
        if (selection < 0 || selection >= table.count)
            return -4;
    }
    return holdingCallbacks(cameraId, [&](EntryGuard& guard) {
        CameraContext& context = guard.context();
        const HalixResolution& entry = context.quickRois[static_cast<size_t>(selection)];
        if (capture) {
            context.captureSelection = selection;
            context.captureReadOut = entry.readOutMode;
            // No device call fills the capture record, so its geometry is taken from the preset
            // entry, with the ROI flag 0.
            putSize(context.captureSize, 0, entry.horizontalOffset, entry.verticalOffset, entry.width, entry.height);
            return 1;
        }
        context.previewSelection = selection;
        context.previewReadOut = entry.readOutMode;
        const int result = selectQuickRoi(guard.entry(), selection, false);
        // selectQuickRoi has just overwritten the record with the device's data, so the flag can
        // only be cleared after it. A preset then reads back as not being a custom region, as in
        // the capture case.
        if (result == 1)
            context.previewSize.set<uint8_t>(tqcam::imagesize::kRoi, 0);
        return result;
    });
}

int vantri::halix2::CameraGetImageSizeSel(int cameraId, int* selection, int capture)
{
    HALIX2_ENTRY(cameraId);
    // The log line below reads through the pointer, so null has to be refused before it.
    if (!selection)
        return -4;
    *selection = capture ? guard.context().captureSelection : guard.context().previewSelection;
    API2_ENTRY("Halix2_CameraGetImageSizeSel: CamID:%d, cap:%d, sel:%d\r\n", cameraId, capture, *selection);
    return 1;
}

// Combines the stored size record with the stored preset number. Both outputs are optional, and
// the device is not asked.
int vantri::halix2::CameraGetCurResolution(int cameraId, HalixResolution* resolution, int* roi, int capture)
{
    API2_ENTRY("Halix2_CameraGetCurResolution: CamID:%d, cap:%d\r\n", cameraId, capture);
    HALIX2_ENTRY(cameraId);
    const CameraContext& context = guard.context();
    const SizeRecord& record = capture ? context.captureSize : context.previewSize;
    if (resolution) {
        resolution->reserved[0] = resolution->reserved[1] = resolution->reserved[2] = 0;
        resolution->width = record.get<int32_t>(tqcam::imagesize::kWidth);
        resolution->height = record.get<int32_t>(tqcam::imagesize::kHeight);
        resolution->horizontalOffset = record.get<int32_t>(tqcam::imagesize::kOffsetX);
        resolution->verticalOffset = record.get<int32_t>(tqcam::imagesize::kOffsetY);
        // The index is the preset last selected. CameraSetImageSize changes the size but not this
        // number, so the index need not describe the width and height returned with it.
        resolution->index = capture ? context.captureSelection : context.previewSelection;
    }
    if (roi)
        *roi = record.get<uint8_t>(tqcam::imagesize::kRoi);
    return 1;
}

// Selects the source format by its position in the list. The current "Source" text is read first
// because SdkSetConfigSel works on that request, which sendSource then passes to the device.
int vantri::halix2::CameraSetMediaTypeSel(int cameraId, int selection)
{
    API2_ENTRY("Halix2_CameraSetMediaTypeSel: CamID:%d, sel:%d\r\n", cameraId, selection);
    CameraEntry* entry = openedEntry(cameraId);
    if (!entry)
        return -1100;
    HalixConfigText request;
    int result = getConfigText(entry->device, "Source", request);
    if (result != 1)
        return result;
    result = SdkSetConfigSel(request, selection);
    return result == 1 ? sendSource(*entry, request) : result;
}

// Selects the source format by media type instead of list position. As sourceTextOf drops the
// colour pattern, types 11 and 12 send the same request.
int vantri::halix2::CameraSetMediaType(int cameraId, int type)
{
    API2_ENTRY("Halix2_CameraSetMediaType: CamID:%d, type:%d\r\n", cameraId, type);
    CameraEntry* entry = openedEntry(cameraId);
    if (!entry)
        return -1100;
    HalixConfigText request;
    const int result = getConfigText(entry->device, "Source", request);
    if (result != 1)
        return result;
    std::memset(request.value, 0, sizeof request.value);
    // At most size - 1 bytes are copied, so the cleared last byte always ends the text.
    std::strncpy(request.value, sourceTextOf(type), sizeof request.value - 1);
    return sendSource(*entry, request);
}

int vantri::halix2::CameraGetMediaTypeSel(int cameraId, int* selection)
{
    API2_ENTRY("Halix2_CameraGetMediaTypeSel: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    if (!selection)
        return -4;
    return currentConfigIndex(guard.device(), "Source", selection);
}

// Builds the type from two sources: the "Source" text gives the bit depth and the media record
// gives the colour pattern. Both reads must succeed before the output is written.
int vantri::halix2::CameraGetMediaType(int cameraId, int* type)
{
    API2_ENTRY("Halix2_CameraGetMediaType: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    if (!type)
        return -4;
    HalixConfigText request;
    int result = getConfigText(guard.device(), "Source", request);
    if (result != 1)
        return result;
    RecordOf<tqcam::kMediaInfo> media;
    result = guard.device()->ops->getParam(guard.device(), tqcam::kMediaInfo, media.bytes, nullptr);
    if (result != 1)
        return result;
    const int pattern = media.get<int32_t>(tqcam::media::kPattern);
    // Patterns outside 1 to 4 become index 0, the mono column, which also keeps the table lookups
    // in range.
    const int p = pattern >= 1 && pattern <= 4 ? pattern : 0;
    // By the media record's pattern: other (mono), 1 RG, 2 GR, 3 GB, 4 BG.
    static constexpr int kRaw8[5] = {3, 12, 11, 13, 14};
    // The order is by pattern and not by number: "RAW10" with pattern 1 gives 16 and with pattern
    // 2 gives 15. Sorting these values would swap the two patterns.
    static constexpr int kRaw10[5] = {5, 16, 15, 17, 18};
    static constexpr int kRaw12[5] = {7, 20, 19, 21, 22};
    static constexpr int kRaw16[5] = {10, 33, 32, 34, 35};
    // The text may fill the whole field without a terminating zero, so its length is bounded by
    // the field size.
    const std::string value(request.value, strnlen(request.value, sizeof request.value));
    // "RAW14" and "BGR24" have no table, so for them the pattern has no effect on the result.
    if (value == "RAW8")
        *type = kRaw8[p];
    else if (value == "RAW10")
        *type = kRaw10[p];
    else if (value == "RAW12")
        *type = kRaw12[p];
    else if (value == "RAW14")
        *type = HALIX_MONO14;
    else if (value == "RAW16")
        *type = kRaw16[p];
    else if (value == "BGR24")
        *type = HALIX_RGB24;
    else {
        // An unknown text leaves the caller's type untouched and returns -2.
        TQ_LOG(kLogApi, kLogError, "Source type %s cannot be recognized\r\n", value.c_str());
        return -2;
    }
    return 1;
}

// Sets the "Target" format, where the "Source" calls above set the other end. Unlike sendSource it
// does not stop and restart a playing camera.
int vantri::halix2::CameraSetImageDataType(int cameraId, int type)
{
    API2_ENTRY("Halix2_CameraSetImageDataType: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX2_ENTRY(cameraId);
    HalixConfigText request;
    const int result = getConfigText(guard.device(), "Target", request);
    if (result != 1)
        return result;
    // The 10-bit and 12-bit pattern types share the 16-bit target: type 20 gives "RAW16" here,
    // though sourceTextOf gives "RAW12" for it. Types outside these ranges, such as 3, have no
    // target text.
    const char* target = (type >= 11 && type <= 14) ? "RAW8"
                       : ((type >= 15 && type <= 22) || (type >= 32 && type <= 35)) ? "RAW16"
                       : (type == HALIX_RGB24 || type == HALIX_RGB24_PROCESSED) ? "BGR24" : nullptr;
    // Without a target text the request goes back to the device just as it was read.
    if (target) {
        std::memset(request.value, 0, sizeof request.value);
        std::strncpy(request.value, target, sizeof request.value - 1);
    }
    return guard.device()->ops->setParam(guard.device(), tqcam::kConfigText, &request, nullptr);
}

// Trigger-mode forms: the preview size of the model in use.

int vantri::halix2::CameraGetImageSizeForTrig(int cameraId, int* roi, int* x, int* y, int* width, int* height)
{
    API2_ENTRY("Halix2_CameraGetImageSizeForTrig: CamID:%d\r\n", cameraId);
    // The final 0 picks the preview record, so trigger mode has no size of its own.
    return driverModelMode() == 2 ? Halix2_CameraGetImageSize(cameraId, roi, x, y, width, height, 0)
                                  : Halix1_CameraGetImageSize(cameraId, roi, x, y, width, height, 0);
}

// Changes the same preview size as CameraSetImageSize with capture 0, so the setting also holds
// outside trigger mode.
int vantri::halix2::CameraSetImageSizeForTrig(int cameraId, int roi, int x, int y, int width, int height)
{
    API2_ENTRY("Halix2_CameraSetImageSizeForTrig: CamID:%d\r\n", cameraId);
    return driverModelMode() == 2 ? Halix2_CameraSetImageSize(cameraId, roi, x, y, width, height, 0)
                                  : Halix1_CameraSetImageSize(cameraId, roi, x, y, width, height, 0);
}

// Takes mirroring into account as CameraSetImageSizeEx does, which the plain form above does not.
int vantri::halix2::CameraSetImageSizeForTrigEx(int cameraId, int roi, int x, int y, int width, int height)
{
    API2_ENTRY("Halix2_CameraSetImageSizeForTrigEx: CamID:%d\r\n", cameraId);
    return driverModelMode() == 2 ? Halix2_CameraSetImageSizeEx(cameraId, roi, x, y, width, height, 0)
                                  : Halix1_CameraSetImageSizeEx(cameraId, roi, x, y, width, height, 0);
}

// Reports the preview preset, the same number CameraGetImageSizeSel gives for capture 0.
int vantri::halix2::CameraGetImageSizeSelForTrig(int cameraId, int* selection)
{
    API2_ENTRY("Halix2_CameraGetImageSizeSelForTrig: CamID:%d\r\n", cameraId);
    return driverModelMode() == 2 ? Halix2_CameraGetImageSizeSel(cameraId, selection, 0)
                                  : Halix1_CameraGetImageSizeSel(cameraId, selection, 0);
}

// Applies the preset to the device at once, because capture 0 takes the preview path of
// CameraSetImageSizeSel.
int vantri::halix2::CameraSetImageSizeSelForTrig(int cameraId, int selection)
{
    API2_ENTRY("Halix2_CameraSetImageSizeSelForTrig: CamID:%d, sel:%d\r\n", cameraId, selection);
    return driverModelMode() == 2 ? Halix2_CameraSetImageSizeSel(cameraId, selection, 0)
                                  : Halix1_CameraSetImageSizeSel(cameraId, selection, 0);
}

// Only the index of the structure is used. A width or height filled in by the caller has no
// effect, and an index outside the preset table is refused with -4 in model mode 2.
int vantri::halix2::CameraSetImageResolution(int cameraId, HalixResolution resolution, int capture)
{
    API2_ENTRY("Halix2_CameraSetImageResolution: CamID:%d, sel:%d, cap:%d\r\n", cameraId, resolution.index, capture);
    return driverModelMode() == 2 ? Halix2_CameraSetImageSizeSel(cameraId, resolution.index, capture)
                                  : Halix1_CameraSetImageSizeSel(cameraId, resolution.index, capture);
}

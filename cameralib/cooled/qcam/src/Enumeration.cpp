// Enumeration, identification and open of the cameras (qCamInit), and their release.

#include <algorithm>
#include <new>
#include <thread>

#include <qCam/CooledProtocol.h>
#include <qCyUsb/qCyUsb.h>
#include <qGigE/qGigE.h>
#include <qWinUsb/qWinUsb.h>

#include "CameraTable.h"
#include "ColourStep.h"
#include "Capture.h"
#include "Cooler.h"
#include "Eeprom.h"
#include "ExportCall.h"
#include "Identification.h"
#include "Requests.h"
#include "TypeCodes.h"
#include "UsbAppliers.h"

namespace qcam {

namespace e = protocol::eeprom;

namespace {

constexpr std::uint32_t kColourTableBytes = 0x3000000;
constexpr std::size_t kTransformTerms = 65536;
// Marks an unused place in the defect column groups.
constexpr std::uint32_t kNoDefectColumn = 0xFFFF;

// Types whose colour tables have no 16-bit transform.
bool hasColourTransform(qCamType type)
{
    switch (type) {
    case 0x30100: case 0x40110: case 0x40300: case 0x40500: case 0x40501:
    case 0x60100: case 0x60500: case 0x80500: case 0x80501: case 0x81400:
        return false;
    default:
        return true;
    }
}

bool startsAt16Bits(qCamType type)
{
    return isFamily2(type) || type == 0x60800 || isFamilyA(type);
}

std::uint32_t processorCores()
{
    // The standard library may answer 0 when the number is unknown; at least one worker is needed.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Setting a type other than 0 is what puts the entry in use: openCamera and releaseAll go by it.
void fillEntry(Camera& camera, qCamType type, qCamTransport transport, void* handle)
{
    camera.type = type;
    camera.transport = transport;
    camera.transportHandle = handle;
}

// Adds the recognised cameras from index next on and returns the index after the last one added,
// which the next transport continues from. A camera identified as type 0 takes no entry, so the
// entries have no gaps at this stage.
std::size_t enumerateCyUsb(std::size_t next)
{
    auto& table = cameraTable();
    qCyUsbHandle handles[kMaxCameras] = {};
    std::int32_t count = 0;
    qCyUsbEnumCam(handles, &count);
    for (std::int32_t i = 0; i < count && next < kMaxCameras; ++i) {
        std::uint16_t vendorId = 0, productId = 0;
        qCyUsbGetVidPid(handles[i], &vendorId, &productId);
        // Starts as zeros because the result of the read is not checked.
        std::uint8_t identity[2] = {};
        qCyUsbVendorReqRead(handles[i], protocol::vendor::kEepromRead, 0, e::kIdentity, identity, 2);
        const qCamType type = identifyCyUsb(vendorId, productId, identity[0], identity[1] != 0);
        if (type != 0) fillEntry(table[next++], type, QCAM_TRANSPORT_CYUSB, handles[i]);
    }
    return next;
}

std::size_t enumerateWinUsb(std::size_t next)
{
    auto& table = cameraTable();
    qWinUsbHandle handles[kMaxCameras] = {};
    std::int32_t count = 0;
    qWinUsbEnumCam(handles, &count);
    for (std::int32_t i = 0; i < count && next < kMaxCameras; ++i) {
        std::uint8_t identity[2] = {};
        qWinUsbVendorReqRead(handles[i], protocol::vendor::kEepromRead, 0, e::kIdentity, identity, 2);
        // Here the type index of the transport library takes the place of the USB ids, and only
        // the second identity byte counts.
        const qCamType type = identifyWinUsb(qWinUsbGetCamTypeIndex(handles[i]), identity[1] != 0);
        if (type != 0) fillEntry(table[next++], type, QCAM_TRANSPORT_WINUSB, handles[i]);
    }
    return next;
}

std::size_t enumerateGigE(std::size_t next)
{
    auto& table = cameraTable();
    qGigEHandle handles[kMaxCameras] = {};
    std::int32_t count = 0;
    qGigEEnumCam(handles, &count);
    for (std::int32_t i = 0; i < count && next < kMaxCameras; ++i) {
        const qCamType type = identifyGigE(qGigEGetCamTypeString(handles[i]));
        if (type != 0) fillEntry(table[next++], type, QCAM_TRANSPORT_GIGE, handles[i]);
    }
    return next;
}

// Sends what a type needs before it is used. A type in none of the branches gets no startup
// request.
void sendStartup(Camera& camera)
{
    const qCamType type = camera.type;
    if (isFamily1(type) || isFamily2(type))
        interruptWrite(camera, {protocol::command::kStartupFamily12});
    else if (type == 0x30100)
        startUp30100(camera);
    else if (type == 0x40100 || type == 0x40101)
        startUpFamily4(camera);
    else if (isFamily5Or90600(type))
        interruptWrite(camera, {protocol::command::kStartupFamily5});
}

template <std::size_t N>
bool readBlock(Camera& camera, std::uint16_t address, std::array<std::uint8_t, N>& block)
{
    return eepromRead(camera, address, block.data(), N);
}

// Overlays the EEPROM's settings on the start values. Only what the EEPROM provides is replaced,
// so setStartValues must have run before.
void applyEeprom(Camera& camera)
{
    EepromBlocks blocks;
    if (!readBlock(camera, e::kLayout, blocks.layout) || !readBlock(camera, e::kSignature, blocks.signature))
        blocks = EepromBlocks{};  // a failed read: an unsigned EEPROM of layout 1
    // The gain and fine-tune blocks are used only with a valid signature, so an unsigned camera is
    // spared the two reads.
    if (hasMakerSignature(blocks.signature)) {
        readBlock(camera, e::kGainBlock, blocks.gainBlock);
        readBlock(camera, e::kFineTuneBlock, blocks.fineBlock);
    }
    const EepromSettings settings = readEepromSettings(blocks);
    camera.signedEeprom = settings.isSigned;
    if (settings.baseGain) camera.baseGain = *settings.baseGain;
    // A layout that provides four bytes replaces the first four values and leaves the type's
    // defaults in the rest.
    if (settings.fineTune)
        for (int i = 0; i < settings.fineTuneCount; ++i) camera.fineTune[i] = (*settings.fineTune)[i];
    // Every place is marked unused first. The EEPROM can then fill just the first place of the
    // groups for binning 1 to 4.
    for (auto& group : camera.defectColumns) group.fill(kNoDefectColumn);
    if (settings.defectColumns)
        for (int b = 0; b < 4; ++b) camera.defectColumns[b][0] = (*settings.defectColumns)[b];
}

void setStartValues(Camera& camera)
{
    const qCamType type = camera.type;
    FrameSize size;
    defaultOutputSize(type, 1, 1, size);
    camera.outputWidth = size.width;
    camera.outputHeight = size.height;
    camera.depth = startsAt16Bits(type) ? kDepth16 : kDepth8;
    camera.offset = isFamily2(type) ? 130 : 0;
    const auto defaults = fineTuneDefaults(type);
    // The type tables provide ten fine-tune values; the places after them start at 0.
    for (std::size_t i = 0; i < camera.fineTune.size(); ++i) camera.fineTune[i] = i < 10 ? defaults[i] : 0;
}

// Creates what the record needs for capture. An allocation that fails throws, and qCamInit then
// drops the camera.
void allocateBuffers(Camera& camera)
{
    const qCamType type = camera.type;
    camera.lock = std::make_unique<platform::CriticalSection>();
    camera.ring = std::make_unique<FrameRing>();
    camera.workerCount = processorCores();
    PipelineTables& tables = camera.tables;
    if (!isMonochrome(type)) {
        tables.colourTable.allocate(kColourTableBytes);
        adviseHugePages(tables.colourTable.data(), tables.colourTable.size());
        // new[] leaves these terms uninitialised, as it does for the tone tables below, so they
        // must be computed before they are read.
        if (hasColourTransform(type))
            for (auto& terms : tables.colourTransform) terms.reset(new std::int32_t[kTransformTerms]);
        tables.colourChanged = true;
    }
    tables.toneA16.reset(new std::uint16_t[65536]);
    tables.toneB16.reset(new std::uint16_t[65536]);
}

// The order matters: an exposure still in progress is cancelled before the startup request, and
// the defaults come before the EEPROM, whose fine tuning they would otherwise overwrite.
void openEntry(Camera& camera)
{
    cancelExposure(camera);
    sendStartup(camera);
    setStartValues(camera);
    applyEeprom(camera);
    allocateBuffers(camera);
}

// Ends the threads before the record is destroyed, as the cooler's regulation works on a reference
// to it. A set active flag or a started thread is each enough to require a stop of the capture.
void releaseEntry(Camera& camera)
{
    if (camera.readerActive || camera.processorActive || camera.readerThread.isStarted() ||
        camera.processorThread.isStarted())
        stopCapture(camera);
    stopCooling(camera);
    clearRecord(camera);
}

// The entries go first because stopping a cooler still sends requests through the transport
// handles, which the calls at the end release.
void releaseAll()
{
    for (Camera& camera : cameraTable())
        if (camera.type != 0) releaseEntry(camera);
    qCyUsbReleaseCam();
    qWinUsbReleaseCam();
    qGigEReleaseCam();
}

}  // namespace

std::shared_mutex& tableUse()
{
    static std::shared_mutex use;
    return use;
}

// The records keep their addresses for the life of the process. Handles are pointers to them, and
// clearRecord rebuilds them in place.
std::array<Camera, kMaxCameras>& cameraTable()
{
    static std::array<Camera, kMaxCameras> table;
    return table;
}

Camera* openCamera(qCamHandle handle)
{
    auto& table = cameraTable();
    // The range is tested before the handle is dereferenced, so null or a pointer from outside the
    // table is refused without being read.
    if (handle < table.data() || handle >= table.data() + table.size()) return nullptr;
    return handle->type != 0 ? handle : nullptr;
}

// Destroying and rebuilding in place frees what the record owns and resets every field, while its
// address stays the same. No thread may still use the record.
void clearRecord(Camera& camera)
{
    camera.~qCamCamera();
    new (&camera) qCamCamera();
}

}  // namespace qcam

using namespace qcam;

void qCamInit(qCamHandle* handles, uint32_t* count)
{
    // Set ahead of the guarded part, so a call that fails on its way reports no cameras.
    if (count != nullptr) *count = 0;
    exclusiveExportCall("qCamInit", [&] {
        // A repeated call starts over: cameras that are open are stopped and released, and the
        // table is filled anew. Handles from an earlier call may then refer to another camera or
        // to none.
        releaseAll();
        std::size_t filled = enumerateCyUsb(0);
        filled = enumerateWinUsb(filled);
        filled = enumerateGigE(filled);
        auto& table = cameraTable();
        std::size_t opened = 0;
        for (std::size_t i = 0; i < filled; ++i) {
            try {
                openEntry(table[i]);
            } catch (const std::bad_alloc&) {
                // Later cameras are still opened and their handles move up. If the second of three
                // fails, the list holds the first and third entries and the count is 2.
                clearRecord(table[i]);  // not listed: its tables do not fit in memory
                continue;
            }
            // The caller's array needs room for up to kMaxCameras handles, as count is only
            // written, never read as a capacity.
            if (handles != nullptr) handles[opened] = &table[i];
            ++opened;
        }
        if (count != nullptr) *count = static_cast<uint32_t>(opened);
    });
}

void qCamUninit()
{
    exclusiveExportCall("qCamUninit", [] { releaseAll(); });
}

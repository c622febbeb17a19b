// Halix1_ trigger and strobe, input-output, transfer settings, device requests, settings
// pages, parameter files and parameter teams.

#include <cstring>

#include "Halix1Api.h"

using namespace vantri;

namespace {

// A request that fills the caller's word: -4 for a null pointer.
int requestInto(CTQVORERE* camera, int code, int* out)
{
    // Callers find the camera first, so an unknown ID answers -3 even when the pointer is null
    // too. With a known camera, null ends the call before any request is sent.
    if (!out)
        return -4;
    // The value travels through out while the return is the request's own result, so callers must
    // look at the result before they use the word.
    return camera->request(code, 0, out);
}

// Passes the word by pointer to its own by-value parameter, so the request works on a copy that
// lives until this function returns. Anything a request wrote back into that word would not reach
// the exported function's caller.
int requestValue(CTQVORERE* camera, int code, int value)
{
    return camera->request(code, 0, &value);
}

}  // namespace

int vantri::halix1::CameraGetTriggerMode(int cameraId, int* mode)
{
    // The log line comes before the lookup, so a call with an unknown ID still leaves its entry.
    API_ENTRY("Halix1_CameraGetTriggerMode: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The pointer is forwarded without a check here, so the answer for a null mode is up to the
    // camera's method, unlike the getters that go through requestInto.
    return camera->CameraGetTriggerMode(mode);
}

int vantri::halix1::CameraSetTriggerMode(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetTriggerMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetTriggerMode(mode);
}

int vantri::halix1::CameraSetTriggerCount(int cameraId, int count)
{
    API_ENTRY("Halix1_CameraSetTriggerCount: CamID:%d, count:%d\r\n", cameraId, count);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetTriggerCount(count);
}

// Goes past the camera object to the driver operation itself. The four pointers are handed on as
// given, with no null check at this level.
int vantri::halix1::CameraGetTriggerPulse(int cameraId, int* style, int* pulseWidth, int* delay, int* filter)
{
    API_ENTRY("Halix1_CameraGetTriggerPulse: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // Must follow HALIX1_CAMERA, because the macro reads the local named camera and declares the
    // local named wrapper. A camera without a wrapper answers -3, the same code as an unknown ID.
    HALIX1_WRAPPER();
    // The operation is named by a pointer to a member of TqcamLogicDeviceOps and its arguments
    // follow in the operation's own order, so a reordering here would swap values between fields
    // without any compile error among the int pointers.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::getTriggerPulse, style, pulseWidth, delay, filter);
}

int vantri::halix1::CameraSetTriggerPulse(int cameraId, int style, unsigned pulseWidth, unsigned delay, unsigned filter)
{
    API_ENTRY("Halix1_CameraSetTriggerPulse: CamID:%d, style:%d, pluseWidth:%u, delay:%u, filter:%u\r\n", cameraId,
              style, pulseWidth, delay, filter);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Pulse width, delay and filter stay unsigned on the way down, whereas the matching getter
    // returns them through int pointers.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setTriggerPulse, style, pulseWidth, delay, filter);
}

int vantri::halix1::CameraGetStrobePulse(int cameraId, int* style, int* pulseWidth, int* delay)
{
    API_ENTRY("Halix1_CameraGetStrobePulse: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::getStrobePulse, style, pulseWidth, delay);
}

int vantri::halix1::CameraSetStrobePulse(int cameraId, int style, unsigned pulseWidth, unsigned delay)
{
    API_ENTRY("Halix1_CameraSetStrobePulse: CamID:%d, style:%d, pluseWidth:%u, delay:%u,\r\n", cameraId, style,
              pulseWidth, delay);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setStrobePulse, style, pulseWidth, delay);
}

int vantri::halix1::CameraGetStrobeOutStateEx(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetStrobeOutStateEx: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The state lands in the caller's word through requestInto, which also supplies the -4 for a
    // null pointer.
    return requestInto(camera, LOGIC_REQUEST_GET_STROBE_OUT_EX, state);
}

int vantri::halix1::CameraSetStrobeOutStateEx(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetStrobeOutStateEx: CamID:%d, state:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    // The state goes out unchanged as the request's data word; its range is not checked here.
    return requestValue(camera, LOGIC_REQUEST_SET_STROBE_OUT_EX, state);
}

int vantri::halix1::CameraSetSnapMode(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetSnapMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetSnapMode(mode);
}

int vantri::halix1::CameraGetUserGPIOIn(int cameraId, int* levels)
{
    API_ENTRY("Halix1_CameraGetUserGPIOIn: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_IN, levels);
}

int vantri::halix1::CameraSetUserGPIOOut(int cameraId, int levels)
{
    // The mask shapes the log text alone. For levels 0x12345 the log shows 9029, which is 0x2345,
    // while the request below still receives the full 0x12345.
    API_ENTRY("Halix1_CameraSetUserGPIOOut: CamID:%d, gpio:%d\r\n", cameraId, levels & 0xFFFF);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GPIO_OUT, levels);
}

int vantri::halix1::CameraGetUserGPIOOut(int cameraId, int* levels)
{
    API_ENTRY("Halix1_CameraGetUserGPIOOut: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_OUT, levels);
}

int vantri::halix1::CameraGetUserGPIOInEx(int cameraId, int* levels)
{
    API_ENTRY("Halix1_CameraGetUserGPIOInEx: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_IN_EX, levels);
}

int vantri::halix1::CameraSetUserGPIODirEx(int cameraId, int direction)
{
    // As with the output levels, only the logged number is cut to 16 bits: a direction of -1 is
    // logged as 65535 and sent as -1.
    API_ENTRY("Halix1_CameraSetUserGPIODirEx: CamID:%d, gpio:%d\r\n", cameraId, direction & 0xFFFF);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GPIO_DIR_EX, direction);
}

int vantri::halix1::CameraGetUserGPIODirEx(int cameraId, int* direction)
{
    API_ENTRY("Halix1_CameraGetUserGPIODirEx: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_DIR_EX, direction);
}

int vantri::halix1::CameraSetUserGPIOModeEx(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetUserGPIOModeEx: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GPIO_MODE_EX, mode);
}

int vantri::halix1::CameraGetUserGPIOModeEx(int cameraId, int* mode)
{
    API_ENTRY("Halix1_CameraGetUserGPIOModeEx: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_MODE_EX, mode);
}

int vantri::halix1::CameraGetFrameSpeed(int cameraId, int* speed)
{
    API_ENTRY("Halix1_CameraGetFrameSpeed: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The driver operation fills one byte while the caller supplies an int, so the value passes
    // through a local. Handing the caller's pointer down would leave the upper three bytes of the
    // int unset.
    uint8_t byte = 0;
    const int result = wrapper->call(&TqcamLogicDeviceOps::getFrameSpeed, &byte);
    // A null speed is allowed and just drops the value. The copy does not depend on the result:
    // when the operation leaves the byte alone the caller reads 0, so the return code must be
    // checked before the speed is used.
    if (speed)
        *speed = byte;
    return result;
}

int vantri::halix1::CameraSetFrameSpeed(int cameraId, int speed)
{
    API_ENTRY("Halix1_CameraSetFrameSpeed: CamID:%d, speed:%d\r\n", cameraId, speed);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetFrameSpeed(speed);
}

int vantri::halix1::CameraGetMediaTypeSel(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetMediaTypeSel: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetMediaTypeSel(selection);
}

int vantri::halix1::CameraSetMediaTypeSel(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetMediaTypeSel: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetMediaTypeSel(selection);
}

int vantri::halix1::CameraGetMediaType(int cameraId, int* format)
{
    API_ENTRY("Halix1_CameraGetMediaType: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // Null is caught here with -4 and the camera's method is not called; the selection getter
    // above leaves that case to the camera.
    return format ? camera->CameraGetMediaType(format) : -4;
}

int vantri::halix1::CameraSetMediaType(int cameraId, int format)
{
    API_ENTRY("Halix1_CameraSetMediaType: CamID:%d, type:%d\r\n", cameraId, format);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetMediaType(format);
}

int vantri::halix1::CameraGetTransPackLen(int cameraId, int* length)
{
    API_ENTRY("Halix1_CameraGetTransPackLen: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // Same byte-to-int widening as in CameraGetFrameSpeed: the caller gets 0 to 255, may pass
    // null, and sees 0 if the operation did not fill the byte.
    uint8_t byte = 0;
    const int result = wrapper->call(&TqcamLogicDeviceOps::getTransPackLen, &byte);
    if (length)
        *length = byte;
    return result;
}

int vantri::halix1::CameraSetTransPackLen(int cameraId, int length)
{
    API_ENTRY("Halix1_CameraSetTransPackLen: CamID:%d, len:%d\r\n", cameraId, length);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The operation takes a byte, so lengths from 0 to 255 arrive unchanged and larger ones keep
    // their low eight bits: 300 would be sent as 44, although the log line shows 300.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setTransPackLen, static_cast<uint8_t>(length));
}

int vantri::halix1::CameraGetTimeStampUnit(int cameraId, int* unit)
{
    API_ENTRY("Halix1_CameraGetTimeStampUnit: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getTimeStampUnit, unit);
}

int vantri::halix1::CameraSetTimeStampUnit(int cameraId, int unit)
{
    API_ENTRY("Halix1_CameraSetTimeStampUnit: CamID:%d, unit:%d\r\n", cameraId, unit);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setTimeStampUnit, unit);
}

int vantri::halix1::CameraGetDeadPixelCorrectionState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetDeadPixelCorrectionState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The fixed 0 comes before the state pointer here but after the state in the setter, so the
    // two argument lists must not be copied from one another.
    return wrapper->call(&TqcamLogicDeviceOps::getDeadPixelCorrection, 0, state);
}

int vantri::halix1::CameraSetDeadPixelCorrectionState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetDeadPixelCorrectionState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setDeadPixelCorrection, state, 0);
}

int vantri::halix1::CameraCreateDefectCorrectionInfo(int cameraId)
{
    API_ENTRY("Halix1_CameraCreateDefectCorrectionInfo: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraCreateDefectCorrectionInfo();
}

int vantri::halix1::CameraGetConnectionStatus(int cameraId, int* status)
{
    API_ENTRY("Halix1_CameraGetConnectionStatus: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // Two answers come back: the return value tells whether the request worked, and the connection
    // status itself is in the caller's word.
    return requestInto(camera, LOGIC_REQUEST_CONNECTION_STATUS, status);
}

int vantri::halix1::CameraReadUserData(int cameraId, int address, void* data, int size)
{
    API_ENTRY("Halix1_CameraReadUserData: CamID:%d, addr:0x%04X, size:%d\r\n", cameraId, address & 0xFFFF, size);
    HALIX1_CAMERA(cameraId);
    // Rejects a null buffer and a zero or negative size before the record is built, so the request
    // below sees a buffer pointer that is not null and a size of at least 1.
    if (!data || size <= 0)
        return -4;
    // The record carries the caller's own buffer pointer, not a copy, so the buffer must hold size
    // bytes for the whole call. The address goes in whole; the mask to 16 bits applies to the log
    // line.
    LogicUserDataRequest record{address, size, data};
    return camera->request(LOGIC_REQUEST_READ_USER_DATA, 0, &record);
}

int vantri::halix1::CameraWriteUserData(int cameraId, int address, void* data, int size)
{
    API_ENTRY("Halix1_CameraWriteUserData: CamID:%d, addr:0x%04X, size:%d\r\n", cameraId, address & 0xFFFF, size);
    HALIX1_CAMERA(cameraId);
    if (!data || size <= 0)
        return -4;
    // Uses the same record as the read, with data now as the source. The request code alone sets
    // the direction, so mixing up the two codes would still compile.
    LogicUserDataRequest record{address, size, data};
    return camera->request(LOGIC_REQUEST_WRITE_USER_DATA, 0, &record);
}

int vantri::halix1::CameraReadSN(int cameraId, int level, void* data, int size, int* transferred)
{
    API_ENTRY("Halix1_CameraReadSN: CamID:%d, level:%d, size:%d\r\n", cameraId, level, size);
    HALIX1_CAMERA(cameraId);
    // The cast folds two tests into one: a negative level turns into a huge unsigned number, -1
    // into 4294967295, and fails the comparison. Levels 0, 1 and 2 pass. The check stands before
    // the wrapper lookup, so a bad level answers -4 even on a camera without a wrapper.
    if (static_cast<unsigned>(level) > 2)
        return -4;
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::readSerialNumber, level, data, size, transferred);
}

int vantri::halix1::CameraWriteSN(int cameraId, int level, void* data, int size, int* transferred)
{
    API_ENTRY("Halix1_CameraWriteSN: CamID:%d, level:%d, size:%d\r\n", cameraId, level, size);
    HALIX1_CAMERA(cameraId);
    // Writing is narrower than reading: level 2 is accepted, while levels 0 and 1, which
    // CameraReadSN takes, answer -4 here.
    if (level != 2)
        return -4;
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::writeSerialNumber, level, static_cast<const void*>(data), size,
                                    transferred);
}

int vantri::halix1::CameraGetColorCorrection(int cameraId, float* first, float* second, float* third)
{
    API_ENTRY("Halix1_CameraGetColorCorrection: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The three values come back as one float array, in the order of the parameters. The starting
    // values 1, 0, 0 are what the caller would get if the request answered 1 without filling the
    // array.
    float record[3] = {1.0f, 0.0f, 0.0f};
    const int result = camera->request(LOGIC_REQUEST_GET_COLOUR_CORRECTION, 0, record);
    // The caller's floats are touched on success alone; after any other result they keep their old
    // contents. Each pointer may be null on its own, so a caller can ask for just one of the three
    // values.
    if (result == 1) {
        if (first)
            *first = record[0];
        if (second)
            *second = record[1];
        if (third)
            *third = record[2];
    }
    return result;
}

int vantri::halix1::CameraSetColorCorrection(int cameraId, float first, float second, float third)
{
    API_ENTRY("Halix1_CameraSetColorCorrection: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // All three values travel in one request, in the same order the getter unpacks them, so one of
    // them cannot be changed without sending the other two.
    float record[3] = {first, second, third};
    return camera->request(LOGIC_REQUEST_SET_COLOUR_CORRECTION, 0, record);
}

namespace {

// Runs the same request once for each of three tables, with the table's index as the request's
// value argument. It serves both directions; the code decides whether the tables are filled or
// read. It answers 1 only when all three requests did.
int mappingTables(CTQVORERE* camera, int code, void* const (&tables)[3])
{
    int result = -4;
    for (int index = 0; index < 3; ++index) {
        // Each pointer is checked just before its own request, not all up front. With a valid
        // first table and a null second, table 0 has already been transferred when -4 is returned.
        if (!tables[index])
            return -4;
        result = camera->request(code, index, tables[index]);
        // Stops at the first failure and passes its code on. Tables before it stay transferred, so
        // a failed call can leave the set partly updated.
        if (result != 1)
            return result;
    }
    return result;
}

}  // namespace

int vantri::halix1::CameraGetRgbMappingLut(int cameraId, void* first, void* second, void* third)
{
    API_ENTRY("Halix1_CameraGetRgbMappingLut: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The index in the request follows the position in this list: first is table 0, second 1 and
    // third 2. The setter must keep the same order, or a read followed by a write would swap
    // tables.
    return mappingTables(camera, LOGIC_REQUEST_GET_RGB_LUT, {first, second, third});
}

int vantri::halix1::CameraSetRgbMappingLut(int cameraId, void* first, void* second, void* third)
{
    API_ENTRY("Halix1_CameraSetRgbMappingLut: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return mappingTables(camera, LOGIC_REQUEST_SET_RGB_LUT, {first, second, third});
}

int vantri::halix1::CameraGetRgbMapping(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetRgbMapping: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::getRgbMapping, state);
}

int vantri::halix1::CameraSetRgbMapping(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetRgbMapping: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setRgbMapping, state);
}

int vantri::halix1::CameraGetGigeAccessMode(int cameraId, int* mode)
{
    API_ENTRY("Halix1_CameraGetGigeAccessMode: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GIGE_ACCESS_MODE, mode);
}

int vantri::halix1::CameraSetGigeAccessMode(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetGigeAccessMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GIGE_ACCESS_MODE, mode);
}

int vantri::halix1::CameraGetGigeFrameDestPort(int cameraId, int* port)
{
    API_ENTRY("Halix1_CameraGetGigeFrameDestPort: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GIGE_DEST_PORT, port);
}

int vantri::halix1::CameraSetGigeFrameDestPort(int cameraId, int port)
{
    API_ENTRY("Halix1_CameraSetGigeFrameDestPort: CamID:%d, port:%d\r\n", cameraId, port);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GIGE_DEST_PORT, port);
}

int vantri::halix1::CameraGetGigeFrameDestIP(int cameraId, int* address)
{
    API_ENTRY("Halix1_CameraGetGigeFrameDestIP: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!address)
        return -4;
    // The answer is gathered in a local array, so a failed request leaves the caller's data
    // untouched. On success four 32-bit words, 16 bytes, are copied: address must point to room
    // for four ints, not to a single one.
    int32_t record[4] = {0, 0, 0, 0};
    const int result = camera->request(LOGIC_REQUEST_GET_GIGE_DEST_IP, 0, record);
    if (result == 1)
        std::memcpy(address, record, sizeof record);
    return result;
}

int vantri::halix1::CameraSetGigeFrameDestIP(int cameraId, int*)
{
    API_ENTRY("Halix1_CameraSetGigeFrameDestIP: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return -4;
}

int vantri::halix1::CameraGigeJoinMulticas(int cameraId, int* group)
{
    API_ENTRY("Halix1_CameraGigeJoinMulticas: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The group pointer is placed in the record unchecked, so a null group reaches the request
    // instead of answering -4 here.
    LogicMulticastRequest record{0, group};
    return camera->request(LOGIC_REQUEST_JOIN_MULTICAST, 0, &record);
}

int vantri::halix1::CameraGigeLeaveMulticas(int cameraId, int* group)
{
    // The log line reads four ints from group, so it must be skipped for null. The call itself
    // still goes on and passes the null pointer in the record, as the join does.
    if (group)
        API_ENTRY("Halix1_CameraGigeLeaveMulticas: CamID:%d IP:%d.%d.%d.%d\r\n", cameraId, group[0], group[1], group[2],
                  group[3]);
    HALIX1_CAMERA(cameraId);
    LogicMulticastRequest record{0, group};
    return camera->request(LOGIC_REQUEST_LEAVE_MULTICAST, 0, &record);
}

int vantri::halix1::CameraControl(int cameraId, int code, int value, void* data)
{
    API_ENTRY("Halix1_CameraControl: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // Null data is refused for every code, so a request that needs no data must still be given
    // some valid pointer. Code and value are passed on without a check.
    if (!data)
        return -4;
    return camera->request(code, value, data);
}

int vantri::halix1::CameraShowSettingPage(int cameraId, HalixWindow parent, int page)
{
    API_ENTRY("Halix1_CameraShowSettingPage: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraShowSettingPage(parent, page);
}

int vantri::halix1::CameraGetPropertyPageInfo(int cameraId, void* info, int page)
{
    API_ENTRY("Halix1_CameraGetPropertyPageInfo: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetPropertyPageInfo(info, page);
}

int vantri::halix1::CameraLoadDefaultParameter(int cameraId)
{
    API_ENTRY("Halix1_CameraLoadDefaultParameter: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // Loads team 255, so this call does the same as CameraReadParameter with team 255.
    return camera->readParameterTeam(255);
}

int vantri::halix1::CameraReadParameter(int cameraId, int team)
{
    API_ENTRY("Halix1_CameraReadParameter: CamID:%d, team:%d\r\n", cameraId, team);
    HALIX1_CAMERA(cameraId);
    return camera->readParameterTeam(team);
}

int vantri::halix1::CameraSaveParameter(int cameraId, int team)
{
    API_ENTRY("Halix1_CameraSaveParameter: CamID:%d, team:%d\r\n", cameraId, team);
    HALIX1_CAMERA(cameraId);
    return camera->saveParameterTeam(team);
}

int vantri::halix1::CameraGetCurrentParameterTeam(int cameraId, int* team)
{
    API_ENTRY("Halix1_CameraGetCurrentParameterTeam: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The team number comes back through the pointer, and the return value just reports success as
    // 1.
    if (!team)
        return -4;
    *team = camera->currentParameterTeam();
    return 1;
}

int vantri::halix1::CameraLoadParameterFromIni(int cameraId)
{
    API_ENTRY("Halix1_CameraLoadParameterFromIni: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The plain variant gives no path and sets the flag to true; the Ex variant below gives the
    // caller's path with the flag false. The save functions use the same two pairs, so load and
    // save must be changed together.
    return camera->CameraLoadParameterFromIni(nullptr, true);
}

int vantri::halix1::CameraSaveParameterToIni(int cameraId)
{
    API_ENTRY("Halix1_CameraSaveParameterToIni: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSaveParameterToIni(nullptr, true);
}

int vantri::halix1::CameraLoadParameterFromIniEx(int cameraId, const char* path)
{
    // The fallback protects the %s in the log from a null pointer. It does not alter the argument:
    // a null path is still handed to the camera as null.
    API_ENTRY("Halix1_CameraLoadParameterFromIniEx: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    HALIX1_CAMERA(cameraId);
    return camera->CameraLoadParameterFromIni(path, false);
}

int vantri::halix1::CameraSaveParameterToIniEx(int cameraId, const char* path)
{
    API_ENTRY("Halix1_CameraSaveParameterToIniEx: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    HALIX1_CAMERA(cameraId);
    return camera->CameraSaveParameterToIni(path, false);
}

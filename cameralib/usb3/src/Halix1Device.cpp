// Halix1_ trigger and strobe, input-output, transfer settings, device requests, settings
// pages, parameter files and parameter teams.

#include <cstring>

#include "Halix1Api.h"

using namespace vantri;

namespace {

// A request that fills the caller's word: -4 for a null pointer.
int requestInto(CTQVORERE* camera, int code, int* out)
{
    if (!out)
        return -4;
    return camera->request(code, 0, out);
}

int requestValue(CTQVORERE* camera, int code, int value)
{
    return camera->request(code, 0, &value);
}

}  // namespace

VANTRI_API int Halix1_CameraGetTriggerMode(int cameraId, int* mode)
{
    API_ENTRY("Halix1_CameraGetTriggerMode: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetTriggerMode(mode);
}

VANTRI_API int Halix1_CameraSetTriggerMode(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetTriggerMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetTriggerMode(mode);
}

VANTRI_API int Halix1_CameraSetTriggerCount(int cameraId, int count)
{
    API_ENTRY("Halix1_CameraSetTriggerCount: CamID:%d, count:%d\r\n", cameraId, count);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetTriggerCount(count);
}

VANTRI_API int Halix1_CameraGetTriggerPulse(int cameraId, int* style, int* pulseWidth, int* delay, int* filter)
{
    API_ENTRY("Halix1_CameraGetTriggerPulse: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::getTriggerPulse, style, pulseWidth, delay, filter);
}

VANTRI_API int Halix1_CameraSetTriggerPulse(int cameraId, int style, unsigned pulseWidth, unsigned delay, unsigned filter)
{
    API_ENTRY("Halix1_CameraSetTriggerPulse: CamID:%d, style:%d, pluseWidth:%u, delay:%u, filter:%u\r\n", cameraId,
              style, pulseWidth, delay, filter);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setTriggerPulse, style, pulseWidth, delay, filter);
}

VANTRI_API int Halix1_CameraGetStrobePulse(int cameraId, int* style, int* pulseWidth, int* delay)
{
    API_ENTRY("Halix1_CameraGetStrobePulse: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::getStrobePulse, style, pulseWidth, delay);
}

VANTRI_API int Halix1_CameraSetStrobePulse(int cameraId, int style, unsigned pulseWidth, unsigned delay)
{
    API_ENTRY("Halix1_CameraSetStrobePulse: CamID:%d, style:%d, pluseWidth:%u, delay:%u,\r\n", cameraId, style,
              pulseWidth, delay);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setStrobePulse, style, pulseWidth, delay);
}

VANTRI_API int Halix1_CameraGetStrobeOutStateEx(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetStrobeOutStateEx: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_STROBE_OUT_EX, state);
}

VANTRI_API int Halix1_CameraSetStrobeOutStateEx(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetStrobeOutStateEx: CamID:%d, state:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_STROBE_OUT_EX, state);
}

VANTRI_API int Halix1_CameraSetSnapMode(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetSnapMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetSnapMode(mode);
}

VANTRI_API int Halix1_CameraGetUserGPIOIn(int cameraId, int* levels)
{
    API_ENTRY("Halix1_CameraGetUserGPIOIn: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_IN, levels);
}

VANTRI_API int Halix1_CameraSetUserGPIOOut(int cameraId, int levels)
{
    API_ENTRY("Halix1_CameraSetUserGPIOOut: CamID:%d, gpio:%d\r\n", cameraId, levels & 0xFFFF);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GPIO_OUT, levels);
}

VANTRI_API int Halix1_CameraGetUserGPIOOut(int cameraId, int* levels)
{
    API_ENTRY("Halix1_CameraGetUserGPIOOut: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_OUT, levels);
}

VANTRI_API int Halix1_CameraGetUserGPIOInEx(int cameraId, int* levels)
{
    API_ENTRY("Halix1_CameraGetUserGPIOInEx: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_IN_EX, levels);
}

VANTRI_API int Halix1_CameraSetUserGPIODirEx(int cameraId, int direction)
{
    API_ENTRY("Halix1_CameraSetUserGPIODirEx: CamID:%d, gpio:%d\r\n", cameraId, direction & 0xFFFF);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GPIO_DIR_EX, direction);
}

VANTRI_API int Halix1_CameraGetUserGPIODirEx(int cameraId, int* direction)
{
    API_ENTRY("Halix1_CameraGetUserGPIODirEx: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_DIR_EX, direction);
}

VANTRI_API int Halix1_CameraSetUserGPIOModeEx(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetUserGPIOModeEx: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GPIO_MODE_EX, mode);
}

VANTRI_API int Halix1_CameraGetUserGPIOModeEx(int cameraId, int* mode)
{
    API_ENTRY("Halix1_CameraGetUserGPIOModeEx: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GPIO_MODE_EX, mode);
}

VANTRI_API int Halix1_CameraGetFrameSpeed(int cameraId, int* speed)
{
    API_ENTRY("Halix1_CameraGetFrameSpeed: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    uint8_t byte = 0;
    const int result = wrapper->call(&TqcamLogicDeviceOps::getFrameSpeed, &byte);
    if (speed)
        *speed = byte;
    return result;
}

VANTRI_API int Halix1_CameraSetFrameSpeed(int cameraId, int speed)
{
    API_ENTRY("Halix1_CameraSetFrameSpeed: CamID:%d, speed:%d\r\n", cameraId, speed);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetFrameSpeed(speed);
}

VANTRI_API int Halix1_CameraGetMediaTypeSel(int cameraId, int* selection)
{
    API_ENTRY("Halix1_CameraGetMediaTypeSel: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetMediaTypeSel(selection);
}

VANTRI_API int Halix1_CameraSetMediaTypeSel(int cameraId, int selection)
{
    API_ENTRY("Halix1_CameraSetMediaTypeSel: CamID:%d, sel:%d\r\n", cameraId, selection);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetMediaTypeSel(selection);
}

VANTRI_API int Halix1_CameraGetMediaType(int cameraId, int* format)
{
    API_ENTRY("Halix1_CameraGetMediaType: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return format ? camera->CameraGetMediaType(format) : -4;
}

VANTRI_API int Halix1_CameraSetMediaType(int cameraId, int format)
{
    API_ENTRY("Halix1_CameraSetMediaType: CamID:%d, type:%d\r\n", cameraId, format);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetMediaType(format);
}

VANTRI_API int Halix1_CameraGetTransPackLen(int cameraId, int* length)
{
    API_ENTRY("Halix1_CameraGetTransPackLen: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    uint8_t byte = 0;
    const int result = wrapper->call(&TqcamLogicDeviceOps::getTransPackLen, &byte);
    if (length)
        *length = byte;
    return result;
}

VANTRI_API int Halix1_CameraSetTransPackLen(int cameraId, int length)
{
    API_ENTRY("Halix1_CameraSetTransPackLen: CamID:%d, len:%d\r\n", cameraId, length);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setTransPackLen, static_cast<uint8_t>(length));
}

VANTRI_API int Halix1_CameraGetTimeStampUnit(int cameraId, int* unit)
{
    API_ENTRY("Halix1_CameraGetTimeStampUnit: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getTimeStampUnit, unit);
}

VANTRI_API int Halix1_CameraSetTimeStampUnit(int cameraId, int unit)
{
    API_ENTRY("Halix1_CameraSetTimeStampUnit: CamID:%d, unit:%d\r\n", cameraId, unit);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setTimeStampUnit, unit);
}

VANTRI_API int Halix1_CameraGetDeadPixelCorrectionState(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetDeadPixelCorrectionState: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->call(&TqcamLogicDeviceOps::getDeadPixelCorrection, 0, state);
}

VANTRI_API int Halix1_CameraSetDeadPixelCorrectionState(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetDeadPixelCorrectionState: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setDeadPixelCorrection, state, 0);
}

VANTRI_API int Halix1_CameraCreateDefectCorrectionInfo(int cameraId)
{
    API_ENTRY("Halix1_CameraCreateDefectCorrectionInfo: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraCreateDefectCorrectionInfo();
}

VANTRI_API int Halix1_CameraGetConnectionStatus(int cameraId, int* status)
{
    API_ENTRY("Halix1_CameraGetConnectionStatus: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_CONNECTION_STATUS, status);
}

VANTRI_API int Halix1_CameraReadUserData(int cameraId, int address, void* data, int size)
{
    API_ENTRY("Halix1_CameraReadUserData: CamID:%d, addr:0x%04X, size:%d\r\n", cameraId, address & 0xFFFF, size);
    HALIX1_CAMERA(cameraId);
    if (!data || size <= 0)
        return -4;
    LogicUserDataRequest record{address, size, data};
    return camera->request(LOGIC_REQUEST_READ_USER_DATA, 0, &record);
}

VANTRI_API int Halix1_CameraWriteUserData(int cameraId, int address, void* data, int size)
{
    API_ENTRY("Halix1_CameraWriteUserData: CamID:%d, addr:0x%04X, size:%d\r\n", cameraId, address & 0xFFFF, size);
    HALIX1_CAMERA(cameraId);
    if (!data || size <= 0)
        return -4;
    LogicUserDataRequest record{address, size, data};
    return camera->request(LOGIC_REQUEST_WRITE_USER_DATA, 0, &record);
}

VANTRI_API int Halix1_CameraReadSN(int cameraId, int level, void* data, int size, int* transferred)
{
    API_ENTRY("Halix1_CameraReadSN: CamID:%d, level:%d, size:%d\r\n", cameraId, level, size);
    HALIX1_CAMERA(cameraId);
    if (static_cast<unsigned>(level) > 2)
        return -4;
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::readSerialNumber, level, data, size, transferred);
}

VANTRI_API int Halix1_CameraWriteSN(int cameraId, int level, void* data, int size, int* transferred)
{
    API_ENTRY("Halix1_CameraWriteSN: CamID:%d, level:%d, size:%d\r\n", cameraId, level, size);
    HALIX1_CAMERA(cameraId);
    if (level != 2)
        return -4;
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::writeSerialNumber, level, static_cast<const void*>(data), size,
                                    transferred);
}

VANTRI_API int Halix1_CameraGetColorCorrection(int cameraId, float* first, float* second, float* third)
{
    API_ENTRY("Halix1_CameraGetColorCorrection: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    float record[3] = {1.0f, 0.0f, 0.0f};
    const int result = camera->request(LOGIC_REQUEST_GET_COLOUR_CORRECTION, 0, record);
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

VANTRI_API int Halix1_CameraSetColorCorrection(int cameraId, float first, float second, float third)
{
    API_ENTRY("Halix1_CameraSetColorCorrection: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    float record[3] = {first, second, third};
    return camera->request(LOGIC_REQUEST_SET_COLOUR_CORRECTION, 0, record);
}

namespace {

int mappingTables(CTQVORERE* camera, int code, void* const (&tables)[3])
{
    int result = -4;
    for (int index = 0; index < 3; ++index) {
        if (!tables[index])
            return -4;
        result = camera->request(code, index, tables[index]);
        if (result != 1)
            return result;
    }
    return result;
}

}  // namespace

VANTRI_API int Halix1_CameraGetRgbMappingLut(int cameraId, void* first, void* second, void* third)
{
    API_ENTRY("Halix1_CameraGetRgbMappingLut: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return mappingTables(camera, LOGIC_REQUEST_GET_RGB_LUT, {first, second, third});
}

VANTRI_API int Halix1_CameraSetRgbMappingLut(int cameraId, void* first, void* second, void* third)
{
    API_ENTRY("Halix1_CameraSetRgbMappingLut: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return mappingTables(camera, LOGIC_REQUEST_SET_RGB_LUT, {first, second, third});
}

VANTRI_API int Halix1_CameraGetRgbMapping(int cameraId, int* state)
{
    API_ENTRY("Halix1_CameraGetRgbMapping: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::getRgbMapping, state);
}

VANTRI_API int Halix1_CameraSetRgbMapping(int cameraId, int state)
{
    API_ENTRY("Halix1_CameraSetRgbMapping: CamID:%d, ena:%d\r\n", cameraId, state);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setRgbMapping, state);
}

VANTRI_API int Halix1_CameraGetGigeAccessMode(int cameraId, int* mode)
{
    API_ENTRY("Halix1_CameraGetGigeAccessMode: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GIGE_ACCESS_MODE, mode);
}

VANTRI_API int Halix1_CameraSetGigeAccessMode(int cameraId, int mode)
{
    API_ENTRY("Halix1_CameraSetGigeAccessMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GIGE_ACCESS_MODE, mode);
}

VANTRI_API int Halix1_CameraGetGigeFrameDestPort(int cameraId, int* port)
{
    API_ENTRY("Halix1_CameraGetGigeFrameDestPort: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return requestInto(camera, LOGIC_REQUEST_GET_GIGE_DEST_PORT, port);
}

VANTRI_API int Halix1_CameraSetGigeFrameDestPort(int cameraId, int port)
{
    API_ENTRY("Halix1_CameraSetGigeFrameDestPort: CamID:%d, port:%d\r\n", cameraId, port);
    HALIX1_CAMERA(cameraId);
    return requestValue(camera, LOGIC_REQUEST_SET_GIGE_DEST_PORT, port);
}

VANTRI_API int Halix1_CameraGetGigeFrameDestIP(int cameraId, int* address)
{
    API_ENTRY("Halix1_CameraGetGigeFrameDestIP: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!address)
        return -4;
    int32_t record[4] = {0, 0, 0, 0};
    const int result = camera->request(LOGIC_REQUEST_GET_GIGE_DEST_IP, 0, record);
    if (result == 1)
        std::memcpy(address, record, sizeof record);
    return result;
}

VANTRI_API int Halix1_CameraSetGigeFrameDestIP(int cameraId, int*)
{
    API_ENTRY("Halix1_CameraSetGigeFrameDestIP: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return -4;
}

VANTRI_API int Halix1_CameraGigeJoinMulticas(int cameraId, int* group)
{
    API_ENTRY("Halix1_CameraGigeJoinMulticas: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    LogicMulticastRequest record{0, group};
    return camera->request(LOGIC_REQUEST_JOIN_MULTICAST, 0, &record);
}

VANTRI_API int Halix1_CameraGigeLeaveMulticas(int cameraId, int* group)
{
    if (group)
        API_ENTRY("Halix1_CameraGigeLeaveMulticas: CamID:%d IP:%d.%d.%d.%d\r\n", cameraId, group[0], group[1], group[2],
                  group[3]);
    HALIX1_CAMERA(cameraId);
    LogicMulticastRequest record{0, group};
    return camera->request(LOGIC_REQUEST_LEAVE_MULTICAST, 0, &record);
}

VANTRI_API int Halix1_CameraControl(int cameraId, int code, int value, void* data)
{
    API_ENTRY("Halix1_CameraControl: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!data)
        return -4;
    return camera->request(code, value, data);
}

VANTRI_API int Halix1_CameraShowSettingPage(int cameraId, HalixWindow parent, int page)
{
    API_ENTRY("Halix1_CameraShowSettingPage: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraShowSettingPage(parent, page);
}

VANTRI_API int Halix1_CameraGetPropertyPageInfo(int cameraId, void* info, int page)
{
    API_ENTRY("Halix1_CameraGetPropertyPageInfo: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetPropertyPageInfo(info, page);
}

VANTRI_API int Halix1_CameraLoadDefaultParameter(int cameraId)
{
    API_ENTRY("Halix1_CameraLoadDefaultParameter: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->readParameterTeam(255);
}

VANTRI_API int Halix1_CameraReadParameter(int cameraId, int team)
{
    API_ENTRY("Halix1_CameraReadParameter: CamID:%d, team:%d\r\n", cameraId, team);
    HALIX1_CAMERA(cameraId);
    return camera->readParameterTeam(team);
}

VANTRI_API int Halix1_CameraSaveParameter(int cameraId, int team)
{
    API_ENTRY("Halix1_CameraSaveParameter: CamID:%d, team:%d\r\n", cameraId, team);
    HALIX1_CAMERA(cameraId);
    return camera->saveParameterTeam(team);
}

VANTRI_API int Halix1_CameraGetCurrentParameterTeam(int cameraId, int* team)
{
    API_ENTRY("Halix1_CameraGetCurrentParameterTeam: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!team)
        return -4;
    *team = camera->currentParameterTeam();
    return 1;
}

VANTRI_API int Halix1_CameraLoadParameterFromIni(int cameraId)
{
    API_ENTRY("Halix1_CameraLoadParameterFromIni: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraLoadParameterFromIni(nullptr, true);
}

VANTRI_API int Halix1_CameraSaveParameterToIni(int cameraId)
{
    API_ENTRY("Halix1_CameraSaveParameterToIni: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSaveParameterToIni(nullptr, true);
}

VANTRI_API int Halix1_CameraLoadParameterFromIniEx(int cameraId, const char* path)
{
    API_ENTRY("Halix1_CameraLoadParameterFromIniEx: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    HALIX1_CAMERA(cameraId);
    return camera->CameraLoadParameterFromIni(path, false);
}

VANTRI_API int Halix1_CameraSaveParameterToIniEx(int cameraId, const char* path)
{
    API_ENTRY("Halix1_CameraSaveParameterToIniEx: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    HALIX1_CAMERA(cameraId);
    return camera->CameraSaveParameterToIni(path, false);
}

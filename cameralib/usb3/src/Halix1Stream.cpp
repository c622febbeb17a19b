// Halix1_ streaming, frame access, image processing and preview drawing.

#include "Halix1Api.h"
#include "RawUnpack.h"

using namespace vantri;

// HALIX1_CAMERA supplies the local `camera` used by the return line, so it has to stand before any
// use of that name. The entries here with an int result rely on the same order.
int vantri::halix1::CameraPlay(int cameraId)
{
    API_ENTRY("Halix1_CameraPlay: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraPlay();
}

int vantri::halix1::CameraStop(int cameraId)
{
    API_ENTRY("Halix1_CameraStop: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraStop();
}

int vantri::halix1::CameraPause(int cameraId)
{
    API_ENTRY("Halix1_CameraPause: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraPause();
}

int vantri::halix1::CameraRestart(int cameraId, int type)
{
    API_ENTRY("Halix1_CameraRestart: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX1_CAMERA(cameraId);
    return camera->CameraRestart(type);
}

int vantri::halix1::CameraHold(int cameraId, int type)
{
    API_ENTRY("Halix1_CameraHold: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX1_CAMERA(cameraId);
    // Hold goes out as a general LOGIC_REQUEST_HOLD request with type as its argument and no data
    // pointer, where the neighbouring entries call a method named after them.
    return camera->request(LOGIC_REQUEST_HOLD, type, nullptr);
}

int vantri::halix1::CameraTrigger(int cameraId)
{
    API_ENTRY("Halix1_CameraTrigger: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraTrigger();
}

int vantri::halix1::CameraPowerUp(int cameraId)
{
    API_ENTRY("Halix1_CameraPowerUp: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    // The operation is picked by a pointer to a member of TqcamLogicDeviceOps and run through the
    // wrapper, not through a camera method. CameraPowerDown differs just in the member it passes.
    return wrapper->callInitialised(&TqcamLogicDeviceOps::powerUp);
}

int vantri::halix1::CameraPowerDown(int cameraId)
{
    API_ENTRY("Halix1_CameraPowerDown: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    HALIX1_WRAPPER();
    return wrapper->callInitialised(&TqcamLogicDeviceOps::powerDown);
}

int* vantri::halix1::CameraSetCallbackFunc(int cameraId, HalixFrameCallback2 callback, int* status)
{
    API_ENTRY("Halix1_CameraSetCallbackFunc: CamID:%d\r\n", cameraId);
    // The result is a pointer and not a status code, so the camera is looked up by hand here, and
    // an id without a camera gives null. The shared_ptr keeps the camera alive until the call
    // returns.
    const std::shared_ptr<CTQVORERE> camera = runtime().cameraCenter.GetCamera(cameraId);
    return camera ? camera->setCallbackFunc(callback, status) : nullptr;
}

int vantri::halix1::CameraGetFrameCount(int cameraId, int* counts)
{
    API_ENTRY("Halix1_CameraGetFrameCount: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraGetFrameCount(counts);
}

// Reads the imageTimeout field that CameraSetImageTimeout writes. No request goes to the camera
// for it.
int vantri::halix1::CameraGetImageTimeout(int cameraId, int* milliseconds)
{
    API_ENTRY("Halix1_CameraGetImageTimeout: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!milliseconds)
        return -4;
    *milliseconds = camera->imageTimeout;
    return 1;
}

int vantri::halix1::CameraSetImageTimeout(int cameraId, int milliseconds)
{
    API_ENTRY("Halix1_CameraSetImageTimeout: CamID:%d, timeout:%d\r\n", cameraId, milliseconds);
    HALIX1_CAMERA(cameraId);
    // The value is stored as given and takes effect with the next CameraGetImageData, which reads
    // the field on each call.
    camera->imageTimeout = milliseconds;
    return 1;
}

int vantri::halix1::CameraSetImageDataType(int cameraId, int type)
{
    API_ENTRY("Halix1_CameraSetImageDataType: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX1_CAMERA(cameraId);
    return camera->CameraSetImageDataType(type);
}

int vantri::halix1::CameraGetImageData(int cameraId, unsigned char* buffer, int type, HalixFrameInfo* info)
{
    API_ENTRY("Halix1_CameraGetImageData: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX1_CAMERA(cameraId);
    // Both pointers are needed, one for the pixels and one for their description, and are checked
    // before a frame is asked for.
    if (!buffer || !info)
        return -4;
    return camera->CameraGetImageData(buffer, type, info, camera->imageTimeout);
}

int vantri::halix1::CameraGetImageBuffer(int cameraId, int type, unsigned char** data)
{
    API_ENTRY("Halix1_CameraGetImageBuffer: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX1_CAMERA(cameraId);
    // Passes the address of the caller's pointer, so that the camera can fill it in.
    // CameraReleaseImageBuffer later takes the pointer itself, along with the type.
    return camera->CameraGetImageBuffer(type, data);
}

int vantri::halix1::CameraReleaseImageBuffer(int cameraId, int type, unsigned char* data)
{
    API_ENTRY("Halix1_CameraReleaseImageBuffer: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX1_CAMERA(cameraId);
    return camera->ReleaseImageBuffer(type, data);
}

int vantri::halix1::CameraCaptureDataEx(int cameraId, unsigned char* buffer, HalixFrameInfo* info, int type)
{
    // Checked ahead of the log line, so a call with a null pointer returns -4 without being
    // logged. CameraDisplayRGB24 does the same.
    if (!buffer || !info)
        return -4;
    API_ENTRY("Halix1_CameraCaptureDataEx: CamID:%d, type:%d\r\n", cameraId, type);
    HALIX1_CAMERA(cameraId);
    // The camera method takes info before the buffer, the reverse of this entry's order.
    return camera->CameraCaptureDataEx(info, buffer, type);
}

unsigned char* vantri::halix1::CameraISP(int cameraId, unsigned char* raw, HalixFrameInfo* info)
{
    API_ENTRY("Halix1_CameraISP: CamID:%d\r\n", cameraId);
    if (!raw || !info)
        return nullptr;
    // As in CameraSetCallbackFunc, a pointer result calls for a lookup by hand. Null stands both
    // for a missing argument and for an unknown camera.
    const std::shared_ptr<CTQVORERE> camera = runtime().cameraCenter.GetCamera(cameraId);
    return camera ? camera->CameraISP(info, raw) : nullptr;
}

int vantri::halix1::CameraISP2(int cameraId, unsigned char* raw, HalixFrameInfo* info, unsigned char* rgb)
{
    API_ENTRY("Halix1_CameraISP2: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // The order is turned round here: the output comes first for the camera method and last for
    // this entry. Both are unsigned char pointers, so the compiler would not notice a swap.
    return camera->CameraISP2(rgb, info, raw);
}

int vantri::halix1::CameraUnpackRawData(int cameraId, unsigned char* raw, unsigned char* output, HalixFrameInfo* info)
{
    API_ENTRY("Halix1_CameraUnpackRawData: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!raw || !output || !info)
        return -4;
    // The unpacking depends on the frame info alone, not on the camera's current settings. A
    // negative byte count becomes 0 first, since -1 converted to size_t would be a huge length. A
    // false result from unpackRaw gives -4, the same code as a null pointer.
    return unpackRaw(info->word[HALIX_FRAME_FORMAT], info->word[HALIX_FRAME_WIDTH], info->word[HALIX_FRAME_HEIGHT], raw,
                     static_cast<size_t>(std::max(info->word[HALIX_FRAME_BYTES], 0)), output)
               ? 1
               : -4;
}

int vantri::halix1::CameraApplyColorMatrix(int cameraId, float* matrix)
{
    API_ENTRY("Halix1_CameraApplyColorMatrix: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!matrix)
        return -4;
    return camera->CameraApplyColorMatrix(matrix);
}

int vantri::halix1::CameraSetDisplaySize(int cameraId, int width, int height)
{
    API_ENTRY("Halix1_CameraSetDisplaySize: CamID:%d, width:%d, height:%d\r\n", cameraId, width, height);
    HALIX1_CAMERA(cameraId);
    return camera->setDisplaySize(width, height);
}

int vantri::halix1::CameraDisplayROISel(int cameraId, int width, int height, int x, int y)
{
    API_ENTRY("Halix1_CameraDisplayROISel: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->displayRoi(width, height, x, y);
}

int vantri::halix1::CameraDisplayRGB24(int cameraId, unsigned char* rgb, HalixFrameInfo* info)
{
    if (!rgb || !info)
        return -4;
    API_ENTRY("Halix1_CameraDisplayRGB24: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->CameraDisplayRGB24(info, rgb);
}

// Halix1_ image files and AVI recording.

#include "Halix1Api.h"

using namespace vantri;

// Saves camera images to files and controls video recording for one camera. Each call finds the
// camera by ID and then either forwards to its method or works directly on its recording and
// picture settings. Answers of this layer are 1 for success, -3 for an unknown camera, -4 for a
// bad argument and -1 for a frame that cannot be recorded now. Frames are added one by one between
// the start and stop calls.
int vantri::halix1::CameraCaptureFile(int cameraId, const char* path, int types, int quality)
{
    API_ENTRY("Halix1_CameraCaptureFile: CamID:%d, file:%s, type:%d, quality:%d\r\n", cameraId, path ? path : "",
              types & 0xFF, quality & 0xFF);
    HALIX1_CAMERA(cameraId);
    return path ? camera->CameraCaptureFileEx(path, types, quality) : -4;
}

int vantri::halix1::CameraCaptureFileEx(int cameraId, const char* path, int types, int quality)
{
    // Type and quality are cut to their low byte for the log alone: a type of 257 is logged as 1
    // but passed on as 257.
    API_ENTRY("Halix1_CameraCaptureFileEx: CamID:%d, file:%s, type:%d, quality:%d\r\n", cameraId, path ? path : "",
              types & 0xFF, quality & 0xFF);
    HALIX1_CAMERA(cameraId);
    // Makes the same camera call as CameraCaptureFile, so the two differ in their log line and
    // nothing else.
    return path ? camera->CameraCaptureFileEx(path, types, quality) : -4;
}

int vantri::halix1::CameraSaveCurrentImage(int cameraId, const char* path, unsigned char* data, HalixFrameInfo* info,
                                           int types, int quality)
{
    API_ENTRY("Halix1_CameraSaveCurrentImage: CamID:%d, file:%s, type:%d\r\n", cameraId, path ? path : "", types);
    HALIX1_CAMERA(cameraId);
    // The camera's method takes the frame info first, then path and data, unlike the exported
    // order. Data and info are not checked here.
    return path ? camera->CameraSaveCurrentImage(info, path, data, types, quality) : -4;
}

int vantri::halix1::CameraSaveBMPFile(int cameraId, const char* path, unsigned char* data, HalixFrameInfo* info)
{
    API_ENTRY("Halix1_CameraSaveBMPFile: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    HALIX1_CAMERA(cameraId);
    return path ? camera->CameraSaveBMPFile(info, path, data) : -4;
}

int vantri::halix1::CameraSetPictureDPI(int cameraId, int dpi)
{
    API_ENTRY("Halix1_CameraSetPictureDPI: CamID:%d, dpi:%d\r\n", cameraId, dpi);
    HALIX1_CAMERA(cameraId);
    if (dpi <= 0)
        return -4;
    camera->pictureDpi = dpi;
    return 1;
}

int vantri::halix1::CameraStartRecordVideo(int cameraId, const char* path)
{
    API_ENTRY("Halix1_CameraStartRecordVideo: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    HALIX1_CAMERA(cameraId);
    // The flag is the sole difference from the Ex variant, which passes true.
    return path ? camera->startRecord(path, false) : -4;
}

int vantri::halix1::CameraStartRecordVideoEx(int cameraId, const char* path)
{
    API_ENTRY("Halix1_CameraStartRecordVideoEx: CamID:%d, file:%s\r\n", cameraId, path ? path : "");
    HALIX1_CAMERA(cameraId);
    return path ? camera->startRecord(path, true) : -4;
}

int vantri::halix1::CameraRecordFrame(int cameraId, unsigned char* rgb, HalixFrameInfo* info)
{
    // Runs before the log and the lookup, so a null argument answers -4 without a log entry, even
    // for an unknown ID.
    if (!rgb || !info)
        return -4;
    API_ENTRY("Halix1_CameraRecordFrame: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // Needs both an open recording and a playing stream; a paused or stopped camera answers -1 and
    // the frame is not recorded.
    if (!camera->isRecording() || camera->playState() != CTQVORERE::kPlaying)
        return -1;
    return camera->recordFrame(rgb, info);
}

int vantri::halix1::CameraStopRecordVideo(int cameraId)
{
    API_ENTRY("Halix1_CameraStopRecordVideo: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    return camera->stopRecord();
}

int vantri::halix1::CameraGetRecordRate(int cameraId, float* rate)
{
    API_ENTRY("Halix1_CameraGetRecordRate: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!rate)
        return -4;
    return camera->CameraGetRecordRate(rate);
}

int vantri::halix1::CameraSetRecordEncoder(int cameraId, int encoder)
{
    API_ENTRY("Halix1_CameraSetRecordEncoder: CamID:%d, encoder:%d\r\n", cameraId, encoder);
    HALIX1_CAMERA(cameraId);
    // Encoder and quality go through setter methods whose result is returned, while the file size
    // below is stored directly.
    return camera->setRecordEncoder(encoder);
}

int vantri::halix1::CameraGetRecordEncoder(int cameraId, int* encoder)
{
    API_ENTRY("Halix1_CameraGetRecordEncoder: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!encoder)
        return -4;
    *encoder = camera->recordEncoder;
    return 1;
}

int vantri::halix1::CameraSetRecordAVIQuality(int cameraId, int quality)
{
    API_ENTRY("Halix1_CameraSetRecordAVIQuality: CamID:%d, quality:%d\r\n", cameraId, quality);
    HALIX1_CAMERA(cameraId);
    return camera->setRecordQuality(quality);
}

int vantri::halix1::CameraGetRecordAVIQuality(int cameraId, int* quality)
{
    API_ENTRY("Halix1_CameraGetRecordAVIQuality: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    if (!quality)
        return -4;
    *quality = camera->recordQuality;
    return 1;
}

int vantri::halix1::CameraSetRecordFileSize(int cameraId, int size)
{
    API_ENTRY("Halix1_CameraSetRecordFileSize: CamID:%d, size:%d\r\n", cameraId, size);
    HALIX1_CAMERA(cameraId);
    // Zero and negative sizes are refused, and the earlier setting stays in force.
    if (size <= 0)
        return -4;
    camera->recordFileSize = size;
    return 1;
}

int vantri::halix1::CameraGetRecordFileSize(int cameraId, int* size)
{
    API_ENTRY("Halix1_CameraGetRecordFileSize: CamID:%d\r\n", cameraId);
    HALIX1_CAMERA(cameraId);
    // Reads back the stored setting; no request is sent to the device.
    if (!size)
        return -4;
    *size = camera->recordFileSize;
    return 1;
}

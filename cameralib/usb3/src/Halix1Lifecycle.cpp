// Halix1_ device list, open, close, re-open, capability and version.

#include <algorithm>
#include <cstring>

#include "Halix1Api.h"

using namespace vantri;

namespace {

// Lists the cameras, opens and closes them, and reports capability and library version. The six
// open functions each pack their arguments into an OpenRequest and go through openLegacyCamera,
// which checks the name, registers the camera with the camera center, runs the matching init and
// removes the entry again if that fails. Ids handed out there are what the close, re-open and
// capability calls look up. The device list and the open cameras are shared state held by
// runtime().
enum class OpenKind { Init, Init2, InitEx };

// The open functions fill this with positional braces, so the field order is part of their code.
// Fields a kind does not use are passed as null or 0.
struct OpenRequest {
    OpenKind kind;
    bool test;  // the _test forms: no argument checks of their own, send the test value
    HalixFrameCallback callback;
    HalixFrameCallback2 callback2;
    HalixWindow window;
    int* status;
    int testValue;
};

const char* entryName(const OpenRequest& open)
{
    switch (open.kind) {
    case OpenKind::Init:
        return open.test ? "Halix1_CameraInit_test" : "Halix1_CameraInit";
    case OpenKind::Init2:
        return open.test ? "Halix1_CameraInit2_test" : "Halix1_CameraInit2";
    case OpenKind::InitEx:
        return open.test ? "Halix1_CameraInitEx_test" : "Halix1_CameraInitEx";
    }
    return "";
}

int initCamera(CTQVORERE* camera, const OpenRequest& open, int id)
{
    switch (open.kind) {
    case OpenKind::Init:
        return camera->CameraInit(open.test, open.callback, open.window, id, open.testValue);
    case OpenKind::Init2:
        return camera->CameraInit2(open.test, open.callback2, open.window, open.status, id, open.testValue);
    case OpenKind::InitEx:
        return camera->CameraInitEx(open.test, open.testValue);
    }
    // Not reached for the three named kinds. The caller would treat 0 as a failed open, since only
    // 1 counts as success.
    return 0;
}

int openLegacyCamera(const char* name, int* cameraId, const OpenRequest& open)
{
    // Comes before logging, because the log lines read `name` and `*cameraId`.
    if (!name || !cameraId)
        return -4;
    if (open.test)
        API_ENTRY("%s: CamID:%d\r\n", entryName(open), *cameraId);
    else
        API_ENTRY("%s: %s\r\n", entryName(open), name);
    // Only the Init2 test form skips the device list check. For the others an unlisted name ends
    // in -4 with `*cameraId` untouched.
    const bool checkName = !(open.test && open.kind == OpenKind::Init2);
    if (checkName && !runtime().cameraManager.NameExists(name)) {
        if (open.kind == OpenKind::Init && !open.test)
            TQ_LOG(kLogApi, kLogError, "%s is not exist in list\r\n", name);
        return -4;
    }
    int openId = 0;
    if (const std::shared_ptr<CTQVORERE> opened = runtime().cameraCenter.FindByName(name, &openId)) {
        // Init2 on an already open camera returns -1102 together with the existing id and counts
        // the extra open. The other forms return -1102 with id 0.
        if (open.kind == OpenKind::Init2 && !open.test) {
            ++opened->openCount;
            *cameraId = openId;
            return -1102;
        }
        *cameraId = 0;
        if (!open.test && open.kind != OpenKind::Init2)
            TQ_LOG(kLogApi, kLogError, "%s: STATUS_DEVICE_IS_OPENED\r\n", entryName(open));
        return -1102;
    }
    const std::shared_ptr<CTQVORERE> camera = runtime().cameraCenter.Add(name, cameraId);
    if (!camera) {
        *cameraId = 0;
        if (!open.test && open.kind != OpenKind::Init2)
            TQ_LOG(kLogApi, kLogError, "%s: STATUS_NOT_INITIALIZED\r\n", entryName(open));
        return -3;
    }
    // Add delivers the new id through `cameraId`. The copy serves both the init and the removal on
    // failure.
    const int id = *cameraId;
    const int result = initCamera(camera.get(), open, id);
    // Any result other than 1 undoes the registration, so a failed open leaves no entry behind,
    // and the caller gets id 0 with the init's own code.
    if (result == 1)
        return 1;
    runtime().cameraCenter.Delete(id);
    *cameraId = 0;
    return result;
}

// Closing or re-opening a camera from inside a frame callback would free what the image
// thread is still using: refused.
bool refusedInsideCallback(const char* function, int cameraId)
{
    // Tested before any lookup, so a refusal does not depend on the id being valid.
    if (!insideFrameCallback())
        return false;
    TQ_LOG(kLogApi, kLogError, "%s: refused inside a frame callback, CamID:%d\r\n", function, cameraId);
    return true;
}

}  // namespace

int vantri::halix1::CameraGetDevList(HalixDeviceInfo* list, int* count)
{
    if (!list || !count)
        return -4;
    API_ENTRY("Halix1_CameraGetDevList: NumMax:%d\r\n", *count);
    runtime().cameraManager.Rescan();
    const std::vector<HalixDeviceInfo> records = runtime().cameraManager.listed();
    // `count` holds the capacity on entry and the number written on return. A negative capacity is
    // raised to 0 first, since the cast to size_t would make it huge.
    const size_t written = std::min(records.size(), static_cast<size_t>(std::max(*count, 0)));
    std::copy_n(records.begin(), written, list);
    *count = static_cast<int>(written);
    // Depends on what was found, not on what fitted: 3 cameras with capacity 2 give count 2 and
    // result 1.
    return records.empty() ? -1100 : 1;
}

int vantri::halix1::CameraInit(HalixFrameCallback callback, const char* name, HalixWindow window, int* cameraId)
{
    return openLegacyCamera(name, cameraId, {OpenKind::Init, false, callback, nullptr, window, nullptr, 0});
}

int vantri::halix1::CameraInit2(HalixFrameCallback2 callback, const char* name, HalixWindow window, int* status,
                                int* cameraId)
{
    return openLegacyCamera(name, cameraId, {OpenKind::Init2, false, nullptr, callback, window, status, 0});
}

int vantri::halix1::CameraInitEx(const char* name, int* cameraId)
{
    return openLegacyCamera(name, cameraId, {OpenKind::InitEx, false, nullptr, nullptr, nullptr, nullptr, 0});
}

int vantri::halix1::CameraInit_test(HalixFrameCallback callback, const char* name, HalixWindow window, int* cameraId,
                                    int testValue)
{
    return openLegacyCamera(name, cameraId, {OpenKind::Init, true, callback, nullptr, window, nullptr, testValue});
}

int vantri::halix1::CameraInit2_test(HalixFrameCallback2 callback, const char* name, HalixWindow window, int* status,
                                     int* cameraId, int testValue)
{
    return openLegacyCamera(name, cameraId, {OpenKind::Init2, true, nullptr, callback, window, status, testValue});
}

int vantri::halix1::CameraInitEx_test(const char* name, int* cameraId, int testValue)
{
    return openLegacyCamera(name, cameraId, {OpenKind::InitEx, true, nullptr, nullptr, nullptr, nullptr, testValue});
}

int vantri::halix1::CameraUnInit(int cameraId)
{
    API_ENTRY("Halix1_CameraUnInit: CamID:%d\r\n", cameraId);
    if (refusedInsideCallback("Halix1_CameraUnInit", cameraId))
        return -2;
    // Results of Delete other than 1 are folded into -1.
    return runtime().cameraCenter.Delete(cameraId) == 1 ? 1 : -1;
}

int vantri::halix1::CameraReinit(int cameraId)
{
    API_ENTRY("Halix1_CameraReinit: CamID:%d\r\n", cameraId);
    if (refusedInsideCallback("Halix1_CameraReinit", cameraId))
        return -2;
    HALIX1_CAMERA(cameraId);
    const int result = camera->CameraReinit(cameraId);
    // A failed re-open also removes the camera, so its id must not be used afterwards.
    if (result != 1)
        runtime().cameraCenter.Delete(cameraId);
    return result;
}

int vantri::halix1::CameraGetCapability(int cameraId, HalixCapability* capability)
{
    API_ENTRY("Halix1_CameraGetCapability: CamID:%d\r\n", cameraId);
    // The lookup is written out here, with its own log text and -3 for an unknown id. The local
    // must be called `camera`, as elsewhere, ahead of HALIX1_WRAPPER.
    const std::shared_ptr<CTQVORERE> camera = runtime().cameraCenter.GetCamera(cameraId);
    if (!camera) {
        TQ_LOG(kLogApi, kLogError, "Halix1_CameraGetCapability: CameraID=%d is not valid\r\n", cameraId);
        return -3;
    }
    if (!capability)
        return -4;
    HALIX1_WRAPPER();
    return wrapper->GetCapability(capability);
}

int vantri::halix1::CameraGetSDKVersion(HalixVersion* version)
{
    if (!version)
        return -4;
    *version = kLibraryVersion;
    // Logged after the copy because the numbers are read from the caller's record.
    API_ENTRY("Halix1_CameraGetSDKVersion: %d.%d.%d.%d\r\n", version->major, version->minor, version->build,
              version->revision);
    return 1;
}

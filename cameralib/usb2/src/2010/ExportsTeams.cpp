#include "Exports.h"
#include "Library.h"

using tqvorere2010::CamUsb;
using tqvorere2010::Library;

TQVORERE2010_API int CameraSetDataWide(int wide);
TQVORERE2010_API int CameraSetFrameSpeed(int speed);

namespace {

CamUsb* camera()
{
    return Library::instance().camera();
}

}  // namespace

TQVORERE2010_API int CameraSaveParameter(int team)
{
    CamUsb* cam = camera();
    return cam != nullptr && cam->saveTeam(team) ? 1 : 0;
}

TQVORERE2010_API int CameraReadParameter(int team)
{
    CamUsb* cam = camera();
    if (cam == nullptr) return 0;
    const int wide = cam->wideData.load(), speed = cam->frameSpeed.load();
    if (!cam->loadTeam(team)) return 0;
    const int newWide = cam->wideData.exchange(wide), newSpeed = cam->frameSpeed.load();
    if (newWide != wide) CameraSetDataWide(newWide);
    if (newSpeed != speed) CameraSetFrameSpeed(newSpeed);
    return 1;
}

TQVORERE2010_API int CameraGetCurrentParameterTeam(std::uint8_t* team)
{
    CamUsb* cam = camera();
    if (cam == nullptr) return 0;
    *team = static_cast<std::uint8_t>(cam->currentTeam.load());
    return 1;
}

TQVORERE2010_API int CameraWriteSN(const char* data, int length)
{
    CamUsb* cam = camera();
    return cam == nullptr ? -1 : cam->writeSerialNumber(data, length);
}

TQVORERE2010_API int CameraReadSN(char* buffer, int length)
{
    CamUsb* cam = camera();
    return cam == nullptr ? -1 : cam->readSerialNumber(buffer, length);
}

/*
 * Saves and loads numbered sets of camera settings, called teams, and reads or writes the serial
 * number. Loading is the involved part: a team may bring another data width or frame speed, and
 * those changes go through their own exports.
 */
#include "Exports.h"

using tqvorere2010::CamUsb;
using tqvorere2010::Library;
using tqvorere2010::withCamera;

TQVORERE2010_API int CameraSetDataWide(int wide);
TQVORERE2010_API int CameraSetFrameSpeed(int speed);

TQVORERE2010_API int CameraSaveParameter(int team)
{
    return withCamera(__func__, [team](CamUsb& cam) { return cam.saveTeam(team) ? 1 : 0; });
}

// A team of another data width restarts the stream: a lifecycle call.
TQVORERE2010_API int CameraReadParameter(int team)
{
    return tqvorere2010::lifecycleCall(__func__, [team](Library& library) {
        CamUsb* cam = library.camera();
        if (cam == nullptr) return 0;
        const int wide = cam->wideData.load(), speed = cam->frameSpeed.load();
        if (!cam->loadTeam(team)) return 0;
        // The old width is put back so that CameraSetDataWide can make the change with the threads
        // stopped. Going from 0 to 1, loadTeam leaves 1, the exchange restores 0 and returns 1,
        // and that 1 is then applied.
        const int newWide = cam->wideData.exchange(wide), newSpeed = cam->frameSpeed.load();
        if (newWide != wide) CameraSetDataWide(newWide);
        if (newSpeed != speed) CameraSetFrameSpeed(newSpeed);
        return 1;
    });
}

TQVORERE2010_API int CameraGetCurrentParameterTeam(std::uint8_t* team)
{
    return withCamera(__func__, [team](CamUsb& cam) {
        *team = static_cast<std::uint8_t>(cam.currentTeam.load());
        return 1;
    });
}

TQVORERE2010_API int CameraWriteSN(const char* data, int length)
{
    return withCamera(__func__, [=](CamUsb& cam) { return cam.writeSerialNumber(data, length); }, -1);
}

TQVORERE2010_API int CameraReadSN(char* buffer, int length)
{
    return withCamera(__func__, [=](CamUsb& cam) { return cam.readSerialNumber(buffer, length); }, -1);
}

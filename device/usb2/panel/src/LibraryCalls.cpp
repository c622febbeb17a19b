/*
 * Polls the camera library's white-balance state, blocking the calling thread between polls.
 */
#include "LibraryCalls.h"

#include <QElapsedTimer>
#include <QThread>

namespace CameraDevice {

namespace {

constexpr unsigned long kWhiteBalancePollMs = 10;

}  // namespace

bool libraryWhiteBalancePending(const KorrinDevice& device)
{
    int pending = 0;
    callLibrary<Usb2::CameraGetIntFn>(device, "CameraGetAWBState", &pending);
    return pending != 0;
}

bool libraryWhiteBalanceDone(const KorrinDevice& device, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (libraryWhiteBalancePending(device)) {
        // Checked only after the state, so even a timeout of 0 returns true when nothing is
        // pending.
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(kWhiteBalancePollMs);
    }
    return true;
}

}  // namespace CameraDevice

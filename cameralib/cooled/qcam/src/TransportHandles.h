#pragma once

// A camera record's transport handle as its transport's own type.

#include <qCyUsb/qCyUsb.h>
#include <qGigE/qGigE.h>
#include <qWinUsb/qWinUsb.h>

#include "CameraRecord.h"

namespace qcam {

inline qCyUsbHandle cyUsb(const Camera& camera)
{
    return static_cast<qCyUsbHandle>(camera.transportHandle);
}

inline qWinUsbHandle winUsb(const Camera& camera)
{
    return static_cast<qWinUsbHandle>(camera.transportHandle);
}

inline qGigEHandle gigE(const Camera& camera)
{
    return static_cast<qGigEHandle>(camera.transportHandle);
}

}  // namespace qcam

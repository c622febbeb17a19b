/*
 * Construction passes the parent on to QObject; destruction adds nothing of its own.
 */
#include "Base/CameraDeviceInterface.h"

namespace Base {

CameraDeviceInterface::CameraDeviceInterface(QObject* parent)
    : QObject(parent)
{
}

CameraDeviceInterface::~CameraDeviceInterface() = default;

}  // namespace Base

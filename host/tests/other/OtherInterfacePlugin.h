#pragma once

#include <QObject>

// A Qt plug-in with an interface id other than the camera-device interface's.
class OtherInterfacePlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Ovik.Other.Interface/1.0")
};

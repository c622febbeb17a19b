#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace CameraDevice {

// What differs between the five USB2 plug-in builds of one source.
struct Usb2Model {
    QString pluginName;         // "QuessoDevice"
    QString deviceTypeWord;     // "QUESSA"
    QString libraryFile;        // "QuessoDeviceSDK.dll"
    QList<QSize> resolutions;   // by resolution index; the index after the last is the region of interest
    int captureResolutionCount; // the capture list offers the first n resolutions
    int liveBayerCode;          // zel::eBayerMatrix of live frames on the kit path
    int snapshotBayerCode;      // zel::eBayerMatrix of snapshots on the kit path
    bool hasSuperSpeed;         // frame speed 2 ("Super") is offered

    int roiIndex() const { return resolutions.size(); }
};

// The model of the plug-in named pluginName; null for an unknown name.
const Usb2Model* findUsb2Model(const QString& pluginName);

// Every model, in table order.
const QList<Usb2Model>& usb2Models();

}  // namespace CameraDevice

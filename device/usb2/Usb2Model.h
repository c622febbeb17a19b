#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace CameraDevice {

// The form of the camera library's exported interface that a plug-in drives.
enum class LibraryForm {
    Form2012,  // cameras counted by the library, five-argument CameraInit, one-stage callback
    Zath2010,  // the 2010 build: one camera, four-argument CameraInit, two-stage callback,
               // three-argument CameraCaptureFile
    Ombr2010,  // a library of the 2010 form with a region of interest and a two-argument
               // CameraCaptureFile
};

// What differs between the USB2 plug-in builds of one source.
struct Usb2Model {
    QString pluginName;         // "QuessoDevice"
    QString deviceTypeWord;     // "QUESSA"
    QString libraryFile;        // "QuessoDeviceSDK.dll"
    QList<QSize> resolutions;   // by resolution index; the index after the last is the region of interest
    int captureResolutionCount; // the capture list offers the first n resolutions
    int liveBayerCode;          // zel::eBayerMatrix of live frames on the kit path
    int snapshotBayerCode;      // zel::eBayerMatrix of snapshots on the kit path
    bool hasSuperSpeed;         // frame speed 2 ("Super") is offered
    LibraryForm form = LibraryForm::Form2012;
    int stageZeroWidth = 0;     // 2010 form: samples per row of the raw frame the callback gets

    bool is2010() const { return form != LibraryForm::Form2012; }
    // The resolution index that stands for the region of interest; -1 when none does.
    int roiIndex() const { return is2010() ? -1 : resolutions.size(); }
    // The largest frame of the resolution list.
    QSize largestFrame() const;
};

// The model of the plug-in named pluginName; null for an unknown name.
const Usb2Model* findUsb2Model(const QString& pluginName);

// Every model, in table order.
const QList<Usb2Model>& usb2Models();

}  // namespace CameraDevice

#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <Base/CameraDeviceInterface.h>

#include "GuiExport.h"

class QListWidget;
class QPushButton;

namespace Gui {

// The cameras of every loaded device, with buttons to scan again, open and close.
class GUI_EXPORT CameraList : public QWidget {
    Q_OBJECT
public:
    struct Camera {
        QPointer<Base::CameraDeviceInterface> device;
        QString name;
    };

    explicit CameraList(QWidget* parent = nullptr);
    ~CameraList() override;

    void setDevices(const QList<Base::CameraDeviceInterface*>& devices);
    // Asks every device for its cameras (scanDevice) and lists them.
    void rescan();
    QList<Camera> cameras() const { return listed; }
    // The row of a listed camera, or -1.
    int rowOf(const Base::CameraDeviceInterface* device, const QString& name) const;
    int currentRow() const;
    void setCurrentRow(int row);
    // Marks the open camera's row; -1 for none.
    void setOpenRow(int row);

signals:
    void openRequested(Base::CameraDeviceInterface* device, const QString& name);
    void closeRequested();

private:
    void requestOpen();
    void requestScan();

    QList<QPointer<Base::CameraDeviceInterface>> knownDevices;
    QList<Camera> listed;
    int openRow = -1;
    QListWidget* listWidget;
    QPushButton* scanButton;
    QPushButton* openButton;
    QPushButton* closeButton;
};

}  // namespace Gui

/*
 * Lists the cameras that the known devices report and turns clicks into requests, without opening
 * or closing a camera itself. rescan() fills the records in listed and the visible rows in step,
 * so one row number serves both. Requests leave through openRequested and closeRequested, and
 * setOpenRow() takes back which row is streaming, to show it in bold and to ask before a scan.
 */
#include "Gui/CameraList.h"

#include <Base/CameraDeviceInterface.h>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Gui/Dialogs.h"

namespace Gui {

CameraList::CameraList(QWidget* parent)
    : QWidget(parent)
    , listWidget(new QListWidget(this))
    , scanButton(new QPushButton(tr("Scan"), this))
    , openButton(new QPushButton(tr("Open"), this))
    , closeButton(new QPushButton(tr("Close"), this))
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(scanButton);
    buttons->addWidget(openButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listWidget);
    layout->addLayout(buttons);

    connect(scanButton, &QPushButton::clicked, this, &CameraList::requestScan);
    connect(openButton, &QPushButton::clicked, this, &CameraList::requestOpen);
    connect(closeButton, &QPushButton::clicked, this, &CameraList::closeRequested);
    connect(listWidget, &QListWidget::itemDoubleClicked, this, &CameraList::requestOpen);
}

CameraList::~CameraList() = default;

void CameraList::setDevices(const QList<Base::CameraDeviceInterface*>& devices)
{
    knownDevices.clear();
    for (Base::CameraDeviceInterface* device : devices)
        knownDevices.append(device);
    rescan();
}

// Scanning stops a device's open cameras, so the open camera is closed first, once the
// user agrees.
void CameraList::requestScan()
{
    if (openRow >= 0 && openRow < listed.size()) {
        const QString text = tr("Scanning closes %1, which is streaming. Scan now?").arg(listed[openRow].name);
        if (showMessage(this, QMessageBox::Question, tr("Scan"), text, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }
    // Sent even when no row is marked open. The receiver has to close the camera before rescan()
    // reaches the devices, so this signal needs a direct connection, not a queued one.
    emit closeRequested();
    rescan();
}

void CameraList::rescan()
{
    // The row numbers are about to change, so the old mark would point at some other camera.
    openRow = -1;
    listed.clear();
    listWidget->clear();
    for (const QPointer<Base::CameraDeviceInterface>& device : knownDevices) {
        // A device destroyed since setDevices() leaves a null pointer here and is skipped.
        if (!device)
            continue;
        const QStringList names = device->scanDevice();
        for (const QString& name : names) {
            // Append to both lists together; the item adds itself to the widget through its parent
            // argument. Skipping one of the two would shift every later row.
            listed.append({device, name});
            auto* item = new QListWidgetItem(name, listWidget);
            item->setToolTip(device->deviceType());
        }
    }
    if (!listed.isEmpty())
        listWidget->setCurrentRow(0);
}

// Compares the device as well as the name, since two devices may report cameras of the same name.
// Gives -1 when the camera is not listed.
int CameraList::rowOf(const Base::CameraDeviceInterface* device, const QString& name) const
{
    for (int row = 0; row < listed.size(); ++row) {
        if (listed[row].device == device && listed[row].name == name)
            return row;
    }
    return -1;
}

int CameraList::currentRow() const
{
    return listWidget->currentRow();
}

void CameraList::setCurrentRow(int row)
{
    listWidget->setCurrentRow(row);
}

// A row that matches no item, such as -1, takes the bold mark off the whole list.
void CameraList::setOpenRow(int row)
{
    openRow = row;
    for (int i = 0; i < listWidget->count(); ++i) {
        QFont font = listWidget->item(i)->font();
        font.setBold(i == row);
        listWidget->item(i)->setFont(font);
    }
}

void CameraList::requestOpen()
{
    const int row = currentRow();
    if (row < 0 || row >= listed.size() || !listed[row].device)
        return;
    // Copied, because a receiver of the signal may cause a rescan, which clears listed while the
    // name is still in use.
    const Camera camera = listed[row];
    emit openRequested(camera.device, camera.name);
}

}  // namespace Gui

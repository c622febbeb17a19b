/*
 * Carries out the profile commands of a camera panel on two things that must stay in step: the
 * settings store and the combo box listing its profile names. Adding and removing ask the user
 * through dialogs and change the store before the list, so a handler of the list's index change
 * finds the store up to date. Choosing and resetting hand back the settings to show, or nothing
 * when there is no store or the choice fails.
 */
#include "ProfileCommands.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QInputDialog>
#include <QMessageBox>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>

#include "CameraSettingsManager.h"

namespace CameraDevice {

namespace {

QString text(const char* source)
{
    return QCoreApplication::translate("CameraDevice::ProfileCommands", source);
}

}  // namespace

std::optional<CameraSettings> chooseListedProfile(CameraSettingsManager* store, const QComboBox& list, int index)
{
    // An index outside the list, such as the -1 of an emptied combo box, gives an empty text and
    // so ends here without touching the store.
    const QString name = list.itemText(index);
    if (!store || name.isEmpty() || !store->setCurrentSettings(name))
        return std::nullopt;
    return store->settings(name);
}

void addProfileCopy(QWidget* parent, CameraSettingsManager* store, QComboBox& list)
{
    if (!store)
        return;
    bool accepted = false;
    const QString name = QInputDialog::getText(parent, YrBaseProductName(), text("Input settings name"),
                                               QLineEdit::Normal, QString(), &accepted);
    if (!accepted || name.trimmed().isEmpty())
        return;
    if (store->contains(name)) {
        QMessageBox::information(parent, YrBaseProductName(), text("The settings has exist."), QMessageBox::Ok);
        return;
    }
    // The new profile starts as a copy of the current one; only the name differs.
    CameraSettings profile = store->currentSettings();
    profile.name = name;
    store->setSettings(profile);
    list.addItem(name);
    list.setCurrentIndex(list.count() - 1);
}

void removeCurrentProfile(QWidget* parent, CameraSettingsManager* store, QComboBox& list)
{
    if (!store)
        return;
    if (store->count() < 2) {
        QMessageBox::information(parent, YrBaseProductName(),
                                 text("There are only one settings, You should keep at least one settings."),
                                 QMessageBox::Ok);
        return;
    }
    if (QMessageBox::information(parent, YrBaseProductName(), text("Are you sure to remove current settings?"),
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The name is read before the list changes: removing the item moves the combo box's index, and
    // a handler that then chose the neighbour would make that one current.
    store->removeSettings(store->currentSettingsName());
    list.removeItem(list.currentIndex());
}

std::optional<CameraSettings> resetCurrentProfile(CameraSettingsManager* store)
{
    if (!store)
        return std::nullopt;
    store->resetCurrentSettings();
    return store->currentSettings();
}

void stopOrRestartCapture(Base::CameraDeviceInterface& device, const QString& cameraName, QAction& action,
                          const QString& imageFolder, bool stop)
{
    action.setIcon(QIcon(imageFolder + (stop ? QStringLiteral("/RestartCamera.png") : QStringLiteral("/StopCamera.png"))));
    if (stop)
        device.stopCapture(cameraName);
    else
        device.startCapture(cameraName, nullptr);
}

}  // namespace CameraDevice

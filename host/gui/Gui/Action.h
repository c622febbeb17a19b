#pragma once

#include <QAction>
#include <QString>

#include "GuiExport.h"

namespace Gui {

// A host command's action. The host's actions exist from the first YrGuiGetAction call
// until the application object is destroyed.
class GUI_EXPORT Action : public QAction {
    Q_OBJECT
public:
    Action(const QString& commandName, QObject* parent);

    QString commandName() const { return name; }

private:
    QString name;
};

}  // namespace Gui

// The host action of a command: "Snap", "MultiSnap", "RecordVideo", "CameraSetting",
// "CameraResolutionSetting". Null for any other name, or before the application exists.
GUI_EXPORT Gui::Action* YrGuiGetAction(const QString& name);

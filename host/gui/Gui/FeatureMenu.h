#pragma once

#include <QHash>
#include <QMenu>
#include <QVariantMap>

#include "GuiExport.h"

namespace Gui {

class CmdBase;

// The menu of the registered feature commands. Each command's action runs it on the
// active image: the image document's file ("Image", and "ImageList" holding it alone),
// or a copy of the image saved under "Features" in the state root when the document has
// no file (the live camera view, snapshots). Without an active image the user picks the
// files. The submenu "On Files" always lets the user pick them: "ImageList" holds every
// file picked and "Image" the first. A toggle command runs without parameters.
class GUI_EXPORT FeatureMenu : public QMenu {
    Q_OBJECT
public:
    explicit FeatureMenu(QWidget* parent = nullptr);
    ~FeatureMenu() override;

    QMenu* filesMenu() const { return onFiles; }
    // The "On Files" action of a command, or null.
    QAction* filesAction(const QString& commandName) const;

    bool runOnActiveImage(const QString& commandName);
    bool runOnFiles(const QString& commandName);

private:
    void addCommand(CmdBase* command);
    void removeCommand(CmdBase* command);
    // The parameters for the active image document; empty when there is none.
    QVariantMap activeImageParameters() const;

    QMenu* onFiles;
    QHash<QString, QAction*> fileActions;
};

}  // namespace Gui

#pragma once

#include "SheetExtension.h"

namespace Controls {
class TaskPanel;
}

// A task panel's property sheet with three properties of its current page added:
// "currentTaskName", "currentTaskIcon" and "currentTaskTitle" stand for the page's
// objectName, windowIcon and windowTitle, read and written through the page's own sheet;
// a write also updates the panel's name, icon or title of that task.
class TaskPanelSheetExtension : public SheetExtension {
    Q_OBJECT
public:
    TaskPanelSheetExtension(QExtensionManager* manager, QObject* object, QObject* designerExtension, QObject* parent);

    void setPropertyGroup(int index, const QString& group) override;
    void setVisible(int index, bool visible) override;
    void setAttribute(int index, bool attribute) override;
    QVariant property(int index) const override;
    void setProperty(int index, const QVariant& value) override;
    bool hasReset(int index) const override;
    bool reset(int index) override;
    bool isChanged(int index) const override;
    void setChanged(int index, bool changed) override;

private:
    // The current page's own sheet and the index there of the page property an added
    // property stands for; a null sheet without a current page or sheet.
    struct PageProperty {
        QDesignerPropertySheetExtension* sheet = nullptr;
        int index = -1;
    };
    PageProperty pageProperty(int addedPosition) const;
    void updateTask(int addedPosition);

    Controls::TaskPanel* const panel;
};

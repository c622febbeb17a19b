#pragma once

#include <Gui/Command.h>

namespace Stagora {

// The toggle command "ToggleStagoraWindows": shows or hides the stage panel's dock in the
// host window, making panel and dock on the first run.
class CmdStagora : public Gui::CmdBase {
    Q_OBJECT
public:
    static Base::Type classType;
    static Gui::CmdBase* create();

    const Base::Type* getType() const override { return &classType; }
    QString commandName() const override;
    QString menuText() const override;
    QString iconName() const override;
    QString toolTip() const override;
    bool hasAttribute(int attribute) const override;
    QString moduleName() const override;
    void workbenches(QStringList& names) const override;
    bool onCommand() override;
};

}  // namespace Stagora

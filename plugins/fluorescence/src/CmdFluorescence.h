#pragma once

#include <Gui/Command.h>

namespace Fluorescence {

class FluorescenceWidget;

// The command "Fluorescence": opens the fluorescence window (once created, kept) with the
// files of the parameter "ImageList" as channel images.
class CmdFluorescence : public Gui::CmdBase {
    Q_OBJECT
public:
    static Base::Type classType;

    static Gui::CmdBase* create();

    const Base::Type* getType() const override;
    bool onCommand() override;
    QString commandName() const override;
    QString menuText() const override;
    QString iconName() const override;
    QString toolTip() const override;
    int commandFlags() const override;
    QString extraText() const override;
    bool hasAttribute(int attribute) const override;
    QString moduleName() const override;
    void workbenches(QStringList& names) const override;
};

// The window registers itself when it is constructed; GetMainWindow gives it while it
// lives.
void registerMainWindow(FluorescenceWidget* window);

}  // namespace Fluorescence

// The fluorescence window, or null before the first command or after it was destroyed.
__attribute__((visibility("default"))) Fluorescence::FluorescenceWidget* GetMainWindow();

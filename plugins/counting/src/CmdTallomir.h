#pragma once

#include <Gui/Command.h>

namespace Tallomir {

class TallomirForm;

// The command "Tallomir": opens the counting window (once created, kept) with the image file
// of the parameter "Image".
class CmdTallomir : public Gui::CmdBase {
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

// The counting window, or null before the first command (or after its parent, the host
// window, destroyed it). The panels and the view reach the window only through it.
TallomirForm* countingWindow();
// The window registers itself once it is built.
void registerCountingWindow(TallomirForm* window);

}  // namespace Tallomir

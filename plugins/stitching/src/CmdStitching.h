#pragma once

#include <Gui/Command.h>

namespace Stitching {

// The command "Stitching": opens the stitching window with the images of "ImageList".
class CmdStitching : public Gui::CmdBase {
    Q_OBJECT
public:
    static Base::Type classType;
    static Gui::CmdBase* create();

    const Base::Type* getType() const override { return &classType; }
    QString commandName() const override;
    QString menuText() const override;
    QString iconName() const override;
    QString toolTip() const override;
    QString moduleName() const override;
    void workbenches(QStringList& names) const override;
    bool onCommand() override;
};

}  // namespace Stitching

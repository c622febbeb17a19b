// A feature plug-in for the host's tests: its command "TestFeature" keeps the parameters
// of its last run as properties of the command object.
#include <Gui/Command.h>

namespace {

class CmdTestFeature : public Gui::CmdBase {
public:
    static Base::Type classType;

    static Gui::CmdBase* create() { return new CmdTestFeature; }

    const Base::Type* getType() const override { return &classType; }
    QString commandName() const override { return QStringLiteral("TestFeature"); }
    QString menuText() const override { return QStringLiteral("Test Feature"); }

    bool onCommand() override
    {
        setProperty("runs", property("runs").toInt() + 1);
        setProperty("image", parameter(QStringLiteral("Image")));
        setProperty("imageList", parameter(QStringLiteral("ImageList")));
        return true;
    }
};

Base::Type CmdTestFeature::classType{"TestFeature::CmdTestFeature", nullptr, nullptr};

const bool typeFilled = [] {
    CmdTestFeature::classType.parent = Gui::CmdBase::getClassType();
    CmdTestFeature::classType.factory = &CmdTestFeature::create;
    return true;
}();

const Base::TypeInit typeInit(&CmdTestFeature::classType);

}  // namespace

extern "C" __attribute__((visibility("default"))) int YrEntryPoint(int reason)
{
    if (reason == 1)
        YrGuiRegisterCommand(&CmdTestFeature::classType);
    return 0;
}

/*
 * Checks how commands are registered, run and removed, first with a command defined here and then
 * with real plug-in libraries. The manager creates a command through the factory in its
 * Base::Type, so CmdProbe records its calls in statics that the tests read afterwards. The fixture
 * sets itself as owner while a test registers commands, and removes whatever carries that tag at
 * the end. The loader tests check that a plug-in's command and type both vanish when its library
 * is unloaded, and that unsuitable files are logged and skipped.
 */
#include <gtest/gtest.h>

#include <Base/Type.h>
#include <Gui/Action.h>
#include <Gui/Command.h>
#include <Gui/FeaturePluginLoader.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "HostTestSupport.h"

namespace {

// A command defined by the test itself; what it answers and saw is kept in statics.
class CmdProbe : public Gui::CmdBase {
public:
    static Base::Type classType;
    // The answer onCommand gives; false makes the manager take the failure path.
    static bool succeed;
    static QStringList calls;
    // The ImageList parameter as the last run saw it, invalid if that run had none.
    static QVariant seenImageList;

    static Gui::CmdBase* create() { return new CmdProbe; }

    const Base::Type* getType() const override { return &classType; }
    QString commandName() const override { return QStringLiteral("Probe"); }
    bool onBeginCommand() override { return called(QStringLiteral("begin")); }
    bool onCommand() override
    {
        // Copied while the command runs, because the manager drops the parameters once the run is
        // over.
        seenImageList = parameter(QStringLiteral("ImageList"));
        // called stands first, so the step is recorded even when the command is told to fail.
        return called(QStringLiteral("command")) && succeed;
    }
    bool onCommandFailed() override { return called(QStringLiteral("failed")); }
    bool onEndCommand() override { return called(QStringLiteral("end")); }

private:
    // Returns true so that each handler can record its step and report success in one expression.
    static bool called(const QString& step)
    {
        calls.append(step);
        return true;
    }
};

// The type carries a name, its parent type and a factory. Registration refuses a type whose
// parents do not lead to CmdBase, and isDerivedFrom relies on the same link.
Base::Type CmdProbe::classType{"Test::CmdProbe", Gui::CmdBase::getClassType(), &CmdProbe::create};
bool CmdProbe::succeed = true;
QStringList CmdProbe::calls;
QVariant CmdProbe::seenImageList;

// A factory that can be called but yields no object, to tell this case from a type without a
// factory.
Gui::CmdBase* createNothing()
{
    return nullptr;
}

// Registers the test's own commands under a tag and removes them again.
class CommandsOfThisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The statics outlive a single test, so the values left by the previous one have to be
        // reset.
        CmdProbe::succeed = true;
        CmdProbe::calls.clear();
        // Commands registered from here on are tagged with this fixture, which is how TearDown
        // finds them.
        manager->setRegisteringOwner(this);
    }
    void TearDown() override
    {
        // The owner is cleared so that later registrations are not tagged with a fixture that no
        // longer exists.
        manager->setRegisteringOwner(nullptr);
        manager->removeCommands(this);
    }

    // The manager is shared by the tests in this process, so a command left behind would keep its
    // name taken for the next test.
    Gui::CommandManager* manager = Gui::CommandManager::instance();
};

}  // namespace

TEST_F(CommandsOfThisTest, RegistrationTakesOnlyCommandTypesWithAFreeName)
{
    // Each of these types lacks one thing: the parent that makes it a command, the factory, or an
    // object from the factory.
    const Base::Type notACommand{"Test::NotACommand", nullptr, &CmdProbe::create};
    const Base::Type noFactory{"Test::NoFactory", Gui::CmdBase::getClassType(), nullptr};
    const Base::Type factoryOfNothing{"Test::Nothing", Gui::CmdBase::getClassType(), &createNothing};
    EXPECT_FALSE(YrGuiRegisterCommand(nullptr));
    EXPECT_FALSE(YrGuiRegisterCommand(&notACommand));
    EXPECT_FALSE(YrGuiRegisterCommand(&noFactory));
    EXPECT_FALSE(YrGuiRegisterCommand(&factoryOfNothing));
    // A refused registration must not take the name, which is still free for the valid type below.
    EXPECT_EQ(manager->command(QStringLiteral("Probe")), nullptr);

    EXPECT_TRUE(YrGuiRegisterCommand(&CmdProbe::classType));
    EXPECT_FALSE(YrGuiRegisterCommand(&CmdProbe::classType)) << "a second command took the name";
    ASSERT_NE(manager->command(QStringLiteral("Probe")), nullptr);
}

TEST_F(CommandsOfThisTest, TypeChainLeadsToCmdBase)
{
    ASSERT_TRUE(YrGuiRegisterCommand(&CmdProbe::classType));
    const Gui::CmdBase* probe = manager->command(QStringLiteral("Probe"));
    const Base::Type outside{"Test::Outside", nullptr, nullptr};
    // A type counts as derived from itself; a null or unrelated type gives false.
    EXPECT_TRUE(probe->isDerivedFrom(&CmdProbe::classType));
    EXPECT_TRUE(probe->isDerivedFrom(Gui::CmdBase::getClassType()));
    EXPECT_FALSE(probe->isDerivedFrom(nullptr));
    EXPECT_FALSE(probe->isDerivedFrom(&outside));
    EXPECT_EQ(Base::Type::fromName("Gui::CmdBase"), Gui::CmdBase::getClassType());
}

TEST_F(CommandsOfThisTest, RunPassesTheParametersForThatRunOnly)
{
    ASSERT_TRUE(YrGuiRegisterCommand(&CmdProbe::classType));
    const QStringList files{QStringLiteral("/a.tif"), QStringLiteral("/b.tif")};
    EXPECT_TRUE(manager->run(QStringLiteral("Probe"), {{QStringLiteral("ImageList"), files}}));
    EXPECT_EQ(CmdProbe::seenImageList.toStringList(), files);
    EXPECT_EQ(CmdProbe::calls, (QStringList{"begin", "command", "end"}));
    // The command object stays registered between runs, so parameters kept in it would leak into
    // the next run.
    EXPECT_FALSE(manager->command(QStringLiteral("Probe"))->parameter(QStringLiteral("ImageList")).isValid());

    CmdProbe::calls.clear();
    CmdProbe::succeed = false;
    EXPECT_FALSE(YrGuiSendCommand(QStringLiteral("Probe"), nullptr));
    EXPECT_FALSE(CmdProbe::seenImageList.isValid()) << "a run without parameters saw the last run's";
    // After a failure the end step still runs, so a command can rely on onEndCommand for cleaning
    // up.
    EXPECT_EQ(CmdProbe::calls, (QStringList{"begin", "command", "failed", "end"}));
    EXPECT_FALSE(manager->run(QStringLiteral("NoSuchCommand")));
}

TEST_F(CommandsOfThisTest, SendCommandTriggersHostActionsByName)
{
    Gui::Action* snap = YrGuiGetAction(QStringLiteral("Snap"));
    ASSERT_NE(snap, nullptr);
    // As while a camera is open: the host window disables Snap without one.
    snap->setEnabled(true);
    QSignalSpy triggered(snap, &QAction::triggered);
    EXPECT_TRUE(YrGuiSendCommand(QStringLiteral("Snap"), nullptr));
    EXPECT_EQ(triggered.count(), 1);
    snap->setEnabled(false);
    // A disabled action is refused and not triggered, so the spy's count stays at 1.
    EXPECT_FALSE(YrGuiSendCommand(QStringLiteral("Snap"), nullptr));
    snap->setEnabled(true);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(YrGuiSendCommand(QStringLiteral("NoSuchCommand"), nullptr));
}

TEST(FeaturePluginLoader, LoadsPlugInsThatRegisterTheirCommandAndUnloadsThem)
{
    Gui::CommandManager* manager = Gui::CommandManager::instance();
    Gui::FeaturePluginLoader loader;
    EXPECT_EQ(loader.load(QStringLiteral(TEST_FEATURE_DIR)), 1);
    EXPECT_EQ(loader.loadedPaths(), QStringList{QStringLiteral(TEST_FEATURE_PLUGIN)});
    Gui::CmdBase* command = manager->command(QStringLiteral("TestFeature"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->menuText(), QStringLiteral("Test Feature"));
    EXPECT_NE(Base::Type::fromName("TestFeature::CmdTestFeature"), nullptr);
    // A path that is already loaded is refused, not counted a second time.
    EXPECT_FALSE(loader.loadOne(QStringLiteral(TEST_FEATURE_PLUGIN))) << "loaded twice";

    // The spy has to be in place before unloadAll, which is what emits the signal. The command
    // pointer above must not be used after that call.
    QSignalSpy removed(manager, &Gui::CommandManager::commandRemoved);
    loader.unloadAll();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(manager->command(QStringLiteral("TestFeature")), nullptr);
    // The type object lives in the library's memory, so a lookup that still found it would return
    // a dangling pointer.
    EXPECT_EQ(Base::Type::fromName("TestFeature::CmdTestFeature"), nullptr) << "the type outlived its library";
}

TEST(FeaturePluginLoader, SkipsWhatIsNoFeaturePlugInWithALogLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile garbage(folder.filePath(QStringLiteral("Garbage.feature")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a library");
    // Closing writes the text to disk before the loader opens the file.
    garbage.close();
    // This is a valid Qt plug-in, so it opens as a library, but it lacks the YrEntryPoint function
    // the loader asks for.
    ASSERT_TRUE(QFile::copy(QStringLiteral(OTHER_INTERFACE_PLUGIN), folder.filePath(QStringLiteral("Qt.feature"))));

    HostTest::LogCapture log;
    Gui::FeaturePluginLoader loader;
    EXPECT_EQ(loader.load(folder.path()), 0);
    EXPECT_TRUE(log.containsLine(QStringLiteral("Garbage.feature")));
    EXPECT_TRUE(log.containsLine(QStringLiteral("no YrEntryPoint")));
    // Relative paths are refused for a single file as well as for a folder, instead of being
    // resolved against the working directory.
    EXPECT_FALSE(loader.loadOne(QStringLiteral("TestFeature.feature")));
    EXPECT_EQ(loader.load(QStringLiteral("tests/Features")), 0);
    EXPECT_TRUE(log.containsLine(QStringLiteral("not an absolute")));
    EXPECT_TRUE(loader.loadedPaths().isEmpty());
}

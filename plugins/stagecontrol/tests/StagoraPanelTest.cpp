/*
 * Drives the stage panel plug-in through the real host window, with a simulated controller at the
 * other end of the serial line. The fixture writes the settings, registers a counting "Snap"
 * command, loads the plug-in and opens its dock. The tests then click the panel's own buttons and
 * judge the result by the display fields, the number of snaps and the commands the controller
 * recorded. Settings have to be written before the panel opens, or be followed by a run of the
 * configuration dialog. Since the panel works in the background, tests wait by running the event
 * loop, and a check that nothing more happens comes after a fixed extra wait.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include <Base/AppConfig.h>
#include <Gui/Command.h>
#include <Gui/Docket.h>
#include <Gui/FeatureMenu.h>
#include <Gui/FeaturePluginLoader.h>
#include <Gui/MainWindow.h>
#include <outside/stage/SimulatedStageController.h>

using outside::stage::ReplyFault;
using outside::stage::SimulatedStageController;

namespace {

// The host's "Snap", counted.
class CmdCountSnaps : public Gui::CmdBase {
public:
    static Base::Type classType;
    // Static because the test registers only the type and holds no command object to ask; SetUp()
    // zeroes it for each test.
    static int snaps;
    static Gui::CmdBase* create() { return new CmdCountSnaps; }
    const Base::Type* getType() const override { return &classType; }
    QString commandName() const override { return QStringLiteral("Snap"); }
    bool onCommand() override
    {
        ++snaps;
        return true;
    }
};
Base::Type CmdCountSnaps::classType{"Test::CmdCountSnaps", Gui::CmdBase::getClassType(), &CmdCountSnaps::create};
int CmdCountSnaps::snaps = 0;

void setStage(const QString& key, const QVariant& value)
{
    YrBaseAppConfig()->appSettings()->setValue(QStringLiteral("Stagora/") + key, value);
}

// QDataStream writes big-endian by default and adds no element count, so each value takes two
// bytes: 1000 becomes 03 E8, -500 becomes FE 0C, and three presets make six bytes.
QByteArray presetPoints(std::initializer_list<qint16> values)
{
    QByteArray points;
    QDataStream stream(&points, QIODevice::WriteOnly);
    for (qint16 value : values)
        stream << value;
    return points;
}

// What the panel's worker, the stage and the host are waited for, at most: ten times and more
// what they take under the sanitizers on two loaded cores.
constexpr int kPatienceMs = 60000;

// qWaitFor() keeps processing events between checks, so the panel's timers and queued signals
// still arrive. It returns as soon as the condition holds, and false once the patience runs out.
bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, kPatienceMs);
}

// The host window with the plug-in loaded and its dock shown through the Features menu,
// the stage controller on its pseudo-terminal.
class StagoraPanel : public ::testing::Test {
protected:
    // At 20000 units a second the longest leg of the default tour, 3000 units from -500 to 2500,
    // nominally takes 0.15 s.
    explicit StagoraPanel(double unitsPerSecond = 20000.0)
        : controller(unitsPerSecond)
    {
    }

    // Settings a person wrote into the file before the panel first opens.
    virtual void handEditSettings() {}

    void SetUp() override
    {
        ASSERT_TRUE(controller.isOpen());
        setStage("ComName", QString::fromStdString(controller.slavePath()));
        setStage("TimeOut", 3000);
        setStage("PresetNum", 3);
        setStage("PresetPoint", presetPoints({1000, -500, 2500}));
        handEditSettings();
        CmdCountSnaps::snaps = 0;
        // The fixture's address marks the command as its own, so that removeCommands(this) finds
        // it in TearDown(). The owner goes back to null before the plug-in loads, so later
        // registrations do not carry the mark.
        Gui::CommandManager::instance()->setRegisteringOwner(this);
        ASSERT_TRUE(Gui::CommandManager::instance()->registerCommand(&CmdCountSnaps::classType));
        Gui::CommandManager::instance()->setRegisteringOwner(nullptr);
        window = std::make_unique<Gui::MainWindow>();
        window->show();
        ASSERT_TRUE(plugins.loadOne(QStringLiteral(STAGORA_PLUGIN)));
        toggle = nullptr;
        for (QAction* action : window->featureMenu()->actions()) {
            // The two spaces after "the" belong to the menu text; the comparison is exact.
            if (action->text() == QLatin1String("Toggle the  System Control window"))
                toggle = action;
        }
        ASSERT_NE(toggle, nullptr);
        toggle->trigger();
        panel = window->findChild<QWidget*>(QStringLiteral("StagoraWidget"));
        ASSERT_NE(panel, nullptr);
    }
    // The window goes first, while the plug-in's code is still loaded, because destroying the
    // panel runs that code. Left to the members' destructors the order would be the reverse:
    // plugins is declared after window and so would be destroyed before it.
    void TearDown() override
    {
        window.reset();
        plugins.unloadAll();
        Gui::CommandManager::instance()->removeCommands(this);
    }

    // Name and widget class must both match the panel's, since callers use the result without a
    // null check.
    template <typename Widget>
    Widget* child(const char* name) const
    {
        return panel->findChild<Widget*>(QString::fromLatin1(name));
    }
    void click(const char* button) { QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton); }
    // The preset buttons with their grid cells, in number order.
    std::vector<std::pair<QString, QPoint>> presetButtons() const
    {
        auto* grid = panel->findChild<QGridLayout*>(QStringLiteral("positionGridLayout"));
        std::vector<std::pair<QString, QPoint>> buttons;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            auto* button = qobject_cast<QToolButton*>(grid->itemAt(i)->widget());
            buttons.emplace_back(button->toolTip(), QPoint(column, row));
        }
        // The layout lists its items in the order of insertion, so they are sorted by cell. With
        // two columns the key is row * 2 + column: column 1 of row 2 gives 5, the sixth place.
        std::sort(buttons.begin(), buttons.end(),
                  [](const auto& a, const auto& b) { return a.second.y() * 2 + a.second.x() < b.second.y() * 2 + b.second.x(); });
        return buttons;
    }
    // Runs the configuration dialog as a user does: set the preset count, press OK.
    void configurePresetCount(int count)
    {
        // Queued before the click because the dialog is modal: click() does not return until it
        // closes, and the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [count] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QSpinBox*>(QStringLiteral("PresetNum"))->setValue(count);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        click("ConfigueToolButton");
    }
    // Counts how many moves were started: "?i" carries the distance and the bare "?g" sets the
    // stage going.
    size_t goCommands() const
    {
        const auto commands = controller.commands();
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), "?g"));
    }

    void clickPreset(int number)
    {
        auto* grid = panel->findChild<QGridLayout*>(QStringLiteral("positionGridLayout"));
        // Numbers start at 1 and fill rows of two: preset 3 is row 1, column 0.
        QTest::mouseClick(qobject_cast<QToolButton*>(grid->itemAtPosition((number - 1) / 2, (number - 1) % 2)->widget()),
                          Qt::LeftButton);
    }

    // Declared first and so destroyed last: the pseudo-terminal outlasts the window and the
    // plug-in that use it.
    SimulatedStageController controller;
    std::unique_ptr<Gui::MainWindow> window;
    Gui::FeaturePluginLoader plugins;
    QAction* toggle = nullptr;
    QWidget* panel = nullptr;
};

}  // namespace

TEST_F(StagoraPanel, TheToggleShowsAndHidesTheSamePanel)
{
    Gui::Docket* dock = window->docketWidget(QStringLiteral("Stagora"));
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->commandName(), "ToggleStagoraWindows");
    toggle->trigger();
    EXPECT_FALSE(dock->isVisible());
    toggle->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("StagoraWidget")), panel);
    // Showing the dock does not open the port, so there is no position to display yet.
    EXPECT_EQ(child<QLineEdit>("comStatusDisplay")->text(), "Closed");
    EXPECT_EQ(child<QLineEdit>("currentPosDisplay")->text(), "NULL");
}

TEST_F(StagoraPanel, PresetButtonsFollowThePresetCount)
{
    // The expected tool tips and cells, worked out separately from the panel: button 4 belongs in
    // column 1, row 1.
    const auto numbered = [](int first, int last) {
        std::vector<std::pair<QString, QPoint>> buttons;
        for (int i = first; i <= last; ++i)
            buttons.emplace_back(QStringLiteral("Set the motor to the preset position %1.").arg(i), QPoint((i - 1) % 2, (i - 1) / 2));
        return buttons;
    };
    EXPECT_EQ(presetButtons(), numbered(1, 3));
    configurePresetCount(5);
    EXPECT_EQ(presetButtons(), numbered(1, 5));
    configurePresetCount(8);
    EXPECT_EQ(presetButtons(), numbered(1, 8));
    configurePresetCount(3);
    EXPECT_EQ(presetButtons(), numbered(1, 3));
    configurePresetCount(0);
    EXPECT_TRUE(presetButtons().empty());
    // The stored count turns negative behind the panel's back; confirming the dialog with 2 must
    // still give exactly two buttons.
    setStage("PresetNum", -4);
    configurePresetCount(2);
    EXPECT_EQ(presetButtons(), numbered(1, 2));
}

TEST_F(StagoraPanel, APresetButtonNeedsTheOpenPort)
{
    QTest::mouseClick(qobject_cast<QToolButton*>(panel->findChild<QGridLayout*>(QStringLiteral("positionGridLayout"))
                                                     ->itemAtPosition(0, 0)
                                                     ->widget()),
                      Qt::LeftButton);
    // Gives a wrongly sent command time to reach the controller before the list is checked for
    // being empty.
    QTest::qWait(300);
    EXPECT_TRUE(controller.commands().empty());
    click("ComToolButton");
    EXPECT_EQ(child<QLineEdit>("comStatusDisplay")->text(), "Opened");
    EXPECT_EQ(child<QLineEdit>("runningSpeedDisplay")->text(), "1");
}

// Three presets stored as big-endian 16-bit values: the tour visits each in turn and the
// host snaps exactly once at each arrival.
TEST_F(StagoraPanel, ATourSnapsOncePerPreset)
{
    click("ComToolButton");
    click("AutoMoveToolButton");
    ASSERT_TRUE(waitFor([] { return CmdCountSnaps::snaps >= 3; })) << CmdCountSnaps::snaps;
    ASSERT_TRUE(waitFor([this] { return !panel->property("tourRunning").toBool(); }));
    // A surplus snap would come after the tour has ended, so the count is checked only after this
    // pause.
    QTest::qWait(1200);
    EXPECT_EQ(CmdCountSnaps::snaps, 3);
    EXPECT_EQ(controller.position(), 2500);
    const auto commands = controller.commands();
    std::vector<std::string> moves;
    std::copy_if(commands.begin(), commands.end(), std::back_inserter(moves),
                 [](const std::string& c) { return c.rfind("?i", 0) == 0; });
    // Distances are relative, with six digits and "r" for reverse: 0 to 1000 is +1000, 1000 to
    // -500 is 1500 back, -500 to 2500 is +3000.
    EXPECT_EQ(moves, (std::vector<std::string>{"?i+001000", "?ir001500", "?i+003000"}));
}

TEST_F(StagoraPanel, AMoveThatNeverArrivesEndsTheTour)
{
    // The panel already exists when the time-out changes, so the dialog is confirmed afterwards,
    // with the count left at 3.
    setStage("TimeOut", 1000);
    configurePresetCount(3);
    // The controller still records commands under this fault, which goCommands() relies on.
    controller.setReplyFault(ReplyFault::NoReply);
    click("ComToolButton");
    click("AutoMoveToolButton");
    ASSERT_TRUE(waitFor([this] { return goCommands() == 1; }));
    ASSERT_TRUE(waitFor([this] { return !panel->property("tourRunning").toBool(); }));
    // Longer than the 1000 ms time-out, so a move to the second preset would show up as a second
    // "?g".
    QTest::qWait(1500);
    EXPECT_EQ(goCommands(), 1u);
    EXPECT_EQ(CmdCountSnaps::snaps, 0);
    const auto commands = controller.commands();
    EXPECT_EQ(commands.back(), "?r");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "?t"), commands.end()) << "the move was stopped";
}

TEST_F(StagoraPanel, DestroyingThePanelEndsTheTourWithoutAnotherMove)
{
    // Its wait for the arrival began before the clock below starts, on a loaded machine
    // perhaps seconds before: a panel that waited it out would take more than half of it.
    constexpr int kTimeOutMs = 120000;
    setStage("TimeOut", kTimeOutMs);
    configurePresetCount(3);
    controller.setReplyFault(ReplyFault::NoReply);
    click("ComToolButton");
    click("AutoMoveToolButton");
    ASSERT_TRUE(waitFor([this] { return goCommands() == 1; }));
    QElapsedTimer clock;
    clock.start();
    // Deleting the child also takes it out of its parent, so window.reset() in TearDown() does not
    // delete it again. The pointer must not be used from here on.
    delete panel;
    EXPECT_LT(clock.elapsed(), kTimeOutMs / 2) << "the worker waited out its time-out for the arrival";
    // With replies back, a worker that had survived could carry on to the next preset, and the
    // count below would show it.
    controller.setReplyFault(ReplyFault::None);
    QTest::qWait(800);
    EXPECT_EQ(goCommands(), 1u);
}

// A preset count a person wrote into the settings file with a text editor is kept to 0..64
// when the panel first reads it, before any configuration dialog wrote it again.
class HandEditedPresetCount : public StagoraPanel, public ::testing::WithParamInterface<std::pair<const char*, size_t>> {
protected:
    // A failed ASSERT leaves only this function and SetUp() goes on, but googletest then skips the
    // test body.
    void handEditSettings() override
    {
        QSettings* store = YrBaseAppConfig()->appSettings();
        // Writes the pending values out first; otherwise the file might not yet hold the PresetNum
        // line to be replaced.
        store->sync();
        QFile file(store->fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        const QRegularExpression line(QStringLiteral("^PresetNum=.*$"), QRegularExpression::MultilineOption);
        ASSERT_TRUE(text.contains(line)) << text.toStdString();
        text.replace(line, QStringLiteral("PresetNum=") + QLatin1String(GetParam().first));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        file.write(text.toUtf8());
        file.close();
        // Makes the store read the changed file again; the check below proves that the edited
        // text, not the earlier 3, is what the panel will find.
        store->sync();
        ASSERT_EQ(store->value(QStringLiteral("Stagora/PresetNum")).toString(), QLatin1String(GetParam().first))
            << "the settings did not take up the edited file";
    }
};

TEST_P(HandEditedPresetCount, IsKeptToZeroToSixtyFour)
{
    EXPECT_EQ(presetButtons().size(), GetParam().second);
    EXPECT_EQ(panel->findChild<QGridLayout*>(QStringLiteral("positionGridLayout"))->count(), int(GetParam().second));
}

// One value below the range, one far above it, the upper limit itself and the first value past it.
INSTANTIATE_TEST_SUITE_P(Counts, HandEditedPresetCount,
                         ::testing::Values(std::make_pair("-4", size_t(0)), std::make_pair("1000", size_t(64)),
                                           std::make_pair("64", size_t(64)), std::make_pair("65", size_t(64))));

// A stage slow enough to be caught moving.
class SlowStage : public StagoraPanel {
protected:
    // From 0 to preset 3 at 2500 now nominally takes 2.5 s, which leaves time for a second click
    // on the way.
    SlowStage()
        : StagoraPanel(1000.0)
    {
    }
};

// A preset clicked while the stage runs to another one: the stage is stopped, the panel
// asks for the position it stopped at while the window goes on, and moves from there, so
// the stage ends on the preset and the host snaps there.
TEST_F(SlowStage, APresetClickedWhileTheStageMovesEndsOnThePresetAndSnaps)
{
    click("ComToolButton");
    clickPreset(3);
    ASSERT_TRUE(waitFor([this] { return controller.isMoving() && controller.position() > 300; }))
        << "the stage did not start towards preset 3";
    // Drops the commands of the first move, so the sequence below belongs to the second click.
    controller.clearCommands();
    clickPreset(1);
    // Exactly one snap also shows that the interrupted run to preset 3 caused none.
    ASSERT_TRUE(waitFor([] { return CmdCountSnaps::snaps == 1; })) << "no snap at preset 1";
    EXPECT_EQ(controller.position(), 1000);
    std::vector<std::string> sequence;
    for (const std::string& command : controller.commands()) {
        const std::string code = command.substr(0, 2);
        // Skips everything before the first stop and merges neighbouring repeats, as the number of
        // position reads varies: "?r ?t ?r ?r ?i+000400 ?g" becomes "?t ?r ?i ?g".
        if (sequence.empty() ? code == "?t" : code != sequence.back())
            sequence.push_back(code);
    }
    // Must be fatal, because the next check takes the first four elements.
    ASSERT_GE(sequence.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(sequence.begin(), sequence.begin() + 4),
              (std::vector<std::string>{"?t", "?r", "?i", "?g"}))
        << "stop, a position read after it, then the move";
}

TEST_F(StagoraPanel, TheDocksCloseButtonUnchecksItsMenuToggle)
{
    Gui::Docket* dock = window->docketWidget(QStringLiteral("Stagora"));
    ASSERT_TRUE(toggle->isChecked());
    // Qt itself gives this object name to the close button of a QDockWidget.
    auto* close = dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(toggle->isChecked()) << "the menu still shows the closed dock as shown";
    // Had the action stayed checked, this click would only uncheck it and the dock would stay
    // hidden.
    toggle->trigger();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(dock->isVisible()) << "one click shows the dock again";
}

/*
 * Checks the widget collection from two sides. The first fixture loads the built plug-in through
 * QPluginLoader and compares what its descriptions tell Designer: names, groups, form XML and
 * created widgets. The second makes a Widgets object directly in the test program and checks the
 * menu it adds to main windows. Both change state that outlives a test, the group setting in one
 * and the application name in the other, and put it back in TearDown.
 */
#include "FormkitTestSupport.h"
#include "Widgets.h"

#include <gtest/gtest.h>

#include <Controls/SpinBoxSlider.h>
#include <Controls/TaskPanel.h>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPluginLoader>
#include <QXmlStreamReader>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <memory>

namespace {

// The plug-in as Qt Designer loads it.
class LoadedCollection : public ::testing::Test {
protected:
    static void SetUpTestSuite() { keepSettingsInStateRoot(); }

    // Runs before each test, but the library stays loaded in between, because a QPluginLoader does
    // not unload it when destroyed. The tests therefore share one collection and its descriptions,
    // and a change made to them in one test would show in the next.
    void SetUp() override
    {
        loader.setFileName(QStringLiteral(FORMKIT_PLUGIN_PATH));
        ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
        auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
        ASSERT_NE(collection, nullptr);
        widgets = collection->customWidgets();
        ASSERT_EQ(widgets.size(), 2);
    }

    // An invalid value removes the key, so no policy carries over into the next test.
    void TearDown() override { setPolicy(QVariant()); }

    // Null for an unknown name. The tests use the result unchecked, so a renamed widget would
    // crash them instead of failing an expectation.
    QDesignerCustomWidgetInterface* widget(const QString& name) const
    {
        for (QDesignerCustomWidgetInterface* widget : widgets) {
            if (widget->name() == name)
                return widget;
        }
        return nullptr;
    }

    static void setPolicy(const QVariant& policy)
    {
        // Organisation and application name must be the same as those WidgetInterface::group()
        // puts together, or the policy would be written where the plug-in never looks.
        QSettings settings(QStringLiteral("Ovik"), QStringLiteral("Mirastel 2016"));
        if (policy.isValid())
            settings.setValue(QStringLiteral("GroupPolicy"), policy);
        else
            settings.remove(QStringLiteral("GroupPolicy"));
    }

    QPluginLoader loader;
    // Owned by the plug-in's collection, not by the fixture, so nothing here deletes them.
    QList<QDesignerCustomWidgetInterface*> widgets;
};

TEST_F(LoadedCollection, DescribesBothWidgets)
{
    const struct {
        const char *name, *includeFile;
        bool container;
    } expected[] = {
        {"Controls::TaskPanel", "Controls/TaskPanel.h", true},
        {"Controls::SpinBoxSlider", "Controls/SpinBoxSlider.h", true},
    };
    // Compares by position, which also fixes the order of the collection; SetUp has already made
    // sure that there are exactly two entries.
    for (int i = 0; i < 2; ++i) {
        QDesignerCustomWidgetInterface* w = widgets[i];
        const QString name = QLatin1String(expected[i].name);
        EXPECT_EQ(w->name(), name) << "in this order";
        EXPECT_EQ(w->includeFile(), QLatin1String(expected[i].includeFile));
        EXPECT_EQ(w->isContainer(), expected[i].container);
        EXPECT_EQ(w->whatsThis(), name + QStringLiteral(" - part of Ovik widget collection"));
        EXPECT_TRUE(w->toolTip().isEmpty());
        EXPECT_TRUE(w->codeTemplate().isEmpty());
        // Holds for the shared descriptions only as long as no test in this program calls
        // initialize on them.
        EXPECT_FALSE(w->isInitialized());
    }
    EXPECT_EQ(widget(QStringLiteral("Controls::SpinBoxSlider"))->domXml(),
              QStringLiteral("<widget class=\"Controls::SpinBoxSlider\" name=\"SpinBoxSlider\">"
                             "<property name=\"labelText\"><string notr=\"true\"></string></property></widget>"));
}

TEST_F(LoadedCollection, GroupsFollowTheGroupPolicySetting)
{
    // The first row stands for a missing key. The value 3 and the text that is no number cover the
    // default branch: the text converts to 0, while 3 matches neither policy.
    const struct {
        QVariant policy;
        const char *taskPanel, *spinBoxSlider;
    } cases[] = {
        {QVariant(), "[Ovik] Containers", "[Ovik] Controls"},
        {0, "[Ovik] Containers", "[Ovik] Controls"},
        {1, "Containers", "Controls"},
        {2, "OvikWidgets", "OvikWidgets"},
        {3, "[Ovik] Containers", "[Ovik] Controls"},
        {QStringLiteral("not a number"), "[Ovik] Containers", "[Ovik] Controls"},
    };
    for (const auto& c : cases) {
        // No reload is needed after the change, because group() opens the settings again at each
        // call.
        setPolicy(c.policy);
        EXPECT_EQ(widget(QStringLiteral("Controls::TaskPanel"))->group(), QLatin1String(c.taskPanel))
            << c.policy.toString().toStdString();
        EXPECT_EQ(widget(QStringLiteral("Controls::SpinBoxSlider"))->group(), QLatin1String(c.spinBoxSlider))
            << c.policy.toString().toStdString();
    }
}

// The task panel's form: two pages with their titles, and the method that adds pages.
TEST_F(LoadedCollection, TaskPanelFormHasTwoPagesAndItsAddPageMethod)
{
    QXmlStreamReader xml(widget(QStringLiteral("Controls::TaskPanel"))->domXml());
    QStringList widgetsSeen, titles, customWidget;
    // The element opened last. It is not reset when an element closes, which is harmless because
    // only whitespace follows a closing tag in this XML, and whitespace is skipped below.
    QString element;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            element = xml.name().toString();
            if (element == QLatin1String("widget"))
                widgetsSeen << xml.attributes().value(QLatin1String("class")).toString() + QLatin1Char(' ') +
                                   xml.attributes().value(QLatin1String("name")).toString();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            // Text in a string element is a page title; other text is kept with its element, so
            // <class>Controls::TaskPanel</class> becomes "class=Controls::TaskPanel".
            if (element == QLatin1String("string"))
                titles << xml.text().toString();
            else
                customWidget << element + QLatin1Char('=') + xml.text().toString();
        }
    }
    // The loop also ends at a syntax error, since atEnd() is true then too, so the lists count
    // only after this check.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(widgetsSeen, (QStringList{QStringLiteral("Controls::TaskPanel taskPanel"), QStringLiteral("QWidget task1"),
                                        QStringLiteral("QWidget task2")}));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Task 1"), QStringLiteral("Task 2")}));
    EXPECT_EQ(customWidget, (QStringList{QStringLiteral("class=Controls::TaskPanel"), QStringLiteral("extends=QWidget"),
                                         QStringLiteral("addpagemethod=addTask")}));
}

TEST_F(LoadedCollection, CreatesTheHostWidgets)
{
    // Deletes both created widgets when the test ends, as their parent.
    QWidget parent;
    QWidget* panel = widget(QStringLiteral("Controls::TaskPanel"))->createWidget(&parent);
    EXPECT_NE(qobject_cast<Controls::TaskPanel*>(panel), nullptr);
    EXPECT_EQ(panel->parent(), &parent);
    QWidget* slider = widget(QStringLiteral("Controls::SpinBoxSlider"))->createWidget(&parent);
    EXPECT_NE(qobject_cast<Controls::SpinBoxSlider*>(slider), nullptr);
    EXPECT_EQ(slider->parent(), &parent);
}

// Menus are added once the event loop runs, and only inside Designer.
class CollectionMenu : public ::testing::Test {
protected:
    // Collections made before (the plug-in's own) have their turn under the test's name.
    void SetUp() override { QCoreApplication::processEvents(); }
    void TearDown() override { QCoreApplication::setApplicationName(previousName); }

    // menuBar() creates an empty menu bar if the window has none, so a window without menus gives
    // an empty list.
    static QStringList menuTitles(QMainWindow& window)
    {
        QStringList titles;
        for (QAction* action : window.menuBar()->actions())
            titles << action->text();
        return titles;
    }

    // Read when the fixture is constructed, before the test body sets another name.
    const QString previousName = QCoreApplication::applicationName();
};

TEST_F(CollectionMenu, EveryDesignerMainWindowGetsOne)
{
    // The name counts when the timer fires, not when the collection is made, so it must stay set
    // until the events are processed.
    QCoreApplication::setApplicationName(QStringLiteral("Designer"));
    QMainWindow first, second;
    // A top-level widget too, so registerMenu meets it and has to pass over it.
    QWidget notMain;
    Widgets collection;
    EXPECT_TRUE(menuTitles(first).isEmpty()) << "not before the event loop runs";
    QCoreApplication::processEvents();
    for (QMainWindow* window : {&first, &second}) {
        ASSERT_EQ(menuTitles(*window), QStringList{QStringLiteral("Ovik Widgets")});
        QMenu* menu = window->menuBar()->actions().first()->menu();
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("About"));
    }
    // A second round of events would show a timer that fires more than once.
    QCoreApplication::processEvents();
    EXPECT_EQ(menuTitles(first).size(), 1) << "added once";
}

TEST_F(CollectionMenu, NoneOutsideDesigner)
{
    QCoreApplication::setApplicationName(QStringLiteral("uic"));
    QMainWindow window;
    Widgets collection;
    // The timer fires here as well, but registerMenu returns at the application name before it
    // looks at the windows.
    QCoreApplication::processEvents();
    EXPECT_TRUE(menuTitles(window).isEmpty());
}

} // namespace

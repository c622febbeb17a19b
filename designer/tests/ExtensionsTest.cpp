/*
 * Checks the property sheets and the container extension that the plug-in gives Designer for a
 * Controls::TaskPanel. The first tests build TaskPanelSheetExtension directly over fake sheets and
 * check how indexes map: static properties keep theirs, the three added ones follow, and dynamic
 * ones move up by three. The TaskPanelExtensions fixture instead sends its requests through a
 * QExtensionManager that knows both the plug-in's factory and the fake Designer factory. Those
 * tests work on a real panel with two pages, so they also show which factory answers for which
 * object.
 */
#include "FakeSheets.h"
#include "TaskPanelInterface.h"
#include "TaskPanelSheetExtension.h"
#include "WidgetsExtensionFactory.h"

#include <gtest/gtest.h>

#include <Controls/TaskPanel.h>
#include <QPixmap>
#include <QtDesigner/QDesignerContainerExtension>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QExtensionManager>

namespace {

const QStringList kAdded = {QStringLiteral("currentTaskName"), QStringLiteral("currentTaskIcon"),
                            QStringLiteral("currentTaskTitle")};

// The sheet's order: the static properties, the three added ones, the dynamic properties.
TEST(SheetExtension, AddedPropertiesSitBetweenStaticAndDynamicOnes)
{
    // Without an object each fake property holds its own name as its value, so a value read
    // through the wrapper shows which entry it came from.
    FakeSheet designerSheet(nullptr, {"a", "b", "c", "d"}, {"x", "y"});
    TaskPanelSheetExtension sheet(nullptr, nullptr, &designerSheet, nullptr);
    EXPECT_EQ(sheet.baseCount(), 4);
    ASSERT_EQ(sheet.count(), 9);
    QStringList names;
    for (int i = 0; i < sheet.count(); ++i)
        names << sheet.propertyName(i);
    EXPECT_EQ(names, (QStringList{"a", "b", "c", "d", "currentTaskName", "currentTaskIcon", "currentTaskTitle", "x", "y"}));
    const struct {
        const char* name;
        int index;
    } indexes[] = {{"a", 0}, {"d", 3}, {"currentTaskName", 4}, {"currentTaskTitle", 6}, {"x", 7}, {"y", 8}, {"none", -1}};
    for (const auto& c : indexes)
        EXPECT_EQ(sheet.indexOf(QLatin1String(c.name)), c.index) << c.name;

    // With four static properties the added ones take indexes 4 to 6. No panel is given, so there
    // is no page to read from and their values are invalid.
    for (int i : {4, 5, 6}) {
        EXPECT_EQ(sheet.propertyGroup(i), QStringLiteral("TaskPanel"));
        EXPECT_TRUE(sheet.isVisible(i));
        EXPECT_TRUE(sheet.isAttribute(i));
        EXPECT_TRUE(sheet.isEnabled(i));
        EXPECT_FALSE(sheet.hasReset(i));
        EXPECT_FALSE(sheet.isChanged(i));
        EXPECT_FALSE(sheet.property(i).isValid()) << "no panel, no current page";
        EXPECT_FALSE(sheet.isDynamicProperty(i));
    }
    EXPECT_EQ(sheet.propertyGroup(0), QStringLiteral("Base"));
    EXPECT_EQ(sheet.property(8), QVariant(QStringLiteral("y")));
    EXPECT_TRUE(sheet.isDynamicProperty(7));
    EXPECT_FALSE(sheet.isDynamicProperty(3));

    // Index 7 here is index 4 in the wrapped sheet, as the three added properties are left out
    // there: 7 - 3 = 4. In the same way 8 becomes 5 below.
    sheet.setProperty(7, QStringLiteral("changed"));
    EXPECT_EQ(designerSheet.property(4), QVariant(QStringLiteral("changed")));
    EXPECT_TRUE(sheet.isChanged(7));
    sheet.setPropertyGroup(8, QStringLiteral("Mine"));
    EXPECT_EQ(designerSheet.propertyGroup(5), QStringLiteral("Mine"));
    // Index 5 is an added property and also a valid index of the wrapped sheet ("y"), while index
    // 0 is a static property whose visibility must be passed on.
    sheet.setVisible(5, false);
    sheet.setVisible(0, false);
    EXPECT_TRUE(sheet.isVisible(5)) << "added properties stay visible";
    EXPECT_FALSE(designerSheet.isVisible(0));
}

TEST(SheetExtension, DynamicPropertiesComeAfterTheAddedOnes)
{
    FakeSheet designerSheet(nullptr, {"a", "b"}, {"x"});
    TaskPanelSheetExtension sheet(nullptr, nullptr, &designerSheet, nullptr);
    ASSERT_TRUE(sheet.dynamicPropertiesAllowed());
    // A new name must clash neither with an added property, which the wrapped sheet knows nothing
    // of, nor with one the wrapped sheet already holds.
    EXPECT_FALSE(sheet.canAddDynamicProperty(QStringLiteral("currentTaskTitle")));
    EXPECT_FALSE(sheet.canAddDynamicProperty(QStringLiteral("x")));
    EXPECT_TRUE(sheet.canAddDynamicProperty(QStringLiteral("z")));

    // The wrapped sheet holds a, b and x, so it appends z at 3, and the wrapper must report 3 + 3
    // = 6.
    const int z = sheet.addDynamicProperty(QStringLiteral("z"), 7);
    EXPECT_EQ(z, 6) << "the index in this sheet, after the added properties";
    EXPECT_EQ(sheet.propertyName(z), QStringLiteral("z"));
    EXPECT_EQ(sheet.property(z), QVariant(7));
    EXPECT_TRUE(sheet.isDynamicProperty(z));
    // The wrapped sheet's -1 for a duplicate must come back unchanged; shifted by three like an
    // index it would read as 2, an added property.
    EXPECT_EQ(sheet.addDynamicProperty(QStringLiteral("z"), 8), -1);
    // Index 3 is currentTaskIcon here but z in the wrapped sheet, so an index passed on unmapped
    // would remove the wrong property.
    EXPECT_FALSE(sheet.removeDynamicProperty(3)) << "an added property is no dynamic one";
    // Index 5 is x. Once it is gone z moves from 6 to 5, and 2 static, 3 added and 1 dynamic
    // property remain.
    EXPECT_TRUE(sheet.removeDynamicProperty(5));
    EXPECT_EQ(sheet.propertyName(5), QStringLiteral("z"));
    EXPECT_EQ(sheet.count(), 6);
}

TEST(SheetExtension, WithoutDesignersSheetsOnlyTheAddedPropertiesExist)
{
    FakeStaticSheet staticOnly({"a", "b"});
    // With a static sheet alone the added properties still follow its two, but every dynamic
    // request is refused.
    TaskPanelSheetExtension withoutDynamic(nullptr, nullptr, &staticOnly, nullptr);
    EXPECT_EQ(withoutDynamic.baseCount(), 2);
    EXPECT_EQ(withoutDynamic.count(), 5);
    EXPECT_FALSE(withoutDynamic.dynamicPropertiesAllowed());
    EXPECT_EQ(withoutDynamic.addDynamicProperty(QStringLiteral("z"), 1), -1);
    EXPECT_FALSE(withoutDynamic.canAddDynamicProperty(QStringLiteral("z")));

    // With no sheet to wrap the added properties start at 0, so 3 is the first index past the end
    // and must give an empty name and an invalid value.
    TaskPanelSheetExtension alone(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(alone.count(), 3);
    EXPECT_EQ(alone.indexOf(QStringLiteral("objectName")), -1);
    EXPECT_EQ(alone.indexOf(QStringLiteral("currentTaskIcon")), 1);
    EXPECT_TRUE(alone.propertyName(3).isEmpty());
    EXPECT_FALSE(alone.property(3).isValid());
}

// A form editor core with nothing but an extension manager.
class ManagerOnlyCore : public QDesignerFormEditorInterface {
public:
    explicit ManagerOnlyCore(QExtensionManager* manager) { setExtensionManager(manager); }
};

// Designer's extension manager with Designer's own sheets and the plug-in's factory,
// registered as the task panel's description does on initialize.
class TaskPanelExtensions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QExtensionManager asks the factory registered last first and takes the first answer that
        // is not null. Designer's sheets must therefore be registered before the description is
        // initialized, or they would answer for task panels too.
        manager.registerExtensions(&designerSheets, Q_TYPEID(QDesignerPropertySheetExtension));
        manager.registerExtensions(&designerSheets, Q_TYPEID(QDesignerDynamicPropertySheetExtension));
        description.initialize(&core);
        panel = qobject_cast<Controls::TaskPanel*>(description.createWidget(&form));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // panel without checking it.
        ASSERT_NE(panel, nullptr);
        for (const char* title : {"Exposure", "Colour"}) {
            auto* page = new QWidget;
            page->setWindowTitle(QLatin1String(title));
            panel->addTask(page);
        }
    }

    // Asks the way Designer does: the manager looks for a factory by the interface's id and the
    // answer is cast to that interface. The result is null when no factory answers.
    template <typename Extension>
    Extension* extension(QObject* object)
    {
        return qt_extension<Extension*>(&manager, object);
    }

    // Members are destroyed in reverse order, so the form goes first, while the factories and the
    // manager that the core points to still exist.
    QExtensionManager manager;
    FakeDesignerFactory designerSheets;
    ManagerOnlyCore core{&manager};
    TaskPanelInterface description;
    QWidget form;
    Controls::TaskPanel* panel = nullptr;
};

TEST_F(TaskPanelExtensions, ContainerAddsInsertsRemovesAndSwitchesPages)
{
    ASSERT_EQ(extension<QDesignerContainerExtension>(&form), nullptr) << "only task panels";
    auto* container = extension<QDesignerContainerExtension>(panel);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->count(), 2);
    EXPECT_EQ(container->widget(1), panel->task(1));
    container->setCurrentIndex(1);
    EXPECT_EQ(panel->currentIndex(), 1);
    EXPECT_EQ(container->currentIndex(), 1);

    auto* added = new QWidget;
    container->addWidget(added);
    EXPECT_EQ(panel->task(2), added);
    // The two ways to add a page give different minimum heights: 150 for an appended page, 100 for
    // an inserted one.
    EXPECT_EQ(added->minimumHeight(), 150);
    auto* inserted = new QWidget;
    container->insertWidget(0, inserted);
    EXPECT_EQ(panel->task(0), inserted);
    EXPECT_EQ(inserted->minimumHeight(), 100);
    EXPECT_EQ(container->count(), 4);
    // Removing a page takes it out of the panel without deleting it, which is why the test deletes
    // it at the end.
    container->remove(0);
    EXPECT_EQ(container->count(), 3);
    delete inserted;
}

TEST_F(TaskPanelExtensions, SheetsOfTaskPanelsWrapDesignersOwn)
{
    auto* sheet = extension<QDesignerPropertySheetExtension>(panel);
    // The sheet interface is no QObject, so a dynamic_cast has to reach the QObject side before
    // qobject_cast can test the class.
    ASSERT_NE(qobject_cast<TaskPanelSheetExtension*>(dynamic_cast<QObject*>(sheet)), nullptr);
    const int base = FakeDesignerFactory::staticNames().size();
    EXPECT_EQ(sheet->count(), base + 3);
    EXPECT_EQ(sheet->propertyName(base + 2), QStringLiteral("currentTaskTitle"));
    EXPECT_EQ(sheet->propertyName(0), QStringLiteral("objectName"));
    // The last static name is "disabled", the one property that the fake sheet reports as not
    // enabled.
    EXPECT_FALSE(sheet->isEnabled(base - 1)) << "Designer's own answer, mapped";

    auto* dynamicSheet = extension<QDesignerDynamicPropertySheetExtension>(panel);
    ASSERT_NE(dynamicSheet, nullptr);
    EXPECT_FALSE(dynamicSheet->canAddDynamicProperty(QStringLiteral("currentTaskTitle")))
        << "the dynamic sheet Designer asks for must know the added properties";
    // The fake sheet appends the property at 5, right after its static names, and the wrapper
    // reports 5 + 3 = 8.
    EXPECT_EQ(dynamicSheet->addDynamicProperty(QStringLiteral("note"), 1), base + 3);

    EXPECT_NE(dynamic_cast<FakeSheet*>(extension<QDesignerPropertySheetExtension>(&form)), nullptr)
        << "other objects keep Designer's own sheet";
}

TEST_F(TaskPanelExtensions, AddedPropertiesEditTheCurrentPage)
{
    auto* sheet = extension<QDesignerPropertySheetExtension>(panel);
    const int name = sheet->indexOf(QStringLiteral("currentTaskName"));
    const int icon = sheet->indexOf(QStringLiteral("currentTaskIcon"));
    const int title = sheet->indexOf(QStringLiteral("currentTaskTitle"));
    panel->setCurrentIndex(1);
    // Nothing has written the title yet, so the value read is the window title that SetUp gave the
    // second page.
    EXPECT_EQ(sheet->property(title), QVariant(QStringLiteral("Colour")));

    sheet->setProperty(title, QStringLiteral("Colour matrix"));
    EXPECT_EQ(panel->task(1)->windowTitle(), QStringLiteral("Colour matrix"));
    EXPECT_EQ(panel->taskTitle(1), QStringLiteral("Colour matrix"));
    EXPECT_TRUE(sheet->isChanged(title));
    EXPECT_TRUE(sheet->hasReset(title));
    sheet->setProperty(name, QStringLiteral("colourPage"));
    EXPECT_EQ(panel->taskName(1), QStringLiteral("colourPage"));
    // The pixmap needs a real size, as an icon made from an empty pixmap is null and would prove
    // nothing.
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::green);
    sheet->setProperty(icon, QIcon(pixmap));
    EXPECT_FALSE(panel->taskIcon(1).isNull());
    // The first page has the window title "Exposure" but no task title, so a window title alone
    // does not fill taskTitle.
    EXPECT_TRUE(panel->taskTitle(0).isEmpty()) << "only the current page";

    // Without pages there is no current page: reads turn invalid, and a write is dropped without
    // marking the property as changed.
    while (panel->taskCount() > 0) {
        QWidget* page = panel->task(0);
        panel->removeTask(0);
        delete page;
    }
    EXPECT_FALSE(sheet->property(title).isValid());
    sheet->setProperty(title, QStringLiteral("dropped"));
    EXPECT_FALSE(sheet->isChanged(title));
}

// While the factory builds a task panel's sheet, it asks the manager for Designer's own
// sheet; that request reaches the factory again, which must answer none.
TEST_F(TaskPanelExtensions, ASheetRequestWhileOneIsBuiltGetsNoneFromThePlugIn)
{
    // Calling the plug-in's factory directly matters here, since the manager would go on to
    // Designer's factory after a null answer and hide it.
    auto* factory = manager.findChild<WidgetsExtensionFactory*>();
    ASSERT_NE(factory, nullptr);
    bool asked = false;
    QObject* duringBuild = nullptr;
    // The hook runs only when the fake factory makes its first sheet for an object, so it must be
    // set before the panel's sheet is requested.
    designerSheets.onCreate = [&](QObject* object) {
        if (object != panel)
            return;
        asked = true;
        duringBuild = factory->extension(panel, Q_TYPEID(QDesignerPropertySheetExtension));
    };
    auto* sheet = extension<QDesignerPropertySheetExtension>(panel);
    ASSERT_TRUE(asked) << "Designer's own sheet was never asked for";
    EXPECT_EQ(duringBuild, nullptr);
    // Once the sheet is built the factory answers again, with the same object that the manager
    // returned.
    EXPECT_EQ(factory->extension(panel, Q_TYPEID(QDesignerPropertySheetExtension)), dynamic_cast<QObject*>(sheet));
}

} // namespace

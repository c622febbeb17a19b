// The plug-in inside Qt Designer's own form editor core, as Designer builds it: the plug-in
// manager loads it from the library paths, forms are built by Designer's widget factory, and
// the extension manager holds Designer's own property sheets beside the plug-in's.
#include <gtest/gtest.h>

#include <Controls/TaskPanel.h>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerContainerExtension>
#include <QtDesigner/QDesignerDynamicPropertySheetExtension>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QDesignerWidgetDataBaseInterface>
#include <QtDesigner/QExtensionManager>
#include <memory>

namespace {

// Designer's core is built once for the whole suite, and each test gets a fresh form from the same
// form file, so pages and properties added in one test do not reach the next.
class DesignerCore : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The plug-in's folder only: Designer looks for plug-ins in "designer" below each.
        const QStringList previous = QCoreApplication::libraryPaths();
        // For a plug-in in ".../designer", the path becomes ".../designer/..", and Designer's
        // search in "designer" below it leads back to the plug-in's folder.
        QCoreApplication::setLibraryPaths({QFileInfo(QStringLiteral(FORMKIT_PLUGIN_PATH)).absolutePath() + "/.."});
        owner = new QObject;
        core = QDesignerComponents::createFormEditor(owner);
        QDesignerComponents::initializeResources();
        QDesignerComponents::initializePlugins(core);
        // Owned by the same object as the core, so one delete in TearDownTestSuite removes both.
        new QDesignerIntegration(core, owner);
        QCoreApplication::setLibraryPaths(previous);
    }

    static void TearDownTestSuite() { delete owner; }

    void SetUp() override
    {
        form = core->formWindowManager()->createFormWindow();
        QFile file(QStringLiteral(TASK_PANEL_FORM));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(form->setContents(QString::fromUtf8(file.readAll())));
        // Found by its object name, so the form file must call it "taskPanel". It belongs to the
        // form and is gone after TearDown.
        panel = form->findChild<Controls::TaskPanel*>(QStringLiteral("taskPanel"));
        ASSERT_NE(panel, nullptr);
    }

    void TearDown() override { delete form; }

    // Null if no factory offers the extension for the object.
    template <typename Extension>
    Extension* extension(QObject* object) const
    {
        return qt_extension<Extension*>(core->extensionManager(), object);
    }

    // Static because SetUpTestSuite runs without a fixture object.
    static QObject* owner;
    static QDesignerFormEditorInterface* core;
    QDesignerFormWindowInterface* form = nullptr;
    Controls::TaskPanel* panel = nullptr;
};

QObject* DesignerCore::owner = nullptr;
QDesignerFormEditorInterface* DesignerCore::core = nullptr;

TEST_F(DesignerCore, KnowsBothWidgetsAndBuildsTheFormsPages)
{
    // The index is -1 for a class the database does not know, so 0 or more means that the plug-in
    // was loaded and its widget registered.
    EXPECT_GE(core->widgetDataBase()->indexOfClassName(QStringLiteral("Controls::TaskPanel")), 0);
    EXPECT_GE(core->widgetDataBase()->indexOfClassName(QStringLiteral("Controls::SpinBoxSlider")), 0);
    auto* container = extension<QDesignerContainerExtension>(panel);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->count(), 2);
    EXPECT_EQ(container->widget(0)->objectName(), QStringLiteral("exposurePage"));
    EXPECT_EQ(panel->task(1)->windowTitle(), QStringLiteral("Colour"));

    auto* inserted = new QWidget;
    // Moves the former page 1 to index 2. The form's 2 pages become 3 here and 4 after addWidget
    // below.
    container->insertWidget(1, inserted);
    EXPECT_EQ(panel->task(1), inserted);
    EXPECT_EQ(inserted->minimumHeight(), 100);
    auto* added = new QWidget;
    container->addWidget(added);
    EXPECT_EQ(added->minimumHeight(), 150);
    EXPECT_EQ(container->count(), 4);
}

TEST_F(DesignerCore, AddedPropertiesSitBetweenDesignersStaticAndDynamicProperties)
{
    auto* sheet = extension<QDesignerPropertySheetExtension>(panel);
    auto* dynamicSheet = extension<QDesignerDynamicPropertySheetExtension>(panel);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(dynamicSheet, nullptr);
    ASSERT_TRUE(dynamicSheet->dynamicPropertiesAllowed());
    // The added names are taken, so a dynamic property cannot hide one of them.
    EXPECT_FALSE(dynamicSheet->canAddDynamicProperty(QStringLiteral("currentTaskTitle")));

    // The index returned counts in the whole sheet, as the next two checks show by using it with
    // both interfaces.
    const int note = dynamicSheet->addDynamicProperty(QStringLiteral("note"), QStringLiteral("kept"));
    ASSERT_GE(note, 0);
    EXPECT_EQ(sheet->propertyName(note), QStringLiteral("note"));
    EXPECT_TRUE(dynamicSheet->isDynamicProperty(note));

    const int name = sheet->indexOf(QStringLiteral("currentTaskName"));
    // Greater than 0, not just found, because the check below looks at the property before it.
    ASSERT_GT(name, 0);
    EXPECT_FALSE(dynamicSheet->isDynamicProperty(name - 1)) << "Designer's static properties come first";
    EXPECT_EQ(sheet->propertyName(name + 1), QStringLiteral("currentTaskIcon"));
    EXPECT_EQ(sheet->propertyName(name + 2), QStringLiteral("currentTaskTitle"));
    EXPECT_EQ(sheet->propertyGroup(name + 2), QStringLiteral("TaskPanel"));
    EXPECT_GT(note, name + 2);
    // If currentTaskName is at 50, the added properties take 50 to 52, and whatever starts at 53
    // must be dynamic, "note" included.
    for (int i = name + 3; i < sheet->count(); ++i)
        EXPECT_TRUE(dynamicSheet->isDynamicProperty(i)) << sheet->propertyName(i).toStdString();
}

TEST_F(DesignerCore, EditingTheCurrentTaskTitleRenamesThePage)
{
    auto* sheet = extension<QDesignerPropertySheetExtension>(panel);
    // Comes before the edit, since the added properties act on the page that is current at the
    // time of the call.
    panel->setCurrentIndex(1);
    const int title = sheet->indexOf(QStringLiteral("currentTaskTitle"));
    // Designer keeps texts in a type of its own; the page's sheet gives the same.
    auto* pageSheet = extension<QDesignerPropertySheetExtension>(panel->task(1));
    const QVariant pageTitle = pageSheet->property(pageSheet->indexOf(QStringLiteral("windowTitle")));
    ASSERT_TRUE(pageTitle.isValid());
    EXPECT_EQ(sheet->property(title).userType(), pageTitle.userType());
    // A plain string is accepted too. The sheet passes it to the page's own sheet and then copies
    // the page's title to the panel, so both checks below must see it.
    sheet->setProperty(title, QStringLiteral("Colour matrix"));
    EXPECT_EQ(panel->task(1)->windowTitle(), QStringLiteral("Colour matrix"));
    EXPECT_EQ(panel->taskTitle(1), QStringLiteral("Colour matrix"));
    // Answered by the page's sheet, where the write marked windowTitle as changed.
    EXPECT_TRUE(sheet->isChanged(title));
}

TEST_F(DesignerCore, SwitchingPagesChangesTheFormsSelection)
{
    // Must exist before the switch, or a signal sent during setCurrentIndex would be missed.
    QSignalSpy selection(form, &QDesignerFormWindowInterface::selectionChanged);
    panel->setCurrentIndex(1);
    // The signal may come during the switch or later from the event loop. The count is tested
    // first, because wait() looks only for a further signal and would run out its 2 seconds if the
    // only one had already come.
    EXPECT_TRUE(selection.count() > 0 || selection.wait(2000));
}

} // namespace

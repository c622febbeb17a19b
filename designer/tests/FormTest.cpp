/*
 * Checks that one form with a task panel comes out the same by both routes Qt offers: as code
 * generated by uic, and loaded at run time by QUiLoader with the plug-in. Each test builds the
 * form its own way and then passes it to expectWorkingPanel, so both must meet the same
 * expectations.
 */
#include "ui_TaskPanelForm.h"

#include <gtest/gtest.h>

#include <Controls/SpinBoxSlider.h>
#include <Controls/TaskPanel.h>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QToolButton>
#include <QUiLoader>
#include <memory>

namespace {

// The header buttons of a task panel, top to bottom.
QStringList headerTexts(Controls::TaskPanel& panel)
{
    QStringList texts;
    // Depends on the object name that the panel gives its inner widget, whose layout holds the
    // headers.
    QLayout* rows = panel.findChild<QWidget*>(QStringLiteral("ovik_taskpanel_panel"))->layout();
    for (int i = 0; i < rows->count(); ++i) {
        // Items that are no tool button, such as pages or spacers, fail the cast and are skipped.
        if (auto* header = qobject_cast<QToolButton*>(rows->itemAt(i)->widget()))
            texts << header->text();
    }
    return texts;
}

// The pages, their titles and the slider on the first page.
void expectWorkingPanel(QWidget& form)
{
    auto* panel = form.findChild<Controls::TaskPanel*>(QStringLiteral("taskPanel"));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->taskCount(), 2);
    EXPECT_EQ(panel->task(0)->objectName(), QStringLiteral("exposurePage"));
    EXPECT_EQ(panel->task(1)->objectName(), QStringLiteral("colourPage"));
    EXPECT_EQ(headerTexts(*panel), (QStringList{QStringLiteral("Exposure"), QStringLiteral("Colour")}));
    EXPECT_EQ(panel->currentIndex(), 0);
    // The search starts at the first page, so a slider placed elsewhere in the form would not be
    // found.
    auto* gain = panel->task(0)->findChild<Controls::SpinBoxSlider*>(QStringLiteral("gain"));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->labelText(), QStringLiteral("Gain"));
    EXPECT_EQ(gain->maximum(), 255);
}

TEST(TaskPanelForm, UicAddsThePagesWithTheAddPageMethod)
{
    QFile generated(QStringLiteral(GENERATED_FORM_HEADER));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly)) << GENERATED_FORM_HEADER;
    const QByteArray code = generated.readAll();
    // The match is on exact text, so renaming the panel or a page in the form means changing these
    // strings too.
    EXPECT_TRUE(code.contains("taskPanel->addTask(exposurePage);")) << code.constData();
    EXPECT_TRUE(code.contains("taskPanel->addTask(colourPage);"));

    QWidget form;
    Ui::TaskPanelForm ui;
    ui.setupUi(&form);
    EXPECT_EQ(ui.taskPanel->task(0), ui.exposurePage);
    expectWorkingPanel(form);
}

TEST(TaskPanelForm, QUiLoaderBuildsTheSameFormWithThePlugIn)
{
    QUiLoader loader;
    // Clearing the default paths leaves the plug-in's own directory as the only one searched, so
    // an installed copy elsewhere cannot satisfy the test.
    loader.clearPluginPaths();
    loader.addPluginPath(QFileInfo(QStringLiteral(FORMKIT_PLUGIN_PATH)).absolutePath());
    ASSERT_TRUE(loader.availableWidgets().contains(QStringLiteral("Controls::TaskPanel")))
        << loader.availableWidgets().join(QLatin1Char(' ')).toStdString();
    QFile file(QStringLiteral(TASK_PANEL_FORM));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The form is loaded without a parent, so the caller owns it and the unique_ptr deletes it.
    std::unique_ptr<QWidget> form(loader.load(&file));
    ASSERT_NE(form, nullptr) << loader.errorString().toStdString();
    expectWorkingPanel(*form);
}

} // namespace

// Runs the counting plug-in through the host's loader and menus, as the user does.
#include <gtest/gtest.h>

#include <Gui/Command.h>
#include <Gui/Dialogs.h>
#include <Gui/FeaturePluginLoader.h>
#include <Gui/MainWindow.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Finds an entry by its exact text, so a mnemonic's ampersand has to be given too, as in "&Open
// Images...". Gives nullptr when either the menu or the entry is absent.
QAction* menuEntry(QWidget* window, const char* menuName, const QString& text)
{
    auto* menu = window->findChild<QMenu*>(QLatin1String(menuName));
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QWidget* countingWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A closed window can live on hidden among the top-level widgets, so the name alone would
        // not prove that it is open.
        if (widget->objectName() == QLatin1String("TallomirForm") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

}  // namespace

TEST(TallomirPlugin, CountsTheImageOpenedInTheHostFromItsFeatureMenu)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(qRgb(210, 210, 210));
    // Four separate dark blobs, which become the four rows expected in the table. QRect's bottom()
    // and right() are inclusive, hence <=: QRect(5, 5, 9, 9) fills 5 to 13.
    for (const QRect& blob : {QRect(5, 5, 9, 9), QRect(30, 8, 12, 6), QRect(10, 30, 7, 10), QRect(45, 30, 10, 10)})
        for (int y = blob.top(); y <= blob.bottom(); ++y)
            for (int x = blob.left(); x <= blob.right(); ++x)
                picture.setPixel(x, y, qRgb(35, 35, 35));
    const QString file = folder.filePath(QStringLiteral("culture.png"));
    ASSERT_TRUE(picture.save(file));

    auto host = std::make_unique<Gui::MainWindow>();
    host->show();
    Gui::FeaturePluginLoader loader;
    ASSERT_TRUE(loader.loadOne(QStringLiteral(TALLOMIR_PLUGIN)));
    Gui::DialogScript dialogs;
    // Queued before the menu entry is triggered, so that the answer is waiting when the file
    // dialog is asked for.
    dialogs.answerOpenFiles({file});
    menuEntry(host.get(), "fileMenu", QStringLiteral("&Open Images..."))->trigger();
    QAction* tallomir = menuEntry(host.get(), "featureMenu", QStringLiteral("Tallomir"));
    ASSERT_NE(tallomir, nullptr);
    tallomir->trigger();

    QWidget* window = countingWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->findChild<QPushButton*>(QStringLiteral("FastCountButton"))->click();
    auto* table = window->findChild<QTableView*>(QStringLiteral("tableView"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->rowCount(), 4);

    // The host goes before the plug-in: it owns the counting window, whose destructor is plug-in
    // code and must still be loaded when it runs.
    host.reset();
    loader.unloadAll();
    EXPECT_EQ(Gui::CommandManager::instance()->command(QStringLiteral("Tallomir")), nullptr);
}

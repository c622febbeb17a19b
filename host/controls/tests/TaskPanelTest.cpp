/*
 * Exercises a panel that stacks pages under header buttons inside a scroll area. Tests add pages,
 * then drive the panel through its methods, its properties, clicks on a header or wheel turns, and
 * read the result from the panel, the page and the header. Index, current page and folded state
 * are linked, so several tests check one after changing another. A page belongs to the panel while
 * it is a task and goes back to the caller on removal. Tests that check visibility, focus or real
 * heights show the panel and wait until it is exposed.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "WindowSystemInput.h"

#include "Controls/TaskPanel.h"

namespace {

// The page has no parent. Adding it to a panel hands it over; a test that removes it again has to
// delete it.
QWidget* newPage(const QString& windowTitle)
{
    auto* page = new QWidget;
    page->setWindowTitle(windowTitle);
    return page;
}

// The header button sits in the layout row just above its page.
QToolButton* headerOf(Controls::TaskPanel& panel, int index)
{
    // The inner widget is found by its object name, so renaming it breaks the tests that read a
    // header.
    QLayout* rows = panel.findChild<QWidget*>(QStringLiteral("ovik_taskpanel_panel"))->layout();
    const int pageRow = rows->indexOf(panel.task(index));
    // indexOf gives -1 for a page that isn't in the layout, and row 0 has nothing above it; both
    // end in null.
    return pageRow > 0 ? qobject_cast<QToolButton*>(rows->itemAt(pageRow - 1)->widget()) : nullptr;
}

}  // namespace

TEST(TaskPanel, TasksAreAppendedInsertedAndFoundByPage)
{
    Controls::TaskPanel panel;
    QWidget* control = newPage(QStringLiteral("Camera Control"));
    QWidget* exposure = newPage(QStringLiteral("Exposure"));
    QWidget* colour = newPage(QStringLiteral("Color"));
    EXPECT_EQ(panel.addTask(control, QString()), 0);
    EXPECT_EQ(panel.addTask(colour, QString()), 1);
    // Inserting at 1 pushes the colour page from 1 to 2, as the lookups below expect.
    EXPECT_EQ(panel.insertTask(1, exposure, QStringLiteral("Exposure")), 1);
    // A refused page gives -1 and leaves the count at 3.
    EXPECT_EQ(panel.addTask(control, QString()), -1) << "a page joined twice";
    EXPECT_EQ(panel.addTask(nullptr, QString()), -1);

    EXPECT_EQ(panel.taskCount(), 3);
    EXPECT_EQ(panel.indexOf(control), 0);
    EXPECT_EQ(panel.indexOf(exposure), 1);
    EXPECT_EQ(panel.indexOf(colour), 2);
    EXPECT_EQ(panel.indexOf(nullptr), -1);
    EXPECT_EQ(panel.task(2), colour);
    EXPECT_EQ(panel.task(3), nullptr);
    // Adding reparents the page, so Qt deletes it together with the panel.
    EXPECT_TRUE(panel.isAncestorOf(colour));
    EXPECT_NE(panel.findChild<QWidget*>(QStringLiteral("ovik_taskpanel_panel")), nullptr);
}

TEST(TaskPanel, RemovingATaskKeepsItsPage)
{
    Controls::TaskPanel panel;
    // QPointer becomes null when its object is deleted, so the test can tell that the page
    // survived without touching freed memory.
    QPointer<QWidget> histogram = newPage(QStringLiteral("Histogram"));
    QWidget* other = newPage(QStringLiteral("Other"));
    panel.addTask(histogram, QString());
    panel.addTask(other, QString());
    panel.removeTask(0);
    ASSERT_FALSE(histogram.isNull());
    // Without a parent nothing else deletes the page, hence the delete at the end of the test.
    EXPECT_EQ(histogram->parent(), nullptr);
    EXPECT_EQ(panel.taskCount(), 1);
    EXPECT_EQ(panel.indexOf(other), 0);
    // The page removed was the current one at index 0, so the page that moves into its place takes
    // over.
    EXPECT_EQ(panel.currentTask(), other);
    // An index out of range is ignored.
    panel.removeTask(5);
    EXPECT_EQ(panel.taskCount(), 1);
    delete histogram;
}

TEST(TaskPanel, TitlesIconsAndNamesBelongToTheirTask)
{
    Controls::TaskPanel panel;
    QWidget* page = newPage(QStringLiteral("windowTitle"));
    panel.addTask(page, QString());
    EXPECT_EQ(headerOf(panel, 0)->text(), QStringLiteral("windowTitle")) << "an empty title shows the window title";
    panel.setTaskTitle(0, QStringLiteral("Exposure"));
    EXPECT_EQ(panel.taskTitle(0), QStringLiteral("Exposure"));
    EXPECT_EQ(headerOf(panel, 0)->text(), QStringLiteral("Exposure"));

    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    panel.setTaskIcon(0, QIcon(pixmap));
    EXPECT_FALSE(panel.taskIcon(0).isNull());
    panel.setTaskName(0, QStringLiteral("exposurePage"));
    // The task name is the page's object name, not a separate string.
    EXPECT_EQ(page->objectName(), QStringLiteral("exposurePage"));
    EXPECT_EQ(panel.taskName(0), QStringLiteral("exposurePage"));

    // With one task, index 4 is out of range: the setter does nothing and the getter gives an
    // empty title.
    panel.setTaskTitle(4, QStringLiteral("nowhere"));
    EXPECT_TRUE(panel.taskTitle(4).isEmpty());
}

// Forms built from .ui files add their pages first and set their titles and icons after.
TEST(TaskPanel, HeadersFollowThePagesTitleAndIconSetLater)
{
    Controls::TaskPanel panel;
    auto* page = new QWidget;
    // Calls addTask by name with the page alone, so it has to be known to the meta-object system
    // in a one-argument form. Otherwise invokeMethod returns false.
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "addTask", Q_ARG(QWidget*, page)));
    ASSERT_EQ(panel.task(0), page);
    page->setWindowTitle(QStringLiteral("Exposure"));
    EXPECT_EQ(headerOf(panel, 0)->text(), QStringLiteral("Exposure"));
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::blue);
    page->setWindowIcon(QIcon(pixmap));
    EXPECT_FALSE(headerOf(panel, 0)->icon().isNull());

    // A title set on the task wins from here on, and the header stops following the page's window
    // title.
    panel.setTaskTitle(0, QStringLiteral("Fixed"));
    page->setWindowTitle(QStringLiteral("Renamed"));
    EXPECT_EQ(headerOf(panel, 0)->text(), QStringLiteral("Fixed")) << "a task title of its own stays";

    // The page outlives its task, so a later title change must not reach a header that is no
    // longer there.
    panel.removeTask(0);
    page->setWindowTitle(QStringLiteral("Gone"));
    delete page;
}

TEST(TaskPanel, TaskStateFoldsPagesAndTheHeaderTogglesIt)
{
    Controls::TaskPanel panel;
    QWidget* first = newPage(QStringLiteral("First"));
    QWidget* second = newPage(QStringLiteral("Second"));
    panel.addTask(first, QStringLiteral("First"));
    panel.addTask(second, QStringLiteral("Second"));
    panel.show();
    // isVisible is true only when the ancestors are shown too, so the panel must be on screen
    // before folding can be judged by it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(panel.taskState(0));
    EXPECT_TRUE(panel.taskState(1));

    panel.setTaskState(1, false);
    EXPECT_FALSE(panel.taskState(1));
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(first->isVisible());

    QSignalSpy currentChanges(&panel, &Controls::TaskPanel::currentIndexChanged);
    // The click unfolds the second task and also makes it current. Index 0 was current before, so
    // exactly one change is signalled.
    QTest::mouseClick(headerOf(panel, 1), Qt::LeftButton);
    EXPECT_TRUE(panel.taskState(1));
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(panel.currentIndex(), 1);
    EXPECT_EQ(currentChanges.count(), 1);
    // The same header folds the task again, so a click toggles and doesn't just open.
    QTest::mouseClick(headerOf(panel, 1), Qt::LeftButton);
    EXPECT_FALSE(panel.taskState(1));
}

TEST(TaskPanel, ExclusivePanelsKeepOneTaskUnfolded)
{
    Controls::TaskPanel panel;
    EXPECT_FALSE(panel.isExclusive());
    panel.setProperty("exclusive", true);
    ASSERT_TRUE(panel.isExclusive());
    // The first page comes unfolded and becomes the open one; later pages have to come folded to
    // keep the rule.
    for (const char* title : {"A", "B", "C"})
        panel.addTask(newPage(QLatin1String(title)), QString());
    EXPECT_TRUE(panel.taskState(0));
    EXPECT_FALSE(panel.taskState(1)) << "a second task came unfolded in an exclusive panel";
    // Unfolding task 2 folds task 0 and moves the current index along.
    panel.setTaskState(2, true);
    EXPECT_FALSE(panel.taskState(0));
    EXPECT_FALSE(panel.taskState(1));
    EXPECT_TRUE(panel.taskState(2));
    EXPECT_EQ(panel.currentIndex(), 2);

    // Once the panel is no longer exclusive, unfolding one task leaves the others open.
    panel.setExclusive(false);
    for (int i = 0; i < 3; ++i)
        panel.setTaskState(i, true);
    EXPECT_TRUE(panel.taskState(0) && panel.taskState(1) && panel.taskState(2));
}

TEST(TaskPanel, CurrentIndexFollowsChoicesAndRemovals)
{
    Controls::TaskPanel panel;
    // An empty panel has no current task: index -1 and a null page.
    EXPECT_EQ(panel.currentIndex(), -1);
    EXPECT_EQ(panel.currentTask(), nullptr);
    QWidget* a = newPage(QStringLiteral("A"));
    QWidget* b = newPage(QStringLiteral("B"));
    QWidget* c = newPage(QStringLiteral("C"));
    panel.addTask(a, QString());
    EXPECT_EQ(panel.currentTask(), a);
    panel.addTask(b, QString());
    panel.addTask(c, QString());
    // The spy starts after the pages are added, so it records only the changes below.
    QSignalSpy changes(&panel, &Controls::TaskPanel::currentIndexChanged);
    panel.setCurrentIndex(2);
    EXPECT_EQ(panel.currentTask(), c);
    // An index out of range leaves the current one as it is.
    panel.setCurrentIndex(9);
    EXPECT_EQ(panel.currentIndex(), 2);
    // The current task is kept by page, not by number: inserting at 0 moves C from index 2 to 3
    // and it stays current.
    panel.insertTask(0, newPage(QStringLiteral("Z")), QString());
    EXPECT_EQ(panel.currentTask(), c);
    // The order is now Z, A, B, C. Removing C at 3 leaves B at 2 as current, and the last signal
    // has to carry that new index.
    panel.removeTask(panel.indexOf(c));
    EXPECT_EQ(panel.currentTask(), b) << "the last task was removed; the one before it takes over";
    EXPECT_EQ(changes.last()[0].toInt(), panel.currentIndex());
    delete c;
}

// A panel shorter than its pages scrolls: a page whose minimum height is set below what
// its controls need still gets its preferred height.
TEST(TaskPanel, ShortPanelScrollsRatherThanSquashesPages)
{
    Controls::TaskPanel panel;
    QWidget* colour = newPage(QStringLiteral("Color"));
    // With this low minimum a plain layout would be free to squeeze the page, and the rows with
    // it, to fit the panel.
    colour->setMinimumHeight(20);
    auto* rows = new QVBoxLayout(colour);
    QList<QPushButton*> buttons;
    for (int i = 0; i < 8; ++i) {
        buttons.append(new QPushButton(QStringLiteral("Row %1").arg(i)));
        rows->addWidget(buttons.last());
    }
    panel.addTask(colour, QString());
    // 120 pixels are too few for eight buttons, so the page can keep its height only by scrolling.
    panel.resize(200, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_GE(colour->height(), colour->sizeHint().height());
    for (QPushButton* button : buttons)
        EXPECT_GE(button->height(), button->minimumSizeHint().height()) << button->text().toStdString();
}

namespace {

// One row of the wheel test. The functions take a plain QWidget, so one loop can handle controls
// of different classes.
struct WheelCase {
    const char* name;
    std::function<QWidget*()> make;
    std::function<QString(QWidget*)> value;  // as shown
    // Where a user clicks to give the control focus without changing it; empty: by Tab only.
    std::function<QPoint(QWidget*)> focusClick;
};

// 400 lies well inside the range, so a wheel step in either direction would change the value and
// can't be hidden by a limit.
QWidget* middleRange(QAbstractSlider* slider)
{
    slider->setRange(0, 1000);
    slider->setValue(400);
    return slider;
}

}  // namespace

// Scrolling the panel over a slider, spin box or list box leaves its value alone; the
// wheel changes only the control the user gave focus to.
TEST(TaskPanel, WheelScrollsThePanelOverControlsWithoutFocus)
{
    // The casts here and in the table hold because each row's functions only get the widget its
    // own make function built.
    const auto sliderValue = [](QWidget* w) { return QString::number(static_cast<QSlider*>(w)->value()); };
    // Both spin box rows click 8 pixels from the left edge at half height, over the text and away
    // from the step buttons.
    const WheelCase cases[] = {
        {"slider", [] { return middleRange(new QSlider(Qt::Horizontal)); }, sliderValue,
         [](QWidget* w) {
             // A click in the groove could move the slider, so the click has to hit the handle.
             // The style works out the handle's place from this option, which must therefore carry
             // the slider's real range and position. It is filled by hand because the slider's
             // initStyleOption is protected.
             QStyleOptionSlider option;
             option.initFrom(w);
             auto* slider = static_cast<QSlider*>(w);
             option.orientation = slider->orientation();
             option.minimum = slider->minimum();
             option.maximum = slider->maximum();
             option.sliderPosition = option.sliderValue = slider->value();
             return w->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, w).center();
         }},
        {"spin box",
         [] {
             auto* box = new QSpinBox;
             box->setRange(0, 1000);
             box->setValue(400);
             return box;
         },
         [](QWidget* w) { return static_cast<QSpinBox*>(w)->text(); },
         [](QWidget* w) { return QPoint(8, w->height() / 2); }},
        {"double spin box",
         [] {
             auto* box = new QDoubleSpinBox;
             // 4.5 lies inside the default range of 0 to 99.99, so a step down has room to show.
             box->setValue(4.5);
             return box;
         },
         [](QWidget* w) { return static_cast<QDoubleSpinBox*>(w)->text(); },
         [](QWidget* w) { return QPoint(8, w->height() / 2); }},
        {"combo box",
         [] {
             // The first entry is current, so a wheel step down would pick the second if the box
             // took it. There is no focus click because a click would open the list.
             auto* box = new QComboBox;
             box->addItems({QStringLiteral("1280x960"), QStringLiteral("640x480"), QStringLiteral("320x240")});
             return box;
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }, nullptr},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Controls::TaskPanel panel;
        QWidget* page = newPage(QStringLiteral("Color"));
        auto* rows = new QVBoxLayout(page);
        QWidget* control = c.make();
        rows->addWidget(control);
        // The labels make the page taller than the 160-pixel panel; without that there would be
        // nothing to scroll and the test would prove nothing.
        for (int i = 0; i < 12; ++i)
            rows->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
        panel.addTask(page, QString());
        panel.resize(240, 160);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QScrollBar* scroll = panel.findChild<QScrollArea*>()->verticalScrollBar();
        ASSERT_GT(scroll->maximum(), 0);
        const std::string before = c.value(control).toStdString();

        // The bar stands at 0, so the turn has to go down to be seen in its value.
        turnWheel(control, -1);
        EXPECT_EQ(c.value(control).toStdString(), before);
        EXPECT_GT(scroll->value(), 0) << "the panel scrolls";
        EXPECT_FALSE(control->hasFocus()) << "the wheel gives no focus";

        if (!c.focusClick)
            continue;
        // Goes back to the top so that the control is in view for the click, and so that a value
        // of 0 at the end proves the panel did not scroll.
        scroll->setValue(0);
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, c.focusClick(control));
        ASSERT_TRUE(control->hasFocus());
        // If the click itself changed the value, the check after the wheel turn would pass for the
        // wrong reason.
        ASSERT_EQ(c.value(control).toStdString(), before) << "the click changes nothing";
        turnWheel(control, -1);
        EXPECT_NE(c.value(control).toStdString(), before) << "the focused control takes the wheel";
        EXPECT_EQ(scroll->value(), 0);
    }
}

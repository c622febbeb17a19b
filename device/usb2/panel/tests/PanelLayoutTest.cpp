/*
 * Opens a camera in the real host window and checks how its settings panel behaves on screen. The
 * layout test runs for a list of plug-ins in both modes: it unfolds the sections, lets the layout
 * settle, then compares the geometry of the visible controls with their minimum size and the
 * scroll area's viewport. The wheel test turns the mouse wheel over the gain controls and expects
 * the panel to scroll while the gain stays put. Both need an exposed window and an open camera
 * before anything is measured.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <Gui/MainWindow.h>

#include "LoadedDevice.h"
#include "WindowSystemInput.h"

namespace {

struct LayoutCase {
    const char* plugin;
    bool kit;
};

// GoogleTest wants unique names of letters, digits and underscores, such as "QuessoDeviceKit" and
// "QuessoDeviceLibrary".
std::string caseName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    return std::string(info.param.plugin) + (info.param.kit ? "Kit" : "Library");
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.plugin << (c.kit ? " kit" : " library");
}

class PanelLayout : public ::testing::TestWithParam<LayoutCase> {};

// What a user reads or operates: every label, button, slider, spin box and list.
bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QLabel*>(widget);
}

// Clicks the header of every folded section, as a user unfolds them.
void unfoldEverySection(Controls::TaskPanel* panel)
{
    for (int i = 0; i < panel->taskCount(); ++i) {
        if (panel->taskState(i))
            continue;
        // Headers are found by their text, as the panel is asked only for titles and states. The
        // checkable test passes over plain tool buttons with the same text.
        for (QToolButton* header : panel->findChildren<QToolButton*>()) {
            if (header->text() == panel->taskTitle(i) && header->isCheckable())
                header->click();
        }
    }
}

// The host window at its default size with the camera open: every visible control of the
// settings panel is at least as large as it needs to show itself and lies across the
// width of the dock, which never scrolls sideways.
TEST_P(PanelLayout, EveryControlIsReadableAtTheDocksDefaultWidth)
{
    // Locals are destroyed in reverse order, so the window goes before the device it was given.
    LoadedDevice loaded(GetParam().plugin, GetParam().kit);
    Gui::MainWindow window;
    window.setDevices({loaded.device()});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString name = loaded.device()->scanDevice().value(0);
    ASSERT_TRUE(window.openCamera(loaded.device(), name));
    Controls::TaskPanel* panel = loaded.panel();
    unfoldEverySection(panel);
    // The clicks leave layout requests pending; without this the sizes below could be those of the
    // folded panel.
    QApplication::processEvents();
    for (int i = 0; i < panel->taskCount(); ++i)
        EXPECT_TRUE(panel->taskState(i)) << panel->taskTitle(i).toStdString() << " stays folded";

    auto* scrollArea = panel->findChild<QScrollArea*>();
    ASSERT_NE(scrollArea, nullptr);
    QWidget* viewport = scrollArea->viewport();
    EXPECT_FALSE(scrollArea->horizontalScrollBar()->isVisible()) << "the panel scrolls sideways";
    EXPECT_TRUE(window.settingsDock()->isAncestorOf(panel));

    int checked = 0;
    for (QWidget* widget : panel->findChildren<QWidget*>()) {
        if (!isControl(widget) || !widget->isVisibleTo(panel) || !panel->isAncestorOf(widget))
            continue;
        // The scroll area's own scroll bars are sliders too, but they lie beside the viewport and
        // are no part of the content.
        if (!viewport->isAncestorOf(widget))
            continue;
        ++checked;
        const std::string what = (widget->objectName().isEmpty() ? std::string(widget->metaObject()->className())
                                                                  : widget->objectName().toStdString());
        // A widget without a size hint reports -1 by -1, which any size satisfies.
        const QSize needed = widget->minimumSizeHint();
        EXPECT_GE(widget->height(), needed.height()) << what << " squashed to " << widget->height() << " px";
        EXPECT_GE(widget->width(), needed.width()) << what << " cut to " << widget->width() << " px";
        // Only the horizontal position is checked, since content may run on below the viewport.
        // QRect::right() is the last column inside: a control filling a 300 px viewport ends at
        // 299.
        const QRect inViewport(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        EXPECT_GE(inViewport.left(), 0) << what << " starts left of the dock";
        EXPECT_LE(inViewport.right(), viewport->width() - 1) << what << " ends right of the dock at "
                                                             << inViewport.right() << " of " << viewport->width();
    }
    // Guards against a pass in which the filters above skipped nearly everything.
    EXPECT_GT(checked, 40) << "too few controls shown";
    window.closeCamera();
}

// Scrolling down the panel with the mouse over the analog gain leaves the gain as it was.
TEST(PanelWheel, ScrollingPastTheGainLeavesIt)
{
    LoadedDevice loaded("QuessoDevice", true);
    Gui::MainWindow window;
    window.setDevices({loaded.device()});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.openCamera(loaded.device(), loaded.device()->scanDevice().value(0)));
    Controls::TaskPanel* panel = loaded.panel();
    auto* scrollArea = panel->findChild<QScrollArea*>();
    auto* slider = panel->findChild<QSlider*>(QStringLiteral("agScrollBar"));
    auto* spinBox = panel->findChild<QSpinBox*>(QStringLiteral("agSpinBox"));
    ASSERT_TRUE(scrollArea && slider && spinBox);
    // A disabled control would keep its value whatever the wheel did, and the test would prove
    // nothing.
    ASSERT_TRUE(slider->isEnabled());
    const int gain = slider->value();
    for (QWidget* control : {static_cast<QWidget*>(slider), static_cast<QWidget*>(spinBox)}) {
        // The first control's turn leaves the panel scrolled down; starting again from 0 makes the
        // check for a value above 0 count for the second one too.
        scrollArea->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        // If the control's centre were scrolled out of sight or covered, the wheel would not be
        // over it.
        ASSERT_TRUE(control->visibleRegion().contains(control->rect().center())) << "under the mouse";
        turnWheel(control, -1);
        EXPECT_GT(scrollArea->verticalScrollBar()->value(), 0) << "the panel scrolls";
        EXPECT_EQ(slider->value(), gain);
        EXPECT_EQ(spinBox->value(), gain);
    }
    window.closeCamera();
}

// Pairs five plug-ins with both modes, which makes ten cases.
std::vector<LayoutCase> layoutCases()
{
    std::vector<LayoutCase> cases;
    for (const char* plugin : {"QuessoDevice", "FerrioDevice", "LumboDevice", "OstivoDevice", "TarvoDevice"}) {
        cases.push_back({plugin, false});
        cases.push_back({plugin, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModelBothModes, PanelLayout, ::testing::ValuesIn(layoutCases()), caseName);

}  // namespace

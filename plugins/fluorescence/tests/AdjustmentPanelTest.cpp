/*
 * Drives the adjustment panel and the brightness, RGB and HSV dialogs through the real window,
 * with simulated clicks, and checks the resulting pixels, shifts and settings. Each test starts
 * from the fixture's two listed channels, with the first one current and the panel open. Answers
 * to colour and message dialogs are queued, and callbacks for modal dialogs registered, before the
 * action that opens them. Pixel values are compared in blue, green, red order.
 */
#include <Base/AppConfig.h>
#include <Controls/GraphicsImageItem.h>
#include <Controls/SpinBoxSlider.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "FluorescenceImageView.h"
#include "ImageAdjustment.h"
#include "WindowFixture.h"

using Fluorescence::PixelValues;
using FluorescenceTest::WindowTest;

namespace {

// The Process panel shown, with two grey channels listed.
class AdjustmentPanel : public WindowTest {
protected:
    // The 8-bit channel is fully white, so a tint appears unchanged in its pixels. The 16-bit one
    // has the low value 1000, which makes stretching and gamma visible. Both are 12 pixels wide
    // and 10 high, the limits that the shift tests rely on.
    void SetUp() override
    {
        WindowTest::SetUp();
        addChannels({channelFile(QStringLiteral("first.tif"), cv::Mat(10, 12, CV_8UC1, cv::Scalar(255))),
                     channelFile(QStringLiteral("second.tif"), cv::Mat(10, 12, CV_16UC1, cv::Scalar(1000)))});
        clickRow(window->imageList(), 0);
        // The action opens the side panel, and the widgets are looked up only afterwards.
        action("actionAddColor")->trigger();
        panel = window->findChild<Fluorescence::ImageAdjustment*>(QStringLiteral("ImageAdjustment"));
        ASSERT_NE(panel, nullptr);
        table = panel->findChild<QTableWidget*>(QStringLiteral("dyeTableWidget"));
        xShift = panel->findChild<QSpinBox*>(QStringLiteral("xShiftSpinBox"));
        yShift = panel->findChild<QSpinBox*>(QStringLiteral("yShiftSpinBox"));
        hand = panel->findChild<QComboBox*>(QStringLiteral("handDirectComboBox"));
    }

    // Clicks the probe's row, as the user picks a probe.
    void chooseRow(int row)
    {
        // A row scrolled out of view has its rectangle outside the viewport, where a click would
        // miss it.
        table->scrollToItem(table->item(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
    }

    // Right-clicks the table over the current row; returns the menu that opened, if any.
    QMenu* rightClickCurrentRow()
    {
        // A menu closed before is deleted only when control returns to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The event is sent directly, without a mouse press, so the current row stays what the
        // test made it. Needs a current row: table->item would give null for row -1.
        const QPoint position = table->visualItemRect(table->item(table->currentRow(), 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, table->viewport()->mapToGlobal(position));
        QApplication::sendEvent(table->viewport(), &event);
        // Finds the menu by the object name the panel gives it; null means that the panel refused
        // to open one. A closed menu still waiting for deletion would also be found, hence the
        // deletion step at the start.
        QMenu* menu = panel->findChild<QMenu*>(QStringLiteral("customColourMenu"));
        if (menu && !QTest::qWaitForWindowExposed(menu))
            ADD_FAILURE() << "the menu was not shown";
        return menu;
    }

    // Opens the current row's menu and clicks its entry.
    void pickFromMenu(int entry)
    {
        // Entry 0 chooses the custom colour and entry 1 clears it, in the order the panel adds
        // them. A failed assertion leaves only this helper, and the calling test goes on.
        QMenu* menu = rightClickCurrentRow();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[entry]).center());
    }

    PixelValues shown(int x, int y) const { return window->currentImage()->pixel(x, y); }

    Fluorescence::ImageAdjustment* panel = nullptr;
    QTableWidget* table = nullptr;
    QSpinBox* xShift = nullptr;
    QSpinBox* yShift = nullptr;
    QComboBox* hand = nullptr;
};

}  // namespace

// Row 63 shows the probe at index 62. Its emission colour (0, 77, 255) reads as {255, 77, 0} from
// the channel, while the view's QImage gives it as red, green, blue.
TEST_F(AdjustmentPanel, ProbeRowsTintTheCurrentChannel)
{
    EXPECT_EQ(table->rowCount(), 157);
    EXPECT_EQ(table->item(63, 0)->text(), QStringLiteral("DAPI"));
    chooseRow(63);
    EXPECT_EQ(shown(3, 3), (PixelValues{255, 77, 0}));
    EXPECT_EQ(window->view()->imageItem()->image().pixel(3, 3), qRgb(0, 77, 255));
    chooseRow(0);
    EXPECT_EQ(shown(3, 3), (PixelValues{255, 255, 255})) << "row 0 did not tint with the custom colour (white)";
    panel->findChild<QPushButton*>(QStringLiteral("resetColorButton"))->click();
    EXPECT_FALSE(window->currentImage()->color().isValid());
    EXPECT_EQ(table->selectedItems().size(), 0);
}

// Covers the whole life of the custom colour: chosen through the menu, painted in row 0, applied
// to the channel, saved and loaded again.
TEST_F(AdjustmentPanel, CustomColourIsChosenFromRowZerosMenuAndKept)
{
    chooseRow(5);
    EXPECT_EQ(rightClickCurrentRow(), nullptr) << "a menu on a probe row";

    chooseRow(0);
    dialogs.answerColor(QColor(255, 0, 0));
    pickFromMenu(0);
    EXPECT_EQ(dialogs.asked().last().title, QStringLiteral("Select Pseudo Color"));
    EXPECT_EQ(table->item(0, 2)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(shown(3, 3), (PixelValues{0, 0, 255}));

    // The settings are written by the panel's destructor, so it must be deleted before they are
    // read. The pointers into the panel dangle from here on, and the test uses only the new one.
    delete panel;
    EXPECT_EQ(YrBaseAppConfig()->value(QStringLiteral("CustomPseudoColor")).value<QColor>(), QColor(255, 0, 0));
    Fluorescence::ImageAdjustment again(window);
    EXPECT_EQ(again.customColour(), QColor(255, 0, 0));
}

// The second menu opens without another click on the table because choosing a colour leaves row 0
// current.
TEST_F(AdjustmentPanel, ClearingTheCustomColourMakesItWhiteAndRemovesTheTint)
{
    chooseRow(0);
    dialogs.answerColor(QColor(0, 0, 255));
    pickFromMenu(0);
    ASSERT_EQ(panel->customColour(), QColor(0, 0, 255));
    pickFromMenu(1);
    EXPECT_EQ(panel->customColour(), QColor(Qt::white));
    EXPECT_FALSE(window->currentImage()->color().isValid());
}

// Shifts and levels belong to each channel: the first one's shift of 4 must neither show up in the
// second nor be lost on the way back.
TEST_F(AdjustmentPanel, SwitchingChannelsShowsTheirOwnSettings)
{
    chooseRow(63);
    xShift->setValue(4);
    EXPECT_EQ(window->currentImage()->xShift(), 4);
    // The shift limits follow the image size: 12 columns for x and 10 rows for y.
    EXPECT_EQ(xShift->maximum(), 12);
    EXPECT_EQ(yShift->minimum(), -10);

    clickRow(window->imageList(), 1);
    EXPECT_EQ(table->selectedItems().size(), 0);
    EXPECT_EQ(xShift->value(), 0);
    auto* maxSlider = panel->findChild<Controls::SpinBoxSlider*>(QStringLiteral("inputMaxSlider"));
    EXPECT_EQ(maxSlider->maximum(), 65535) << "16-bit channel";
    EXPECT_EQ(maxSlider->value(), 65535);
    // With the input maximum at 2000 the value 1000 lies halfway: 1000 / 2000 * 65535 = 32767.5,
    // which rounds to 32768.
    maxSlider->setValue(2000);
    EXPECT_EQ(shown(0, 0)[0], 32768);

    clickRow(window->imageList(), 0);
    EXPECT_EQ(xShift->value(), 4);
    EXPECT_EQ(maxSlider->maximum(), 255);
}

TEST_F(AdjustmentPanel, HandDirectionDecidesWhichShiftADragChanges)
{
    // The drag is what the view reports; the shift is what the channel must have afterwards,
    // starting from (0, 0). In the last case x = 13 exceeds the width of 12 and is ignored, while
    // y still follows.
    const struct {
        const char* direction;
        QPoint drag;
        QPoint shift;
    } cases[] = {
        {"Horizontal", QPoint(5, 3), QPoint(5, 0)},
        {"Vertical", QPoint(5, 3), QPoint(0, 3)},
        {"Arbitrary", QPoint(5, 3), QPoint(5, 3)},
        {"Arbitrary", QPoint(13, -2), QPoint(0, -2)},
    };
    for (const auto& c : cases) {
        // Setting the boxes also resets the channel, as their signals are live, so no case
        // inherits the previous one's shift.
        xShift->setValue(0);
        yShift->setValue(0);
        hand->setCurrentIndex(hand->findText(QLatin1String(c.direction)));
        window->moveCurrentLayer(c.drag.x(), c.drag.y());
        EXPECT_EQ(QPoint(window->currentImage()->xShift(), window->currentImage()->yShift()), c.shift)
            << c.direction << " drag " << c.drag.x() << ", " << c.drag.y();
    }
    // The last case left the box on Arbitrary, whose stored value is 3, both axis bits together.
    delete panel;
    EXPECT_EQ(YrBaseAppConfig()->value(QStringLiteral("FluHandMoveDir")).toInt(), 3);
}

// Pressing OK with the initial values must not lead to the question about converting the channel,
// so the matrix stays single-channel grey.
TEST_F(AdjustmentPanel, NeutralBrightnessDialogAsksNothingAndChangesNothing)
{
    inModalDialog([](QWidget* dialog) {
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    action("actionBCG")->trigger();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(window->currentImage()->matrix().type(), CV_8UC1);
}

// Accepting a real change on a grey channel asks first, and Yes turns the 16-bit grey matrix into
// 8-bit colour.
TEST_F(AdjustmentPanel, AcceptedGammaConvertsAGreyChannelOnYes)
{
    clickRow(window->imageList(), 1);
    dialogs.answerMessage(QMessageBox::Yes);
    inModalDialog([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("BCGDialog"));
        // The box holds gamma times 100, so 120 means 1.2. The level 4 then becomes 255 * (4 /
        // 255)^(1 / 1.2), about 8.
        dialog->findChild<QSpinBox*>(QStringLiteral("gammaSpinBox"))->setValue(120);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    action("actionBCG")->trigger();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].title, QStringLiteral("Save Changes?"));
    EXPECT_TRUE(messages()[0].text.startsWith(QStringLiteral("If you want to save all changes,the Image will be")));
    EXPECT_EQ(window->currentImage()->matrix().type(), CV_8UC3);
    // 1000 of 65535 shows as 4; gamma 1.2 brightens it.
    EXPECT_EQ(window->currentImage()->pixel(0, 0)[0], 8);
}

// The channel is tinted first, so that a cancel has to bring back the tinted picture and not just
// the grey one.
TEST_F(AdjustmentPanel, CancelledDialogsShowTheChannelAsBefore)
{
    chooseRow(63);
    const QImage before = window->view()->imageItem()->image();
    for (const char* name : {"actionBCG", "actionRGB", "actionHSV"}) {
        // The callback runs while trigger() is still waiting for the dialog, so the locals it
        // captures by reference are alive.
        inModalDialog([&](QWidget* dialog) {
            auto* first = dialog->findChildren<QSpinBox*>().first();
            // Half of the maximum serves as a value that differs from the neutral one in each of
            // the three dialogs, which makes the preview change before the cancel.
            first->setValue(first->maximum() / 2);
            EXPECT_NE(window->view()->imageItem()->image(), before) << name << ": no preview";
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        action(name)->trigger();
        EXPECT_EQ(window->view()->imageItem()->image(), before) << name;
        EXPECT_EQ(window->currentImage()->color(), QColor(0, 77, 255)) << name;
    }
}

/*
 * Plays a user measuring regions on an image: tools place rectangles and circles by mouse, and the
 * checks read the area and mean intensity they produce. Each test starts from one shown channel at
 * a fixed zoom, queues its mouse input, then presses a tool button, because the tool takes its
 * points while the button's click is still being handled. The results are read from the analysis
 * system, the panel's table and the graphics scene, which have to agree on the same objects in the
 * same order.
 */
#include <QAction>
#include <QGraphicsScene>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "AnalysisObjects.h"
#include "AnalysisSystem.h"
#include "AnalysisTools.h"
#include "AnalysisWidget.h"
#include "FluorescenceImageView.h"
#include "WindowFixture.h"

using FluorescenceTest::WindowTest;

namespace {

// The Analysis panel shown over a 60 x 50 grey channel.
class RegionAnalysis : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        channel = cv::Mat(50, 60, CV_8UC1, cv::Scalar(100));
        addChannels({channelFile(QStringLiteral("channel.tif"), channel)});
        action("actionRectObject")->trigger();
        panel = window->findChild<Fluorescence::AnalysisWidget*>(QStringLiteral("AnalysisWidget"));
        ASSERT_NE(panel, nullptr);
        view = window->view();
        // The reset drops any zoom the view already had, so the scale is exactly 4: one scene unit
        // covers four viewport pixels, and whole scene coordinates survive the rounding to mouse
        // positions.
        view->resetTransform();
        view->scale(4, 4);
        view->centerOn(30, 25);
    }

    // The result is rounded to whole viewport pixels and depends on the current zoom and scroll
    // position, so it is computed when the click happens.
    QPoint at(QPointF scenePoint) const { return view->mapFromScene(scenePoint); }

    // The user clicks at one point, moves to the other and clicks there, while the tool
    // behind the button places its object.
    void place(const char* button, QPointF from, QPointF to)
    {
        // The inner timer is queued after the first click has been delivered, so the second click
        // arrives while the tool waits for its second point. Capturing by value keeps both points
        // alive after place()'s own lambda is gone.
        QTimer::singleShot(0, [=] {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(from));
            QTimer::singleShot(0, [=] {
                FluorescenceTest::moveMouse(view->viewport(), at(to));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(to));
            });
        });
        // Returns when the tool has ended, so callers can check the objects directly after
        // place().
        panel->findChild<QToolButton*>(QLatin1String(button))->click();
    }

    // Gives tool name, area and mean intensity as shown. The row must exist, since the items are
    // used without a null check.
    QStringList row(int index) const
    {
        const QTableWidget* table = panel->table();
        return {table->item(index, 0)->text(), table->item(index, 1)->text(), table->item(index, 2)->text()};
    }

    QList<Fluorescence::AnalysisObjectInterface*> objects() const { return window->analysisSystem()->objects(); }

    // Kept after SetUp() so that a test can change the pixels and hand them to the current image
    // again.
    cv::Mat channel;
    Fluorescence::AnalysisWidget* panel = nullptr;
    Fluorescence::FluorescenceImageView* view = nullptr;
};

}  // namespace

TEST_F(RegionAnalysis, PlacedRectangleAndCircleShowAreaAndMeanIntensity)
{
    place("rectangleTool", QPointF(10, 10), QPointF(20, 20));
    place("circleTool", QPointF(30, 25), QPointF(40, 25));
    ASSERT_EQ(objects().size(), 2);
    ASSERT_EQ(panel->table()->rowCount(), 2);
    // 121 pixels lie in the rectangle from 10 to 20 with both edges, 317 in the circle of
    // radius 10: the mean of each is the channel's value.
    EXPECT_EQ(row(0), (QStringList{"Rectangle Tool", "100", "100"}));
    // Area follows the outline and not the pixel count: 10 * 10 = 100 for the rectangle, pi * 10 *
    // 10 = 314.159 for the circle.
    EXPECT_EQ(row(1), (QStringList{"Circle Tool", "314.159", "100"}));
    EXPECT_EQ(objects()[0]->scene(), view->scene());
}

TEST_F(RegionAnalysis, IntensityIsTheMeanOverThePixelsInsideTheImage)
{
    // On a ramp a wrongly included row or column changes the mean, which a uniform channel would
    // hide. The largest value, 59 + 2 * 49 = 157, fits in a uchar.
    for (int y = 0; y < channel.rows; ++y)
        for (int x = 0; x < channel.cols; ++x)
            channel.at<uchar>(y, x) = static_cast<uchar>(x + 2 * y);
    window->currentImage()->setImage(channel);

    place("rectangleTool", QPointF(2, 3), QPointF(6, 5));
    double sum = 0;
    for (int y = 3; y <= 5; ++y)
        for (int x = 2; x <= 6; ++x)
            sum += x + 2 * y;
    // Five columns by three rows make 15 pixels with a mean of 4 + 2 * 4 = 12, while the area is 4
    // * 2 = 8.
    EXPECT_DOUBLE_EQ(objects()[0]->intensity(), sum / 15);
    EXPECT_DOUBLE_EQ(objects()[0]->area(), 8);

    // Partly outside: only the pixels from (0, 0) to (4, 4) count.
    place("rectangleTool", QPointF(-5, -5), QPointF(4, 4));
    sum = 0;
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            sum += x + 2 * y;
    EXPECT_DOUBLE_EQ(objects()[1]->intensity(), sum / 25);
    // The area is not clipped to the image: 9 * 9 = 81, though the mean uses 25 pixels.
    EXPECT_DOUBLE_EQ(objects()[1]->area(), 81);
}

TEST_F(RegionAnalysis, RegionsWithoutPixelsInsideTheImageReadZero)
{
    place("rectangleTool", QPointF(-20, -20), QPointF(-10, -10));
    place("rectangleTool", QPointF(5, 5), QPointF(5, 9));
    ASSERT_EQ(panel->table()->rowCount(), 2);
    // With no pixel inside there is nothing to divide by, and the mean is shown as 0.
    EXPECT_EQ(row(0)[2], QStringLiteral("0"));
    EXPECT_EQ(row(1), (QStringList{"Rectangle Tool", "0", "100"})) << "a line of pixels has no area but a mean";
}

TEST_F(RegionAnalysis, RepeatPlacesTheLastSizeCentredOnThePointer)
{
    auto* repeat = panel->findChild<QToolButton*>(QStringLiteral("repeatTool"));
    // No click is queued here, so a repeat that waited for a point would hang the test.
    repeat->click();
    EXPECT_TRUE(objects().isEmpty()) << "repeat placed something before any tool was used";

    // The size is 30 x 20 around (25, 20); the repeat is clicked at (30, 25), so a copy left in
    // the old place would fail.
    place("rectangleTool", QPointF(10, 10), QPointF(40, 30));
    QTimer::singleShot(0, [&] {
        FluorescenceTest::moveMouse(view->viewport(), at(QPointF(30, 25)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(QPointF(30, 25)));
    });
    repeat->click();
    ASSERT_EQ(objects().size(), 2);
    const QRectF placed = objects()[1]->sceneBoundingRect();
    EXPECT_NEAR(placed.width(), 30, 0.5);
    EXPECT_NEAR(placed.height(), 20, 0.5);
    EXPECT_NEAR(placed.center().x(), 30, 0.5);
    EXPECT_NEAR(placed.center().y(), 25, 0.5);
}

TEST_F(RegionAnalysis, TableRowsSelectAndDeleteTheirObjects)
{
    place("rectangleTool", QPointF(1, 1), QPointF(5, 5));
    place("circleTool", QPointF(30, 25), QPointF(33, 25));
    place("rectangleTool", QPointF(40, 10), QPointF(50, 20));
    QTableWidget* table = panel->table();
    table->selectRow(1);
    EXPECT_FALSE(objects()[0]->isSelected());
    EXPECT_TRUE(objects()[1]->isSelected());
    EXPECT_TRUE(objects()[1]->childItems().first()->flags() & QGraphicsItem::ItemIsMovable) << "handles stay fixed";

    // Deletion follows the selected row. The third object has to move up to index 1 as the same
    // pointer and stay in the scene exactly once.
    Fluorescence::AnalysisObjectInterface* third = objects()[2];
    panel->findChild<QToolButton*>(QStringLiteral("deleteItem"))->click();
    ASSERT_EQ(objects().size(), 2);
    EXPECT_EQ(objects()[1], third);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(view->scene()->items().count(third), 1);
}

TEST_F(RegionAnalysis, AnUnfinishedPlacementLeavesNothingBehind)
{
    // The item count before the placement also catches a leftover preview item that the object
    // list would not show.
    const int items = view->scene()->items().size();
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(QPointF(10, 10)));
        QTimer::singleShot(0, [&] {
            QVariant other;
            // Queued before askForPoint(), which waits for this click. The request starts while
            // the rectangle tool still waits for its second point, and that tool then has to end
            // without an object.
            QTimer::singleShot(0, [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(QPointF(1, 1))); });
            view->askForPoint(Fluorescence::kLeftButtonMask, other, nullptr, nullptr);
        });
    });
    panel->findChild<QToolButton*>(QStringLiteral("rectangleTool"))->click();
    EXPECT_TRUE(objects().isEmpty());
    EXPECT_EQ(view->scene()->items().size(), items);
}

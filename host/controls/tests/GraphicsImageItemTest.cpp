/*
 * Puts two image items into a real QGraphicsScene and checks them from outside. The first test
 * renders the scene into an off-screen image and samples two pixels; the second shows a view,
 * sends it mouse moves and asks the item about its lens. Both use the same two-colour picture.
 */
#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTest>

#include "Controls/GraphicsImageItem.h"

namespace {

// Columns 0 to 19 are blue and 20 to 39 yellow, so a shifted or scaled drawing shows up as a wrong
// colour.
QImage twoColourImage()
{
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::blue);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixel(x, y, qRgb(255, 255, 0));
    return image;
}

}  // namespace

TEST(GraphicsImageItem, DrawsTheImageFromItsOriginOnePixelPerUnit)
{
    QGraphicsScene scene;
    auto* item = new Controls::GraphicsImageItem;
    scene.addItem(item);
    EXPECT_TRUE(item->boundingRect().isEmpty());
    item->setImage(twoColourImage());
    EXPECT_EQ(item->boundingRect(), QRectF(0, 0, 40, 30));
    EXPECT_EQ(item->image().size(), QSize(40, 30));

    QImage rendered(40, 30, QImage::Format_RGB888);
    rendered.fill(Qt::black);
    QPainter painter(&rendered);
    // Source and target rectangles are equal, so one scene unit covers one pixel and (35, 25) must
    // land in the yellow half.
    scene.render(&painter, QRectF(0, 0, 40, 30), QRectF(0, 0, 40, 30));
    painter.end();
    EXPECT_EQ(rendered.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(rendered.pixel(35, 25), qRgb(255, 255, 0));
}

TEST(ImageDisplayItem, MagnifierFollowsThePointerOverTheImageOnly)
{
    QGraphicsScene scene;
    auto* item = new Controls::ImageDisplayItem;
    item->setImage(twoColourImage());
    scene.addItem(item);
    QGraphicsView view(&scene);
    view.resize(200, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QPoint overImage = view.mapFromScene(QPointF(10, 10));
    QTest::mouseMove(view.viewport(), overImage);
    EXPECT_FALSE(item->isLensShown()) << "a lens without magnifier mode";

    item->setMagnifierMode(true);
    // The pointer already rests at overImage, so it steps one pixel aside first to make the next
    // move a real change of position.
    QTest::mouseMove(view.viewport(), overImage + QPoint(1, 0));
    QTest::mouseMove(view.viewport(), overImage);
    ASSERT_TRUE(item->isLensShown());
    EXPECT_NEAR(item->lensCentre().x(), 10, 1);
    EXPECT_NEAR(item->lensCentre().y(), 10, 1);

    item->setMagnifierMode(false);
    EXPECT_FALSE(item->isLensShown());
}
